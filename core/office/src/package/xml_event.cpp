// Reading an event's names, attributes and text, and writing it back.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "package/xml_attributes.h"
#include "vq/office/xml_part.h"
#include "vq/text/unicode.h"

namespace vq::office {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The code point of a character reference's digits ("#233", "#xE9").
std::optional<char32_t> character_reference(std::string_view digits) {
  // The one caller passes a name it has seen begin with '#', which is dropped here unchecked.
  int base = 10;
  digits.remove_prefix(1);
  // Only a lowercase 'x' marks hexadecimal, as XML has it: "#XE9" stays in base 10 and fails at
  // its 'X'.
  if (digits.starts_with('x')) {
    base = 16;
    digits.remove_prefix(1);
  }
  // Eight digits at most keep `value` within 32 bits (FFFFFFFF just fits), so the range check
  // below sees the true number and not one that wrapped around. "#xE9" gives 14 * 16 + 9 = 233.
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : digits) {
    std::uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<std::uint32_t>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    value = value * static_cast<std::uint32_t>(base) + digit;
  }
  // Surrogates and numbers past U+10FFFF are no characters and have no UTF-8 form; XML forbids the
  // zero too.
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  return static_cast<char32_t>(value);
}

}  // namespace

// Copies the runs between references and replaces each reference in a single pass, so that what a
// reference yields is not read again: "&amp;lt;" becomes "&lt;", not "<". It is all or nothing:
// one bad reference gives up the whole text.
std::optional<std::string> resolve_references(std::string_view raw) {
  // Most values (cell references, numbers, styles) are plain ASCII without a
  // reference: they stand as they are.
  if (std::ranges::all_of(raw, [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != '&'; })) {
    return std::string(raw);
  }
  // Plain ASCII has already returned above; what comes here has a byte past 0x7F or an '&'.
  if (!text::is_valid_utf8(raw)) return std::nullopt;
  std::string out;
  out.reserve(raw.size());
  std::size_t i = 0;
  while (i < raw.size()) {
    const std::size_t amp = raw.find('&', i);
    if (amp == std::string_view::npos) {
      out.append(raw.substr(i));
      break;
    }
    out.append(raw.substr(i, amp - i));
    const std::size_t semicolon = raw.find(';', amp + 1);
    if (semicolon == std::string_view::npos) return std::nullopt;
    // The name is whatever lies before the next ';', however far: in "a & b; c" it is " b", which
    // matches no entity and fails the text.
    const std::string_view name = raw.substr(amp + 1, semicolon - amp - 1);
    if (name == "lt") {
      out += '<';
    } else if (name == "gt") {
      out += '>';
    } else if (name == "amp") {
      out += '&';
    } else if (name == "apos") {
      out += '\'';
    } else if (name == "quot") {
      out += '"';
    } else if (name.starts_with('#')) {
      const auto code = character_reference(name);
      if (!code) return std::nullopt;
      text::append_utf8(out, *code);
    } else {
      return std::nullopt;
    }
    i = semicolon + 1;
  }
  return out;
}


// A view of the first `name_length` bytes of the content, prefix included; events that are not
// tags have no name and give an empty view.
std::string_view XmlEvent::qualified_name() const {
  switch (kind) {
    case XmlEventKind::StartTag:
    case XmlEventKind::EmptyTag:
    case XmlEventKind::EndTag:
      return content().substr(0, name_length);
    default:
      return {};
  }
}

std::string_view local_of(std::string_view qualified) {
  const std::size_t colon = qualified.rfind(':');
  return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

std::string_view XmlEvent::local_name() const { return local_of(qualified_name()); }

std::string TextSegment::text() const {
  std::string out;
  for (const TextPiece& piece : pieces) out += piece.text;
  return out;
}

// Passes over words until one is followed by '=' and a quoted value, and moves `pos` just past the
// closing quote. With `c r="A1"` and `pos` at 1, it returns r and A1 and leaves `pos` at 8. The
// value views `content` right after its opening quote: attributes_as_read looks at the byte before
// it to learn which quote was used.
std::optional<RawAttribute> next_attribute(std::string_view content, std::size_t& pos) {
  std::size_t i = pos;
  while (i < content.size()) {
    while (i < content.size() && is_blank(content[i])) ++i;
    const std::size_t name_start = i;
    while (i < content.size() && !is_blank(content[i]) && content[i] != '=') ++i;
    const std::string_view attribute = content.substr(name_start, i - name_start);
    if (attribute.empty()) {
      // Without this step the loop would stay on the same '=' for ever, as no name can be read
      // there.
      ++i;  // a stray '='
      continue;
    }
    while (i < content.size() && is_blank(content[i])) ++i;
    // Without '=' and a quoted value this is no attribute: skip the word.
    if (i >= content.size() || content[i] != '=') continue;
    ++i;
    while (i < content.size() && is_blank(content[i])) ++i;
    // The unquoted value is then read as a word of its own: `a=b c="1"` skips a, then b, and
    // returns c.
    if (i >= content.size() || (content[i] != '"' && content[i] != '\'')) continue;
    const char quote = content[i];
    const std::size_t close = content.find(quote, i + 1);
    if (close == std::string_view::npos) break;
    pos = close + 1;
    return RawAttribute{attribute, content.substr(i + 1, close - i - 1)};
  }
  // Also reached on an unclosed quote, so that a later call from the same `pos` finds nothing
  // either.
  pos = content.size();
  return std::nullopt;
}

// The first match in the tag's order wins, on the qualified or the local name: "id" also finds
// "r:id", while "r:id" finds only that prefix. Nothing comes back both when the attribute is
// absent and when its value cannot be resolved.
std::optional<std::string> get_attribute(const XmlEvent& tag, std::string_view name) {
  std::size_t pos = tag.name_length;
  while (const auto attribute = next_attribute(tag.content(), pos)) {
    if (attribute->name == name || local_of(attribute->name) == name) return resolve_references(attribute->value);
  }
  return std::nullopt;
}

// When resolving fails, the raw content is taken instead, so even the good references in it stay
// as written.
std::string unescape_text(const XmlEvent& text) {
  if (auto out = resolve_references(text.content())) return std::move(*out);
  return text::lossy_utf8(text.content());
}

// Puts back the delimiters XmlReader leaves out of an event's content, without escaping anything:
// the content must already be in its written form. Events appended in the order they were read
// give the source bytes again, except a byte-order mark and blanks before the '>' of an end tag.
void append_event(std::string& out, const XmlEvent& event) {
  switch (event.kind) {
    case XmlEventKind::StartTag:
      out += '<';
      out += event.content();
      out += '>';
      break;
    case XmlEventKind::EmptyTag:
      out += '<';
      out += event.content();
      out += "/>";
      break;
    case XmlEventKind::EndTag:
      out += "</";
      out += event.content();
      out += '>';
      break;
    case XmlEventKind::Text:
      out += event.content();
      break;
    case XmlEventKind::CData:
      out += "<![CDATA[";
      out += event.content();
      out += "]]>";
      break;
    case XmlEventKind::Comment:
      out += "<!--";
      out += event.content();
      out += "-->";
      break;
    case XmlEventKind::Declaration:
    case XmlEventKind::ProcessingInstruction:
      out += "<?";
      out += event.content();
      out += "?>";
      break;
    case XmlEventKind::Doctype:
      // The content itself begins with the word DOCTYPE, so only "<!" is added.
      out += "<!";
      out += event.content();
      out += '>';
      break;
  }
}

}  // namespace vq::office
