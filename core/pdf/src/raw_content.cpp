#include "vq/pdf/raw_content.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "pdf_lexer.h"
#include "raw_streams.h"
#include "vq/text/unicode.h"

namespace vq::pdf {
namespace {

// How far back from a cut a line break is looked for.
constexpr std::size_t kCutSlack = std::size_t{16} << 10;
static_assert(kRawPieceBytes > kRawPieceOverlap + 2 * kCutSlack, "every piece must move the reading on");

std::string_view as_text(std::span<const std::byte> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Just after the last line break in the slack before `at`, or else `at`
// moved back to the start of a UTF-8 sequence.
std::size_t cut_near(std::string_view text, std::size_t at) {
  const std::size_t from = at > kCutSlack ? at - kCutSlack : 0;
  const std::size_t line_break = text.substr(from, at - from).find_last_of("\r\n");
  if (line_break != std::string_view::npos) return from + line_break + 1;
  for (int back = 0; back < 3 && at > 0 && at < text.size() &&
                     (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
       ++back)
    --at;
  return at;
}

// Visits the whole pieces of `text` and returns where the part not yet
// visited alone begins (the overlap included); with `last`, visits that part
// too.
std::size_t visit_pieces(std::string_view text, bool last, const std::function<void(std::string_view)>& visit) {
  std::size_t start = 0;
  while (text.size() - start > kRawPieceBytes) {
    const std::size_t end = cut_near(text, start + kRawPieceBytes);
    visit(text.substr(start, end - start));
    start = cut_near(text, end - kRawPieceOverlap);
  }
  if (!last) return start;
  if (start < text.size()) visit(text.substr(start));
  return text.size();
}

// One reading that arrives in parts: held until a piece is full, then
// visited, and only the overlap kept for the next piece.
class PieceCutter {
 public:
  explicit PieceCutter(const std::function<void(std::string_view)>& visit) : visit_(visit) {}
  // Where a reader appends its text before calling flush().
  std::string& held() { return held_; }
  void add(std::string_view part) {
    held_ += part;
    flush();
  }
  // Visits the pieces that are full.
  void flush() {
    if (held_.size() > kRawPieceBytes) held_.erase(0, visit_pieces(held_, false, visit_));
  }
  // Visits the rest and forgets the reading.
  void finish() {
    visit_pieces(held_, true, visit_);
    held_.clear();
  }

 private:
  const std::function<void(std::string_view)>& visit_;
  std::string held_;
};

char16_t unit_of(unsigned high, unsigned low) { return static_cast<char16_t>((high << 8) | low); }

}  // namespace

std::vector<std::span<const std::byte>> pdf_stream_data(std::span<const std::byte> file) {
  const std::string_view text = as_text(file);
  std::vector<std::span<const std::byte>> streams;
  std::size_t pos = 0;
  while (text.size() - pos >= kStreamKeyword.size()) {
    const std::size_t keyword = text.find(kStreamKeyword, pos);
    if (keyword == std::string_view::npos) break;
    const std::size_t start = stream_data_start(file, keyword + kStreamKeyword.size());
    if (text.size() - start < kEndStreamKeyword.size()) break;
    const std::size_t end = text.find(kEndStreamKeyword, start);
    if (end == std::string_view::npos) break;
    streams.push_back(file.subspan(start, end - start));
    pos = end + kEndStreamKeyword.size();
  }
  return streams;
}

bool is_image_stream(std::span<const std::byte> file, std::span<const std::byte> data) {
  const std::string_view text = as_text(file);
  const auto start = static_cast<std::size_t>(data.data() - file.data());
  // The dictionary lies between the object's "obj" and the "stream" keyword.
  const std::size_t keyword = text.rfind(kStreamKeyword, start >= kStreamKeyword.size() ? start - kStreamKeyword.size() : 0);
  if (keyword == std::string_view::npos) return false;
  const std::size_t obj = text.rfind("obj", keyword);
  if (obj == std::string_view::npos) return false;
  const auto* first = reinterpret_cast<const std::uint8_t*>(file.data());
  Lexer lexer(std::span<const std::uint8_t>(first + obj + 3, keyword - obj - 3));
  auto token = lexer.next();
  if (!token || token->kind != Kind::OpenDict) return false;
  const std::string_view dictionary = text.substr(obj + 3, keyword - obj - 3);
  int depth = 1;
  bool after_subtype = false;
  while (depth > 0 && (token = lexer.next())) {
    const std::string_view word = dictionary.substr(token->begin, token->end - token->begin);
    if (depth == 1 && after_subtype && token->kind == Kind::Name && word == "/Image") return true;
    after_subtype = depth == 1 && token->kind == Kind::Name && word == "/Subtype";
    if (token->kind == Kind::OpenDict || token->kind == Kind::OpenArray) ++depth;
    if (token->kind == Kind::CloseDict || token->kind == Kind::CloseArray) --depth;
  }
  return false;
}

void inflate_in_chunks(std::span<const std::byte> data, const std::function<void(std::string_view)>& take) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return;
  // zlib's input pointer is not const, but inflate never writes through it.
  stream.next_in = const_cast<Bytef*>(reinterpret_cast<const Bytef*>(data.data()));
  std::size_t remaining = data.size();
  std::array<Bytef, 64 * 1024> chunk{};
  int status = Z_OK;
  while (status == Z_OK) {
    if (stream.avail_in == 0 && remaining > 0) {
      const auto feed = static_cast<uInt>(std::min<std::size_t>(remaining, 1u << 30));
      stream.avail_in = feed;
      remaining -= feed;
    }
    stream.next_out = chunk.data();
    stream.avail_out = static_cast<uInt>(chunk.size());
    status = inflate(&stream, Z_NO_FLUSH);
    const std::size_t produced = chunk.size() - stream.avail_out;
    if (produced > 0) take(std::string_view(reinterpret_cast<const char*>(chunk.data()), produced));
  }
  // Any other status than Z_OK ends the loop: the stream's end, corrupt data,
  // or input exhausted before the end (Z_BUF_ERROR); what came out was taken.
  inflateEnd(&stream);
}

void Utf16beReader::read(std::string_view bytes, std::string& out) {
  std::u16string units;
  units.reserve(bytes.size() / 2 + 2);
  if (pending_high_ != 0) units += pending_high_;
  pending_high_ = 0;
  std::size_t i = 0;
  if (pending_byte_ >= 0 && !bytes.empty()) {
    units += unit_of(static_cast<unsigned>(pending_byte_), static_cast<unsigned char>(bytes[0]));
    pending_byte_ = -1;
    i = 1;
  }
  for (; i + 1 < bytes.size(); i += 2)
    units += unit_of(static_cast<unsigned char>(bytes[i]), static_cast<unsigned char>(bytes[i + 1]));
  if (i < bytes.size()) pending_byte_ = static_cast<unsigned char>(bytes[i]);
  // A high surrogate at the end may be the first half of a pair that the
  // next part completes.
  if (!units.empty() && units.back() >= 0xD800 && units.back() <= 0xDBFF) {
    pending_high_ = units.back();
    units.pop_back();
  }
  out += text::utf16_to_utf8(units);
}

void Utf16beReader::finish(std::string& out) {
  if (pending_high_ != 0) out += text::utf16_to_utf8(std::u16string_view(&pending_high_, 1));
  pending_high_ = 0;
  pending_byte_ = -1;
}

std::string utf16be_text(std::span<const std::byte> bytes) {
  std::string out;
  out.reserve(bytes.size());
  Utf16beReader reader;
  reader.read(as_text(bytes), out);
  reader.finish(out);
  return out;
}

void visit_raw_content(std::span<const std::byte> file, const std::function<void(std::string_view)>& visit) {
  visit_pieces(as_text(file), true, visit);
  PieceCutter bytes(visit);
  PieceCutter utf16(visit);
  for (const auto data : pdf_stream_data(file)) {
    if (is_image_stream(file, data)) continue;
    Utf16beReader reader;
    std::size_t inflated = 0;
    inflate_in_chunks(data, [&](std::string_view chunk) {
      inflated += chunk.size();
      bytes.add(chunk);
      reader.read(chunk, utf16.held());
      utf16.flush();
    });
    bytes.finish();
    // A single byte has no UTF-16 reading.
    if (inflated >= 2) {
      reader.finish(utf16.held());
      utf16.finish();
    }
    utf16.held().clear();
  }
}

}  // namespace vq::pdf
