// What the engine's saving leaves in a file beyond the pages' drawing.
// Copying a page copies every entry of its dictionary: its thumbnail
// (ISO 32000-1, 12.3.4), a picture of the page as it was, unmasked; its XMP
// metadata and its applications' private data (14.3, 14.5), text that may
// name anyone; its associated files; its actions on opening and closing
// (12.6.3), scripts with text of their own; its article beads (12.4.3), which
// lead to the threads' titles and information while the threads themselves
// stay behind with the catalogue. And the engine gives every new document
// an information dictionary of its own. It has no call to drop any of them,
// so the entries are taken out of the saved file itself. The file is the engine's
// own output for a new document: numbered objects in sequence, streams with
// direct lengths, a classic cross-reference table and its trailer. Each entry
// is overwritten with blanks of the same length, and a thumbnail stream
// nothing else uses has its data zeroed, so every offset of the
// cross-reference table stays true.
#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <optional>
#include <string_view>

#include "raw/jpeg_segments.h"
#include "raw/pdf_lexer.h"
#include "raw/pdf_names.h"
#include "raw/pdf_strings.h"
#include "writer/redaction_steps.h"

namespace vq::pdf {
namespace {

struct ParsedObject {
  std::size_t number = 0;
  std::vector<Token> tokens;                              // the object's value
  std::optional<std::pair<std::size_t, std::size_t>> data;  // a stream's bytes
};

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> d) : d_(d) {}

  std::string_view text(const Token& t) const {
    return {reinterpret_cast<const char*>(d_.data()) + t.begin, t.end - t.begin};
  }
  bool is(const Token& t, Kind kind, std::string_view value) const { return t.kind == kind && text(t) == value; }

  std::optional<std::size_t> number(const Token& t) const {
    if (t.kind != Kind::Number) return std::nullopt;
    std::size_t n = 0;
    for (char c : text(t)) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    return n;
  }

  // One past the value starting at tokens[i]: a dictionary or array with all
  // it holds, a reference (number, number, R), or a single token.
  std::size_t skip_entry_value(const std::vector<Token>& tokens, std::size_t i) const {
    if (is_reference(tokens, i)) return i + 3;
    return skip_value(tokens, i);
  }

  bool is_reference(const std::vector<Token>& tokens, std::size_t i) const {
    return i + 2 < tokens.size() && number(tokens[i]) && number(tokens[i + 1]) &&
           is(tokens[i + 2], Kind::Keyword, "R");
  }

  // Top-level entries of a dictionary value: key token index, value range.
  struct Entry {
    std::size_t key, value_begin, value_end;
  };
  std::vector<Entry> entries(const std::vector<Token>& tokens) const {
    std::vector<Entry> out;
    if (tokens.empty() || tokens[0].kind != Kind::OpenDict) return out;
    for (std::size_t i = 1; i < tokens.size() && tokens[i].kind == Kind::Name;) {
      const std::size_t end = skip_entry_value(tokens, i + 1);
      out.push_back({i, i + 1, end});
      i = end;
    }
    return out;
  }

  struct File {
    std::vector<ParsedObject> objects;
    std::vector<Token> trailer;
  };

  // Every numbered object up to the cross-reference table, then the
  // trailer's dictionary; absent when the file does not read as the engine
  // writes it.
  std::optional<File> read() const {
    Lexer lexer(d_);
    File out;
    while (true) {
      auto first = lexer.next();
      if (!first) return std::nullopt;
      if (is(*first, Kind::Keyword, "xref")) {
        if (!read_trailer(lexer, out.trailer)) return std::nullopt;
        return out;
      }
      auto generation = lexer.next();
      auto keyword = lexer.next();
      if (!number(*first) || !generation || !number(*generation) || !keyword || !is(*keyword, Kind::Keyword, "obj"))
        return std::nullopt;
      ParsedObject object;
      object.number = *number(*first);
      while (true) {
        auto t = lexer.next();
        if (!t) return std::nullopt;
        if (is(*t, Kind::Keyword, "endobj")) break;
        if (is(*t, Kind::Keyword, kStreamKeyword)) {
          auto length = stream_length(object.tokens);
          const std::size_t start = stream_data_start(std::as_bytes(d_), t->end);
          if (!length || start + *length > d_.size()) return std::nullopt;
          object.data = {start, start + *length};
          lexer.seek(start + *length);
          auto end = lexer.next();
          if (!end || !is(*end, Kind::Keyword, kEndStreamKeyword)) return std::nullopt;
          continue;
        }
        object.tokens.push_back(*t);
      }
      out.objects.push_back(std::move(object));
    }
  }

