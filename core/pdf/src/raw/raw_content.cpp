#include "vq/pdf/raw_content.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "raw/jpeg_segments.h"
#include "raw/pdf_lexer.h"
#include "raw/pdf_names.h"
#include "raw/pdf_strings.h"
#include "raw/raw_streams.h"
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

StreamKind stream_kind(std::span<const std::byte> file, std::span<const std::byte> data) {
  const std::string_view text = as_text(file);
  const auto start = static_cast<std::size_t>(data.data() - file.data());
  // The dictionary lies between the object's "obj" and the "stream" keyword.
  const std::size_t keyword = text.rfind(kStreamKeyword, start >= kStreamKeyword.size() ? start - kStreamKeyword.size() : 0);
  if (keyword == std::string_view::npos) return StreamKind::other;
  const std::size_t obj = text.rfind("obj", keyword);
  if (obj == std::string_view::npos) return StreamKind::other;
  const auto* first = reinterpret_cast<const std::uint8_t*>(file.data());
  Lexer lexer(std::span<const std::uint8_t>(first + obj + 3, keyword - obj - 3));
  auto token = lexer.next();
  if (!token || token->kind != Kind::OpenDict) return StreamKind::other;
  const std::string_view dictionary = text.substr(obj + 3, keyword - obj - 3);
  int depth = 1;
  std::string_view key;
  StreamKind kind = StreamKind::other;
  while (depth > 0 && (token = lexer.next())) {
    const std::string_view word = dictionary.substr(token->begin, token->end - token->begin);
    if (depth == 1 && token->kind == Kind::Name) {
      if (key == "/Subtype" && word == "/Image") return StreamKind::image;
      // Font programs: binary outlines whose bytes only look like strings.
      if (word == "/Length1" || word == "/Length2" || word == "/Length3" ||
          (key == "/Subtype" && (word == "/Type1C" || word == "/CIDFontType0C" || word == "/OpenType")))
        kind = StreamKind::font_program;
      if ((key == "/Type" && word == "/Metadata") || (key == "/Subtype" && word == "/XML"))
        kind = kind == StreamKind::other ? StreamKind::metadata : kind;
    }
    key = depth == 1 && token->kind == Kind::Name ? word : std::string_view();
    if (token->kind == Kind::OpenDict || token->kind == Kind::OpenArray) ++depth;
    if (token->kind == Kind::CloseDict || token->kind == Kind::CloseArray) --depth;
  }
  return kind;
}

