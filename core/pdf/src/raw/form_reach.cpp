#include "raw/form_reach.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "raw/pdf_lexer.h"

namespace vq::pdf {
namespace {

using Bytes = std::span<const std::uint8_t>;

std::string_view text_of(Bytes data, const Token& t) {
  return {reinterpret_cast<const char*>(data.data()) + t.begin, t.end - t.begin};
}

std::optional<std::size_t> whole_number(std::string_view digits) {
  if (digits.empty() || digits.size() > 12) return std::nullopt;
  std::size_t n = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  return n;
}

// A name as the engine compares it: without its slash, #xx escapes decoded.
std::string decoded_name(std::string_view raw) {
  std::string out;
  const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(raw[at]); };
  for (std::size_t i = raw.starts_with('/') ? 1 : 0; i < raw.size(); ++i) {
    if (raw[i] == '#' && i + 2 < raw.size() && hex_value(byte(i + 1)) >= 0 && hex_value(byte(i + 2)) >= 0) {
      out += static_cast<char>(hex_value(byte(i + 1)) * 16 + hex_value(byte(i + 2)));
      i += 2;
    } else {
      out += raw[i];
    }
  }
  return out;
}

// Counts "/Name Do" in content fed piece by piece. Strings and inline images
// are not told apart from operators, which can only count more draws.
class DrawCounter {
 public:
  void feed(Bytes data) {
    for (const std::uint8_t c : data) {
      if (is_space(c) || is_delimiter(c)) {
        finish();
        if (c == '/') {
          token_ = "/";
          in_token_ = true;
        } else if (!is_space(c)) {
          previous_name_.clear();
        }
      } else {
        in_token_ = true;
        // Names are at most 127 bytes; a longer token draws nothing.
        if (token_.size() < 256) token_ += static_cast<char>(c);
      }
    }
  }
  void end_of_stream() {
    finish();
    previous_name_.clear();
  }
  const std::map<std::string, std::uint64_t>& counts() const { return counts_; }

 private:
  void finish() {
    if (!in_token_) return;
    in_token_ = false;
    if (token_ == "Do" && !previous_name_.empty()) ++counts_[previous_name_];
    previous_name_ = token_.starts_with('/') ? decoded_name(token_) : std::string();
    token_.clear();
  }
  std::string token_;
  bool in_token_ = false;
  std::string previous_name_;
  std::map<std::string, std::uint64_t> counts_;
};

// Inflates `data` piece by piece into `sink`, as far as it reads.
template <class Sink>
void inflate_into(Bytes data, Sink&& sink) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return;
  std::array<std::uint8_t, 64 * 1024> out{};
  // zlib's input pointer is not const, but inflate never writes through it.
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(std::min<std::size_t>(data.size(), UINT32_MAX));
  int status = Z_OK;
  while (status == Z_OK) {
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    status = inflate(&z, Z_NO_FLUSH);
    const std::size_t got = out.size() - z.avail_out;
    if (got == 0 && status == Z_OK && z.avail_in == 0) break;
    if (got > 0 && !sink(Bytes(out.data(), got))) break;
  }
  inflateEnd(&z);
}

// One object's value, as tokens over the buffer that holds it.
struct Object {
  Bytes buffer;
  std::vector<Token> tokens;
  std::optional<Bytes> data;  // a stream's bytes, still encoded
};

// A value inside an object: the object and the index of its first token.
struct Value {
  const Object* object = nullptr;
  std::size_t token = 0;
  explicit operator bool() const { return object != nullptr; }
  const Token& first() const { return object->tokens[token]; }
  std::string_view text() const { return text_of(object->buffer, first()); }
};

}  // namespace

struct FormReach::Reading {
  explicit Reading(std::span<const std::byte> bytes)
      : file(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()) {}

  Bytes file;
  bool indexed = false;
  // Where each object's value starts: in the file, or in an object stream.
  struct Place {
    std::size_t buffer = 0;  // 0 the file, k the (k-1)th inflated object stream
    std::size_t offset = 0;
    bool in_file = true;
  };
  // Every place that claims an object, in file order; object streams last.
  std::unordered_map<std::size_t, std::vector<Place>> places;
  std::vector<std::vector<std::uint8_t>> object_streams;
  static constexpr std::size_t kMaxObjectStreamBytes = std::size_t{256} << 20;
  std::size_t unpacked_total = 0;
  std::unordered_map<std::size_t, std::unique_ptr<Object>> objects;
  std::unique_ptr<Object> trailer;
  std::vector<Value> pages;           // the page dictionaries, in order
  std::vector<Value> page_resources;  // what each page has or inherits; may be empty
  std::unordered_map<std::size_t, std::map<std::string, std::uint64_t>> draw_counts;