 private:
  bool read_trailer(Lexer& lexer, std::vector<Token>& tokens) const {
    for (auto t = lexer.next(); t; t = lexer.next()) {
      if (!is(*t, Kind::Keyword, "trailer")) continue;
      int depth = 0;
      for (auto u = lexer.next(); u; u = lexer.next()) {
        tokens.push_back(*u);
        if (u->kind == Kind::OpenDict || u->kind == Kind::OpenArray) ++depth;
        if ((u->kind == Kind::CloseDict || u->kind == Kind::CloseArray) && --depth <= 0) return true;
      }
      return false;
    }
    return false;
  }

  std::optional<std::size_t> stream_length(const std::vector<Token>& tokens) const {
    for (const Entry& e : entries(tokens))
      if (is(tokens[e.key], Kind::Name, "/Length") && e.value_end == e.value_begin + 1)
        return number(tokens[e.value_begin]);
    return std::nullopt;
  }
  std::span<const std::uint8_t> d_;
};

// The keys a page needs to be drawn: its place in the tree, what it draws
// and with which resources, its boxes, turn, unit and transparency group,
// and its annotations should any resist removal.
constexpr std::array<std::string_view, 13> kPageDrawingKeys = {
    "/Type",    "/Parent",  "/Resources", "/Contents", "/MediaBox", "/CropBox", "/BleedBox",
    "/TrimBox", "/ArtBox",  "/Rotate",    "/UserUnit", "/Group",    "/Annots"};

// Whether a string token's readings name one of the folded values.
bool string_names_a_value(std::string_view token, std::span<const std::string> values) {
  if (values.empty() || token.size() < 2) return false;
  const std::string_view inside = token.substr(1, token.size() - 2);
  const std::optional<std::string> bytes =
      token.front() == '(' ? std::optional<std::string>(literal_string_bytes(inside)) : hex_string_bytes(inside);
  if (!bytes) return false;
  std::string readings;
  append_string_readings(*bytes, readings);
  return names_a_value(readings, values);
}

// Whether a name token, decoded and with its words set apart, names one of
// the folded values or one of their words.
bool name_names_a_value(std::string_view token, std::span<const std::string> values,
                        std::span<const std::string> words) {
  if (values.empty() || token.size() < 2) return false;
  const std::string_view after_solidus = token.substr(1);
  std::string reading = decoded_name(after_solidus);
  reading += '\n';
  reading += name_words(after_solidus);
  return names_a_value(reading, values) || names_a_value(reading, words);
}

// A stream whose only filter is DCTDecode holds a JPEG as it is.
bool is_plain_jpeg(const Reader& reader, const std::vector<Token>& tokens) {
  for (const Reader::Entry& e : reader.entries(tokens)) {
    if (!reader.is(tokens[e.key], Kind::Name, "/Filter")) continue;
    std::size_t i = e.value_begin;
    if (tokens[i].kind == Kind::OpenArray) {
      if (e.value_end != i + 3) return false;
      ++i;
    }
    return reader.is(tokens[i], Kind::Name, "/DCTDecode");
  }
  return false;
}

// The header line may hold binary bytes; objects start after it.
std::size_t body_start(std::span<const std::uint8_t> d) {
  std::size_t i = 0;
  while (i < d.size() && d[i] != '\n' && d[i] != '\r') ++i;
  return i;
}

}  // namespace