bool is_image_stream(std::span<const std::byte> file, std::span<const std::byte> data) {
  return stream_kind(file, data) == StreamKind::image;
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
  text::append_utf16_as_utf8(out, units);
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

namespace {

// At most this much of an XMP packet is read whole, for its references.
constexpr std::size_t kMetadataBytes = std::size_t{16} << 20;

// The readings of a metadata packet beside its bytes: UTF-16 little-endian
// when it is written so, and its XML character references undone.
void read_metadata(std::string_view packet, std::string& out) {
  const bool little_endian = packet.starts_with("\xFF\xFE") || (packet.size() >= 2 && packet[0] != 0 && packet[1] == 0);
  const bool big_endian = packet.starts_with("\xFE\xFF") || (packet.size() >= 2 && packet[0] == 0 && packet[1] != 0);
  const std::string text = little_endian || big_endian ? utf16_text(packet, big_endian) : utf8_or_pdfdoc(packet);
  if (little_endian || big_endian) {
    out += text;
    out += '\n';
  }
  if (text.find('&') != std::string::npos) {
    out += xml_references_decoded(text);
    out += '\n';
  }
}

// An XMP packet whose dictionary does not say so.
bool looks_like_xmp(std::string_view start) {
  const std::size_t first = start.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
  if (first == std::string_view::npos) return false;
  start.remove_prefix(first);
  return start.starts_with("<?xpacket") || start.starts_with("<x:xmpmeta") || start.starts_with("<rdf:RDF");
}

// The text of a JPEG's application segments, read at both byte alignments so
// that UTF-16 at an odd offset (Exif's XP tags) reads too.
void read_jpeg_segments(std::span<const std::byte> data, std::string& out) {
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
  for (const JpegSegment& segment : jpeg_header_segments(bytes)) {
    if (!is_application_text(bytes, segment)) continue;
    const std::string_view payload = as_text(data.subspan(segment.begin + 4, segment.end - segment.begin - 4));
    out += utf8_or_pdfdoc(payload);
    out += '\n';
    for (std::size_t skip = 0; skip < 2 && skip < payload.size(); ++skip)
      for (const bool big_endian : {true, false}) {
        out += utf16_text(payload.substr(skip), big_endian);
        out += '\n';
      }
  }
}

}  // namespace

void visit_raw_content(std::span<const std::byte> file, const std::function<void(std::string_view)>& visit) {
  visit_pieces(as_text(file), true, visit);
  PieceCutter bytes(visit);
  PieceCutter utf16(visit);
  PieceCutter strings(visit);
  // A string the data shows as it is was read with the data.
  StringScanner scanner([&](std::string_view decoded, bool shown_as_is) {
    if (shown_as_is) return;
    append_string_readings(decoded, strings.held());
    strings.flush();
  });
  // Names with escapes or words run together ("/GSDurand") read apart.
  NameScanner names([&](std::string_view words) {
    strings.held() += words;
    strings.held() += '\n';
    strings.flush();
  });
  const auto streams = pdf_stream_data(file);
  // The strings and names of the objects between the streams.
  std::size_t gap = 0;
  for (const auto data : streams) {
    const auto begin = static_cast<std::size_t>(data.data() - file.data());
    scanner.feed(as_text(file.subspan(gap, begin - gap)));
    scanner.finish();
    names.feed(as_text(file.subspan(gap, begin - gap)));
    names.finish();
    gap = begin + data.size();
  }
  scanner.feed(as_text(file.subspan(gap)));
  scanner.finish();
  names.feed(as_text(file.subspan(gap)));
  names.finish();

  for (const auto data : streams) {
    StreamKind kind = stream_kind(file, data);
    if (kind == StreamKind::image) {
      read_jpeg_segments(data, strings.held());
      strings.flush();
      continue;
    }
    const bool scan_strings = kind != StreamKind::font_program;
    std::string packet;
    Utf16beReader reader;
    std::size_t inflated = 0;
    inflate_in_chunks(data, [&](std::string_view chunk) {
      if (inflated == 0 && kind == StreamKind::other && looks_like_xmp(chunk)) kind = StreamKind::metadata;
      inflated += chunk.size();
      bytes.add(chunk);
      reader.read(chunk, utf16.held());
      utf16.flush();
      if (scan_strings) {
        scanner.feed(chunk);
        names.feed(chunk);
      }
      if (kind == StreamKind::metadata && packet.size() < kMetadataBytes) packet.append(chunk);
    });
    bytes.finish();
    // A single byte has no UTF-16 reading.
    if (inflated >= 2) {
      reader.finish(utf16.held());
      utf16.finish();
    }
    utf16.held().clear();
    // Data stored in the clear was read with the file; its strings were not.
    if (inflated == 0) {
      if (kind == StreamKind::other && looks_like_xmp(as_text(data.first(std::min<std::size_t>(data.size(), 64)))))
        kind = StreamKind::metadata;
      if (scan_strings) {
        scanner.feed(as_text(data));
        names.feed(as_text(data));
      }
      if (kind == StreamKind::metadata) packet.assign(as_text(data.first(std::min(data.size(), kMetadataBytes))));
    }
    scanner.finish();
    names.finish();
    if (!packet.empty()) {
      read_metadata(packet, strings.held());
      strings.flush();
    }
  }
  strings.finish();
}

}  // namespace vq::pdf