  Bytes buffer(const Place& place) const {
    return place.buffer == 0 ? file : Bytes(object_streams[place.buffer - 1]);
  }

  // Reference at tokens[i]: "n g R".
  std::optional<std::size_t> reference_at(const Object& o, std::size_t i) const {
    if (i + 2 >= o.tokens.size() || o.tokens[i + 2].kind != Kind::Keyword || text_of(o.buffer, o.tokens[i + 2]) != "R")
      return std::nullopt;
    if (!whole_number(text_of(o.buffer, o.tokens[i + 1]))) return std::nullopt;
    return whole_number(text_of(o.buffer, o.tokens[i]));
  }

  // The value, with a reference followed to its object (a few times over).
  Value resolved(Value v) {
    for (int hops = 0; v && hops < 8; ++hops) {
      const auto ref = reference_at(*v.object, v.token);
      if (!ref) return v;
      const Object* target = object(*ref);
      if (target == nullptr || target->tokens.empty()) return {};
      v = {target, 0};
    }
    return {};
  }

  // The entry `key` of the dictionary at `dict`, resolved; empty when absent.
  Value entry(Value dict, std::string_view key) {
    dict = resolved(dict);
    if (!dict || dict.token >= dict.object->tokens.size() || dict.first().kind != Kind::OpenDict) return {};
    const auto& tokens = dict.object->tokens;
    const std::size_t end = skip_value(tokens, dict.token);
    std::size_t i = dict.token + 1;
    // A key written twice: the engine keeps the last value, as each one it
    // reads replaces the one before.
    std::optional<std::size_t> found;
    while (i + 1 < end && tokens[i].kind == Kind::Name) {
      const std::size_t value = i + 1;
      if (decoded_name(text_of(dict.object->buffer, tokens[i])) == key) found = value;
      i = reference_at(*dict.object, value) ? value + 3 : skip_value(tokens, value);
    }
    if (found) return resolved({dict.object, *found});
    // A damaged dictionary, which the engine may read past: the key is then
    // taken wherever it stands in it, so as to see at least as much.
    int depth = 0;
    for (std::size_t k = dict.token; k < end; ++k) {
      if (tokens[k].kind == Kind::OpenDict || tokens[k].kind == Kind::OpenArray) ++depth;
      if (tokens[k].kind == Kind::CloseDict || tokens[k].kind == Kind::CloseArray) --depth;
    }
    if (i + 1 >= end && depth == 0) return {};
    for (i = dict.token + 1; i + 1 < end; ++i)
      if (tokens[i].kind == Kind::Name && decoded_name(text_of(dict.object->buffer, tokens[i])) == key)
        return resolved({dict.object, i + 1});
    return {};
  }

  bool is_name(Value v, std::string_view name) const {
    return v && v.first().kind == Kind::Name && decoded_name(v.text()) == name;
  }

  // Reads the value at `place`: its tokens, and its stream data when in the file.
  std::unique_ptr<Object> parse(const Place& place) {
    auto out = std::make_unique<Object>();
    out->buffer = buffer(place);
    Lexer lexer(out->buffer);
    lexer.seek(place.offset);
    int depth = 0;
    do {
      auto t = lexer.next();
      if (!t) break;
      // A dictionary left open ends where its stream or object does.
      if (t->kind == Kind::Keyword && (text_of(out->buffer, *t) == "stream" || text_of(out->buffer, *t) == "endobj")) {
        lexer.seek(t->begin);
        break;
      }
      if (t->kind == Kind::OpenDict || t->kind == Kind::OpenArray) ++depth;
      if (t->kind == Kind::CloseDict || t->kind == Kind::CloseArray) --depth;
      out->tokens.push_back(*t);
      // A bare reference "n g R" is three tokens at depth 0.
      if (depth == 0 && out->tokens.size() == 1 && t->kind == Kind::Number) {
        const std::size_t back = lexer.pos();
        auto g = lexer.next();
        auto r = lexer.next();
        if (g && r && g->kind == Kind::Number && r->kind == Kind::Keyword && text_of(out->buffer, *r) == "R") {
          out->tokens.push_back(*g);
          out->tokens.push_back(*r);
        } else {
          lexer.seek(back);
        }
      }
    } while (depth > 0 && out->tokens.size() < 1'000'000);
    if (!place.in_file) return out;
    auto keyword = lexer.next();
    if (!keyword || keyword->kind != Kind::Keyword || text_of(out->buffer, *keyword) != "stream") return out;
    const std::size_t start = stream_data_start(std::as_bytes(file), keyword->end);
    // The stream's length may be a reference, whose object is read here with
    // this one still unfinished: the data is found first without it.
    const std::string_view rest(reinterpret_cast<const char*>(file.data()) + start, file.size() - start);
    const std::size_t end = rest.find("endstream");
    out->data = file.subspan(start, end == std::string_view::npos ? rest.size() : end);
    return out;
  }