bool drop_saved_extras(std::vector<std::byte>& pdf, std::span<const std::string> removed_values) {
  static constexpr std::string_view kInfo = "/Info";
  static constexpr std::string_view kMetadata = "/Metadata";

  const std::size_t start = body_start({reinterpret_cast<const std::uint8_t*>(pdf.data()), pdf.size()});
  const std::span<std::uint8_t> body(reinterpret_cast<std::uint8_t*>(pdf.data()) + start, pdf.size() - start);
  const Reader reader(body);
  const auto file = reader.read();
  if (!file) return false;
  const auto& objects = file->objects;

  // Token ranges to blank, in the token list of a page object or of the trailer.
  struct Cut {
    const std::vector<Token>* tokens;
    std::size_t first, end;
  };
  std::vector<Cut> cuts;
  for (const ParsedObject& object : objects) {
    const auto entries = reader.entries(object.tokens);
    const bool page = std::ranges::any_of(entries, [&](const Reader::Entry& e) {
      return reader.is(object.tokens[e.key], Kind::Name, "/Type") && e.value_end == e.value_begin + 1 &&
             reader.is(object.tokens[e.value_begin], Kind::Name, "/Page");
    });
    // Beside what draws the page, a page holds a picture of itself, XMP
    // text, applications' private data, attached files, actions, article
    // beads, and keys of anyone's own; any object, an image or a form, may
    // carry an XMP packet.
    for (const Reader::Entry& e : entries) {
      const auto is_key = [&](std::string_view key) { return reader.is(object.tokens[e.key], Kind::Name, key); };
      if (page ? !std::ranges::any_of(kPageDrawingKeys, is_key) : is_key(kMetadata))
        cuts.push_back({&object.tokens, e.key, e.value_end});
    }
  }
  for (const Reader::Entry& e : reader.entries(file->trailer))
    if (reader.is(file->trailer[e.key], Kind::Name, kInfo)) cuts.push_back({&file->trailer, e.key, e.value_end});

  std::map<std::size_t, const ParsedObject*> by_number;
  for (const ParsedObject& object : objects) by_number[object.number] = &object;
  std::map<const std::vector<Token>*, std::vector<const Cut*>> cuts_in;
  for (const Cut& cut : cuts) cuts_in[cut.tokens].push_back(&cut);
  const auto cut_at = [&](const std::vector<Token>& tokens, std::size_t i) {
    const auto found = cuts_in.find(&tokens);
    return found != cuts_in.end() &&
           std::ranges::any_of(found->second, [&](const Cut* c) { return i >= c->first && i < c->end; });
  };
  // The objects reached from the roots through every reference outside the
  // cut entries; the roots themselves are followed whole when they are the
  // cut entries. Cycles, such as a bead and its thread leading to each other,
  // end at an object reached before.
  const auto reached_from = [&](std::vector<Cut> todo, bool roots_are_cut) {
    std::set<std::size_t> reached;
    const std::size_t roots = todo.size();
    for (std::size_t next = 0; next < todo.size(); ++next) {
      const Cut span = todo[next];
      const bool follow_cut = roots_are_cut && next < roots;
      for (std::size_t i = span.first; i < span.end; ++i) {
        if (!reader.is_reference(*span.tokens, i) || (!follow_cut && cut_at(*span.tokens, i))) continue;
        const auto found = by_number.find(*reader.number((*span.tokens)[i]));
        if (found == by_number.end() || !reached.insert(found->first).second) continue;
        todo.push_back({&found->second->tokens, 0, found->second->tokens.size()});
      }
    }
    return reached;
  };
  // An object that only the cut entries lead to goes with them, and so does
  // what only it leads to in turn.
  const std::set<std::size_t> kept = reached_from({{&file->trailer, 0, file->trailer.size()}}, false);
  std::vector<const ParsedObject*> orphans;
  for (std::size_t number : reached_from(cuts, true))
    if (!kept.contains(number)) orphans.push_back(by_number.at(number));

  const auto blank = [&](std::size_t begin, std::size_t end, std::uint8_t with) {
    std::fill(body.begin() + static_cast<std::ptrdiff_t>(begin), body.begin() + static_cast<std::ptrdiff_t>(end), with);
  };
  // Strings first: a cut entry's blanks must not get an empty string back.
  // An emptied string keeps its brackets, so the object keeps its shape.
  for (const ParsedObject& object : objects)
    for (const Token& t : object.tokens)
      if (t.kind == Kind::String && string_names_a_value(reader.text(t), removed_values)) {
        const std::uint8_t open = body[t.begin];
        blank(t.begin, t.end, ' ');
        body[t.begin] = open;
        body[t.begin + 1] = open == '(' ? ')' : '>';
      }
  // A font or a form named after someone ("/Durand-Signature") is renamed
  // in place, its bytes after the solidus turned to X: the drawing never
  // refers to these names, which only say what the font or form is called.
  // Resource names, which the content streams use, stay; the verification
  // reads them and refuses the file when one still names a value.
  const std::vector<std::string> value_words = removed_value_words(removed_values);
  for (const ParsedObject& object : objects)
    for (std::size_t i = 0; i + 1 < object.tokens.size(); ++i) {
      const Token& key = object.tokens[i];
      const Token& value = object.tokens[i + 1];
      if (key.kind != Kind::Name || value.kind != Kind::Name) continue;
      const std::string_view key_text = reader.text(key);
      if (key_text != "/BaseFont" && key_text != "/FontName" && key_text != "/Name") continue;
      if (name_names_a_value(reader.text(value), removed_values, value_words)) blank(value.begin + 1, value.end, 'X');
    }
  // An untouched JPEG keeps the segments that decoding reads.
  for (const ParsedObject& object : objects)
    if (object.data && is_plain_jpeg(reader, object.tokens))
      (void)blank_application_segments(body.subspan(object.data->first, object.data->second - object.data->first));
  for (const Cut& cut : cuts) blank((*cut.tokens)[cut.first].begin, (*cut.tokens)[cut.end - 1].end, ' ');
  for (const ParsedObject* orphan : orphans) {
    if (orphan->data) {
      // The dictionary stays, for the stream's length; the data goes.
      blank(orphan->data->first, orphan->data->second, 0);
    } else if (!orphan->tokens.empty() && orphan->tokens.back().end - orphan->tokens.front().begin >= 4) {
      // Shorter values are single numbers or names, which hold nothing.
      const std::size_t begin = orphan->tokens.front().begin;
      blank(begin, orphan->tokens.back().end, ' ');
      std::ranges::copy(std::string_view("null"), body.begin() + static_cast<std::ptrdiff_t>(begin));
    }
  }
  return true;
}

}  // namespace vq::pdf