  const Object* object(std::size_t number) {
    if (auto found = objects.find(number); found != objects.end()) return found->second.get();
    const auto found = places.find(number);
    if (found == places.end()) return nullptr;
    // Marked before reading, so that a value leading back to itself stops.
    objects[number] = nullptr;
    // The last place that reads as a value, as an update's would replace
    // what came before; the file places come before the packed ones.
    std::unique_ptr<Object> parsed;
    for (auto place = found->second.rbegin(); place != found->second.rend(); ++place) {
      parsed = parse(*place);
      if (!parsed->tokens.empty()) break;
    }
    return (objects[number] = std::move(parsed)).get();
  }

  // Every "n g obj" of the file, passing over the data of the streams found
  // on the way (which may hold anything); and the objects packed in object
  // streams, looked for in every place that claims an object, so that a stray
  // "n 0 obj" later in the file does not hide one.
  void index() {
    indexed = true;
    const std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
    std::vector<std::pair<std::size_t, Place>> packed;
    for (std::size_t at = text.find("obj"); at != std::string_view::npos; at = text.find("obj", at + 3)) {
      if (at + 3 < text.size() && !is_space(file[at + 3]) && !is_delimiter(file[at + 3])) continue;
      std::size_t p = at;
      const auto digits_back = [&]() {
        const std::size_t end = p;
        while (p > 0 && text[p - 1] >= '0' && text[p - 1] <= '9') --p;
        return text.substr(p, end - p);
      };
      const auto space_back = [&]() {
        const std::size_t end = p;
        while (p > 0 && is_space(file[p - 1])) --p;
        return p < end;
      };
      if (!space_back() || !whole_number(digits_back()) || !space_back()) continue;
      const auto number = whole_number(digits_back());
      if (!number || (p > 0 && !is_space(file[p - 1]) && !is_delimiter(file[p - 1]))) continue;
      const Place place{0, at + 3, true};
      places[*number].push_back(place);
      // Read for a look and let go: only what a page leads to is kept.
      const std::unique_ptr<Object> read = parse(place);
      const Object* o = read.get();
      if (o->data) at = std::max(at, static_cast<std::size_t>(o->data->data() - file.data()) + o->data->size());
      if (!o->data || o->tokens.empty() || !is_name(entry({o, 0}, "Type"), "ObjStm")) continue;
      const Value n = entry({o, 0}, "N");
      const Value first = entry({o, 0}, "First");
      if (!n || !first || !is_flate(*o)) continue;
      const auto count = whole_number(n.text());
      const auto first_offset = whole_number(first.text());
      if (!count || !first_offset) continue;
      // Object streams hold dictionaries, not drawings: all of them together
      // are read up to a bound, so that a packed bomb stays small here too.
      std::vector<std::uint8_t> unpacked;
      inflate_into(*o->data, [&](Bytes piece) {
        const std::size_t room = kMaxObjectStreamBytes - std::min(kMaxObjectStreamBytes, unpacked_total);
        const std::size_t take = std::min(room, piece.size());
        unpacked.insert(unpacked.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(take));
        unpacked_total += take;
        return take == piece.size();
      });
      object_streams.push_back(std::move(unpacked));
      const std::size_t buffer_index = object_streams.size();
      Object header;
      header.buffer = object_streams.back();
      Lexer lexer(header.buffer);
      for (std::size_t i = 0; i < *count; ++i) {
        auto a = lexer.next();
        auto b = lexer.next();
        if (!a || !b) break;
        const auto inner = whole_number(text_of(header.buffer, *a));
        const auto offset = whole_number(text_of(header.buffer, *b));
        if (!inner || !offset) break;
        packed.emplace_back(*inner, Place{buffer_index, *first_offset + *offset, false});
      }
    }
    for (const auto& [number, place] : packed) {
      auto& claims = places[number];
      claims.insert(claims.begin(), place);
    }
    take_cross_reference_places();
  }

  // Where the header "n g obj" at `offset` ends, when it stands there for
  // object `number`.
  std::optional<std::size_t> header_end(std::size_t offset, std::size_t number) const {
    if (offset >= file.size()) return std::nullopt;
    Lexer lexer(file);
    lexer.seek(offset);
    const auto n = lexer.next();
    const auto g = lexer.next();
    const auto obj = lexer.next();
    if (!n || !g || !obj || n->kind != Kind::Number || g->kind != Kind::Number || obj->kind != Kind::Keyword ||
        text_of(file, *obj) != "obj" || whole_number(text_of(file, *n)) != number || !whole_number(text_of(file, *g)))
      return std::nullopt;
    return obj->end;
  }

  // What the file's cross-reference sections say of its objects in use: the
  // offset of each one written in the file, and the numbers of those packed
  // in object streams. A later section's entry stands over an earlier one's.
  struct CrossReference {
    std::unordered_map<std::size_t, std::size_t> in_file;
    std::unordered_set<std::size_t> packed;
    std::size_t entries = 0;
    void add(std::size_t number, std::optional<std::size_t> offset) {
      if (in_file.contains(number) || packed.contains(number)) return;
      if (offset) {
        in_file.emplace(number, *offset);
      } else {
        packed.insert(number);
      }
    }
  };
  static constexpr std::size_t kMaxCrossReferenceEntries = 10'000'000;

  // The entries of a classic table (ISO 32000-1, 7.5.4) whose "xref" keyword
  // the lexer has just read; the lexer is left after "trailer".
  bool read_table(Lexer& lexer, CrossReference& out) const {
    for (;;) {
      const auto head = lexer.next();
      if (!head) return false;
      if (head->kind == Kind::Keyword && text_of(file, *head) == "trailer") return true;
      const auto count_token = lexer.next();
      if (head->kind != Kind::Number || !count_token || count_token->kind != Kind::Number) return false;
      const auto first = whole_number(text_of(file, *head));
      const auto count = whole_number(text_of(file, *count_token));
      if (!first || !count || (out.entries += *count) > kMaxCrossReferenceEntries) return false;
      for (std::size_t k = 0; k < *count; ++k) {
        const auto place = lexer.next();
        const auto generation = lexer.next();
        const auto kind = lexer.next();
        if (!place || !generation || !kind || kind->kind != Kind::Keyword) return false;
        const std::string_view type = text_of(file, *kind);
        const auto at = whole_number(text_of(file, *place));
        if (!at || (type != "n" && type != "f")) return false;
        if (type == "n") out.add(*first + k, *at);
      }
    }
  }

  // The entries of a cross-reference stream (7.5.8): Flate, with or without
  // a PNG predictor, fields of /W bytes, subsections from /Index.
  bool read_stream_section(const Object& o, CrossReference& out) {
    if (!is_name(entry({&o, 0}, "Type"), "XRef") || !o.data || !entry({&o, 0}, "Filter") || !is_flate(o)) return false;
    const Value w = entry({&o, 0}, "W");
    if (!w || w.first().kind != Kind::OpenArray || skip_value(w.object->tokens, w.token) != w.token + 5) return false;
    std::array<std::size_t, 3> widths{};
    for (std::size_t i = 0; i < 3; ++i) {
      const auto width = whole_number(text_of(w.object->buffer, w.object->tokens[w.token + 1 + i]));
      if (!width || *width > 8) return false;
      widths[i] = *width;
    }
    const std::size_t row = widths[0] + widths[1] + widths[2];
    if (row == 0) return false;
    std::size_t predictor = 1;
    std::size_t columns = 1;
    if (const Value parms = entry({&o, 0}, "DecodeParms")) {
      if (const Value p = entry(parms, "Predictor")) predictor = whole_number(p.text()).value_or(0);
      if (const Value c = entry(parms, "Columns")) columns = whole_number(c.text()).value_or(0);
      if (predictor != 1 && (predictor < 10 || columns != row)) return false;
    }
    std::vector<std::uint8_t> data;
    constexpr std::size_t kMaxStreamBytes = std::size_t{64} << 20;
    bool whole = true;
    inflate_into(*o.data, [&](Bytes piece) {
      whole = data.size() + piece.size() <= kMaxStreamBytes;
      if (whole) data.insert(data.end(), piece.begin(), piece.end());
      return whole;
    });
    if (!whole) return false;
    std::vector<std::uint8_t> rows;
    if (predictor >= 10) {
      // Each row behind one byte naming its PNG filter, one byte a sample.
      std::vector<std::uint8_t> above(row, 0);
      for (std::size_t at = 0; at + row + 1 <= data.size(); at += row + 1) {
        const std::uint8_t filter = data[at];
        for (std::size_t i = 0; i < row; ++i) {
          const int x = data[at + 1 + i];
          const int a = i > 0 ? rows[rows.size() - 1] : 0;
          const int b = above[i];
          const int c = i > 0 ? above[i - 1] : 0;
          int value = x;
          if (filter == 1) value = x + a;
          if (filter == 2) value = x + b;
          if (filter == 3) value = x + (a + b) / 2;
          if (filter == 4) {
            const int p = a + b - c;
            const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            value = x + (pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
          }
          if (filter > 4) return false;
          rows.push_back(static_cast<std::uint8_t>(value & 0xFF));
        }
        std::copy(rows.end() - static_cast<std::ptrdiff_t>(row), rows.end(), above.begin());
      }
    } else {
      rows = std::move(data);
    }
    const auto field = [&](std::size_t at, std::size_t width) {
      std::uint64_t value = 0;
      for (std::size_t i = 0; i < width; ++i) value = value << 8 | rows[at + i];
      return value;
    };
    std::vector<std::pair<std::size_t, std::size_t>> subsections;
    if (const Value index = entry({&o, 0}, "Index")) {
      if (index.first().kind != Kind::OpenArray) return false;
      const Object& list = *index.object;
      const std::size_t index_end = skip_value(list.tokens, index.token);
      for (std::size_t i = index.token + 1; i + 2 < index_end; i += 2) {
        const auto first = whole_number(text_of(list.buffer, list.tokens[i]));
        const auto count = whole_number(text_of(list.buffer, list.tokens[i + 1]));
        if (!first || !count) return false;
        subsections.emplace_back(*first, *count);
      }
    } else {
      const Value size_value = entry({&o, 0}, "Size");
      const auto size = size_value ? whole_number(size_value.text()) : std::nullopt;
      if (!size) return false;
      subsections.emplace_back(0, *size);
    }
    std::size_t at = 0;
    for (const auto& [first, count] : subsections) {
      if ((out.entries += count) > kMaxCrossReferenceEntries) return false;
      for (std::size_t k = 0; k < count; ++k, at += row) {
        if (at + row > rows.size()) return false;
        const std::uint64_t type = widths[0] == 0 ? 1 : field(at, widths[0]);
        const std::uint64_t second = field(at + widths[0], widths[1]);
        if (type == 1) out.add(first + k, static_cast<std::size_t>(second));
        if (type == 2) out.add(first + k, std::nullopt);
        if (type > 2) return false;
      }
    }
    return true;
  }

  // The objects in use of the file's cross-reference sections, from the
  // last "startxref" back along /Prev (and /XRefStm in a hybrid file);
  // nothing when one of them cannot be read.
  std::optional<CrossReference> cross_reference() {
    const std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
    const std::size_t start = text.rfind("startxref");
    if (start == std::string_view::npos) return std::nullopt;
    Lexer lexer(file);
    lexer.seek(start + 9);
    const auto first_offset = lexer.next();
    if (!first_offset || first_offset->kind != Kind::Number) return std::nullopt;
    std::optional<std::size_t> offset = whole_number(text_of(file, *first_offset));
    CrossReference out;
    std::unordered_set<std::size_t> sections;
    // A section read as a stream: its dictionary is its trailer.
    const auto stream_section = [&](std::size_t at, std::unique_ptr<Object>& dictionary) {
      Lexer header(file);
      header.seek(at);
      const auto n = header.next();
      const auto end = n && n->kind == Kind::Number ? header_end(at, whole_number(text_of(file, *n)).value_or(0))
                                                    : std::nullopt;
      if (!end) return false;
      dictionary = parse({0, *end, true});
      return !dictionary->tokens.empty() && read_stream_section(*dictionary, out);
    };
    while (offset) {
      if (*offset >= file.size() || !sections.insert(*offset).second || sections.size() > 64) return std::nullopt;
      std::unique_ptr<Object> section_trailer;
      lexer.seek(*offset);
      const auto keyword = lexer.next();
      if (keyword && keyword->kind == Kind::Keyword && text_of(file, *keyword) == "xref") {
        if (!read_table(lexer, out)) return std::nullopt;
        section_trailer = parse({0, lexer.pos(), false});
        if (section_trailer->tokens.empty()) return std::nullopt;
        if (const Value hybrid = entry({section_trailer.get(), 0}, "XRefStm")) {
          std::unique_ptr<Object> packed_section;
          const auto at = whole_number(hybrid.text());
          if (!at || *at >= file.size() || !stream_section(*at, packed_section)) return std::nullopt;
        }
      } else if (!stream_section(*offset, section_trailer)) {
        return std::nullopt;
      }
      const Value prev = entry({section_trailer.get(), 0}, "Prev");
      offset = prev ? whole_number(prev.text()) : std::nullopt;
      if (prev && !offset) return std::nullopt;
    }
    return out;
  }

  // When every object that the cross-reference sections place in the file
  // stands where they say, the engine reads it there and nowhere else, and
  // reads those they pack in object streams from there: a harmless copy of
  // a form put after the end of the file must not hide the one drawn.
  // Sections that do not hold are rebuilt by the engine from the headers, as
  // read above.
  void take_cross_reference_places() {
    const auto reference = cross_reference();
    if (!reference) return;
    std::vector<std::pair<std::size_t, std::size_t>> found;
    found.reserve(reference->in_file.size());
    for (const auto& [number, offset] : reference->in_file) {
      const auto end = header_end(offset, number);
      if (!end) return;
      found.emplace_back(number, *end);
    }
    for (const auto& [number, end] : found) places[number] = {Place{0, end, true}};
    for (const std::size_t number : reference->packed) {
      const auto claims = places.find(number);
      if (claims == places.end()) continue;
      std::vector<Place> packed;
      for (const Place& place : claims->second)
        if (!place.in_file) packed.push_back(place);
      // Packed where no object stream here says so: the headers stand.
      if (!packed.empty()) claims->second = std::move(packed);
    }
  }

  bool is_flate(const Object& o) {
    const Value filter = entry({&o, 0}, "Filter");
    if (!filter) return true;
    if (is_name(filter, "FlateDecode") || is_name(filter, "Fl")) return true;
    if (filter.first().kind != Kind::OpenArray) return false;
    const std::size_t end = skip_value(filter.object->tokens, filter.token);
    // Only a one-filter array of Flate.
    return end == filter.token + 3 && is_name({filter.object, filter.token + 1}, "FlateDecode");
  }

  // The draws of a stream's content, counted once per stream.
  void count_draws(const Object& o, DrawCounter& counter) {
    if (!o.data) return;
    if (!entry({&o, 0}, "Filter")) {
      counter.feed(*o.data);
    } else if (is_flate(o)) {
      inflate_into(*o.data, [&](Bytes piece) {
        counter.feed(piece);
        return true;
      });
    }
    counter.end_of_stream();
  }

  const std::map<std::string, std::uint64_t>& draws_of_form(std::size_t number, const Object& o) {
    if (auto found = draw_counts.find(number); found != draw_counts.end()) return found->second;
    DrawCounter counter;
    count_draws(o, counter);
    return draw_counts[number] = counter.counts();
  }

  // The pages in order, each with the resources it has or inherits.
  void list_pages() {
    Value root;
    const std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
    if (const std::size_t at = text.rfind("trailer"); at != std::string_view::npos) {
      trailer = parse({0, at + 7, false});
      if (!trailer->tokens.empty()) root = entry({trailer.get(), 0}, "Root");
    }
    if (!root) {
      for (const auto& [number, claims] : places) {
        const Object* o = object(number);
        if (o == nullptr || o->tokens.empty()) continue;
        if (is_name(entry({o, 0}, "Type"), "XRef")) root = entry({o, 0}, "Root");
        if (!root && is_name(entry({o, 0}, "Type"), "Catalog")) root = {o, 0};
        if (root) break;
      }
    }
    const Value tree = entry(root, "Pages");
    if (!tree) return;
    struct Visit {
      Value node;
      Value resources;
    };
    std::vector<Visit> stack{{tree, {}}};
    std::unordered_set<const Object*> seen;
    while (!stack.empty() && pages.size() < 1'000'000) {
      const Visit visit = stack.back();
      stack.pop_back();
      if (!seen.insert(visit.node.object).second) continue;
      const Value own = entry(visit.node, "Resources");
      const Value resources = own ? own : visit.resources;
      const Value kids = entry(visit.node, "Kids");
      if (!kids || kids.first().kind != Kind::OpenArray) {
        page_resources.push_back(resources);
        pages.push_back(visit.node);
        continue;
      }
      const auto& tokens = kids.object->tokens;
      const std::size_t end = skip_value(tokens, kids.token);
      std::vector<Visit> children;
      for (std::size_t i = kids.token + 1; i + 1 < end;) {
        if (reference_at(*kids.object, i)) {
          if (const Value child = resolved({kids.object, i})) children.push_back({child, resources});
          i += 3;
        } else {
          i = skip_value(tokens, i);
        }
      }
      for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
  }

  // The form XObject that `name` stands for in `resources`, with the
  // resources its own content uses (its own, or those it is drawn with).
  struct Node {
    std::size_t form = 0;
    Value resources;
    bool operator==(const Node& o) const { return form == o.form && resources.object == o.resources.object &&
                                                  resources.token == o.resources.token; }
  };
  std::optional<Node> form_node(std::size_t number, Value resources) {
    const Object* form = object(number);
    if (form == nullptr || !form->data || !is_name(entry({form, 0}, "Subtype"), "Form")) return std::nullopt;
    const Value own = entry({form, 0}, "Resources");
    return Node{number, own ? own : resources};
  }

  // Whether the resources' XObject entry is a dictionary as it stands; if
  // so, calls `visit(name as written, reference)` for each of its entries in
  // written order, with the object number its value refers to (nothing for
  // a value that is no reference), while `visit` answers true.
  template <class Visit>
  bool for_each_xobject_entry(Value resources, Visit&& visit) {
    const Value xobjects = entry(resources, "XObject");
    if (!xobjects || xobjects.first().kind != Kind::OpenDict) return false;
    const auto& tokens = xobjects.object->tokens;
    const std::size_t end = skip_value(tokens, xobjects.token);
    for (std::size_t i = xobjects.token + 1; i + 1 < end && tokens[i].kind == Kind::Name;) {
      const std::size_t value = i + 1;
      const auto ref = reference_at(*xobjects.object, value);
      if (!visit(text_of(xobjects.object->buffer, tokens[i]), ref)) break;
      i = ref ? value + 3 : skip_value(tokens, value);
    }
    return true;
  }

  // The forms that `name` may stand for in `resources`: the one its XObject
  // entry names; or, when that entry cannot be read (a damaged dictionary the
  // engine may still make sense of), every form the resources refer to.
  std::vector<Node> forms_named(Value resources, const std::string& name) {
    // The name's last entry, as in entry().
    std::optional<std::optional<std::size_t>> named;
    const bool listed = for_each_xobject_entry(resources, [&](std::string_view written, std::optional<std::size_t> ref) {
      if (decoded_name(written) == name) named = ref;
      return true;
    });
    if (listed && named) {
      if (!*named) return {};
      if (auto node = form_node(**named, resources)) return {*node};
      return {};
    }
    std::vector<Node> out;
    for_each_referred_form(resources, [&](const Node& node) {
      out.push_back(node);
      return true;
    });
    return out;
  }

  // Whether forms_named can give a form for any name in `resources`: every
  // form its XObject entries name and every form the resources refer to,
  // asked once for each resources a page has.
  bool reaches_a_form(Value resources) {
    const std::pair<const Object*, std::size_t> key{resources.object, resources.token};
    if (const auto found = reaches_form.find(key); found != reaches_form.end()) return found->second;
    bool reaches = false;
    for_each_xobject_entry(resources, [&](std::string_view, std::optional<std::size_t> ref) {
      reaches = ref && form_node(*ref, resources);
      return !reaches;
    });
    if (!reaches) for_each_referred_form(resources, [&](const Node&) { return !(reaches = true); });
    return reaches_form[key] = reaches;
  }

  // Calls `visit(node)` for every form the resources refer to, directly or
  // through a dictionary held apart, while it answers true.
  template <class Visit>
  void for_each_referred_form(Value resources, Visit&& visit) {
    const Value all = resolved(resources);
    if (!all) return;
    const std::size_t end = skip_value(all.object->tokens, all.token);
    for (std::size_t i = all.token; i < end; ++i) {
      const auto ref = reference_at(*all.object, i);
      if (!ref) continue;
      if (const Value target = resolved({all.object, i}); target && target.first().kind == Kind::OpenDict) {
        // An XObject dictionary held apart: the forms in it.
        const std::size_t inner_end = skip_value(target.object->tokens, target.token);
        for (std::size_t j = target.token; j < inner_end; ++j)
          if (const auto inner = reference_at(*target.object, j))
            if (auto node = form_node(*inner, resources))
              if (!visit(*node)) return;
      }
      if (auto node = form_node(*ref, resources))
        if (!visit(*node)) return;
    }
  }

  std::map<std::pair<const Object*, std::size_t>, bool> reaches_form;
};

FormReach::FormReach(std::span<const std::byte> file) : reading_(std::make_unique<Reading>(file)) {}
FormReach::~FormReach() = default;

namespace {

std::string not_a_page(std::size_t index) {
  return "Page " + std::to_string(index + 1) +
         " : le fichier est endommagé, son arbre des pages tient à cette place un objet qui n'est pas une page.";
}

}  // namespace

FormReach::Reading& FormReach::read() {
  Reading& r = *reading_;
  if (!r.indexed) {
    r.index();
    r.list_pages();
  }
  return r;
}

bool FormReach::is_page_node(std::size_t index) {
  Reading& r = read();
  const Value type = r.entry(r.pages[index], "Type");
  return !type || r.is_name(type, "Page");
}

std::expected<void, std::string> FormReach::check_page_nodes() {
  Reading& r = read();
  for (std::size_t index = 0; index < r.pages.size(); ++index) {
    if (!is_page_node(index)) return std::unexpected(not_a_page(index));
  }
  return {};
}

std::expected<void, std::string> FormReach::check_page(int index) {
  Reading& r = read();
  if (index < 0 || static_cast<std::size_t>(index) >= r.pages.size()) return {};
  const auto listed = static_cast<std::size_t>(index);
  if (passed_.size() != r.pages.size()) passed_.assign(r.pages.size(), false);
  if (passed_[listed]) return {};
  auto checked = check_listed_page(listed);
  if (checked) passed_[listed] = true;
  return checked;
}

std::expected<void, std::string> FormReach::check_listed_page(std::size_t listed) {
  Reading& r = read();
  const int index = static_cast<int>(listed);
  if (!is_page_node(static_cast<std::size_t>(index))) return std::unexpected(not_a_page(static_cast<std::size_t>(index)));
  // Without a form to reach, no count of the page's draws can refuse it.
  if (!r.reaches_a_form(r.page_resources[listed])) return {};
  const std::string refusal = "Page " + std::to_string(index + 1) + " : structure de formulaires trop profonde ou récursive";

  // The page's own draws, its content streams read as one.
  DrawCounter page_counter;
  const Value contents = r.entry(r.pages[static_cast<std::size_t>(index)], "Contents");
  if (contents && contents.first().kind == Kind::OpenArray) {
    const auto& tokens = contents.object->tokens;
    const std::size_t end = skip_value(tokens, contents.token);
    for (std::size_t i = contents.token + 1; i + 1 < end; ++i) {
      if (const auto ref = r.reference_at(*contents.object, i)) {
        if (const Object* stream = r.object(*ref)) r.count_draws(*stream, page_counter);
        i += 2;
      }
    }
  } else if (contents) {
    r.count_draws(*contents.object, page_counter);
  }

  // Depth first over (form, resources), without recursion: a chain of forms
  // may be as long as the file allows. Each node's instances: for every form
  // it draws c times, c × (1 + that form's instances), saturated past the bound.
  struct Frame {
    std::optional<Reading::Node> node;  // none for the page itself
    std::vector<std::pair<Reading::Node, std::uint64_t>> edges;
    std::size_t next = 0;
    std::uint64_t total = 0;
  };
  const auto edges_of = [&](Value resources, const std::map<std::string, std::uint64_t>& counts) {
    std::vector<std::pair<Reading::Node, std::uint64_t>> edges;
    for (const auto& [name, count] : counts)
      for (const Reading::Node& node : r.forms_named(resources, name)) edges.emplace_back(node, count);
    return edges;
  };
  const auto key = [](const Reading::Node& n) {
    return std::to_string(n.form) + ":" + std::to_string(reinterpret_cast<std::uintptr_t>(n.resources.object)) + ":" +
           std::to_string(n.resources.token);
  };
  std::unordered_map<std::string, std::uint64_t> done;
  std::unordered_set<std::string> open;
  const std::uint64_t cap = kMaxFormDraws + 1;
  const auto add_draws = [cap](std::uint64_t& total, std::uint64_t count, std::uint64_t below) {
    std::uint64_t each = std::min(cap, below + 1);
    std::uint64_t product = 0;
    if (__builtin_mul_overflow(count, each, &product)) product = cap;
    total = std::min(cap, total + std::min(cap, product));
  };
  std::vector<Frame> stack;
  stack.push_back({std::nullopt, edges_of(r.page_resources[static_cast<std::size_t>(index)], page_counter.counts())});
  while (true) {
    Frame& top = stack.back();
    if (top.total >= cap) return std::unexpected(refusal);
    if (top.next == top.edges.size()) {
      const std::uint64_t total = top.total;
      if (!top.node) return {};
      const std::string k = key(*top.node);
      open.erase(k);
      done[k] = total;
      stack.pop_back();
      Frame& parent = stack.back();
      add_draws(parent.total, parent.edges[parent.next].second, total);
      ++parent.next;
      continue;
    }
    const auto& [child, count] = top.edges[top.next];
    const std::string k = key(child);
    if (open.contains(k)) return std::unexpected(refusal);
    if (const auto found = done.find(k); found != done.end()) {
      add_draws(top.total, count, found->second);
      ++top.next;
      continue;
    }
    const Object* form = r.object(child.form);
    if (form == nullptr) {
      ++top.next;
      continue;
    }
    open.insert(k);
    Reading::Node node = child;
    auto edges = edges_of(node.resources, r.draws_of_form(node.form, *form));
    stack.push_back({node, std::move(edges)});
  }
}

}  // namespace vq::pdf
