/*
 * Cuts XML text into events, one for each call of next, which reads a run of text itself and hands
 * anything starting with '<' to read_markup, where the opening characters choose the method that
 * finds its end. The methods share `pos_`, where the next event starts, and `open_`, the names of
 * the elements not yet closed: read_tag pushes and read_end_tag checks and pops. Both change only
 * once an event has been read whole, so a call after a failure meets the same error again. Events
 * view the bytes given to the constructor, which must outlive them.
 */
#include "package/xml_reader.h"

#include <cstdint>
#include <limits>
#include <string>

namespace vq::office {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Offsets count from the first byte of the input, as in "balise sans nom à l'octet 12".
std::string at(std::string_view what, std::size_t offset) {
  return std::string(what) + " à l'octet " + std::to_string(offset);
}

}  // namespace

XmlReader::XmlReader(std::string_view bytes) : bytes_(bytes) {
  // The mark is stepped over rather than cut off, so offsets in error messages still count its
  // three bytes.
  if (bytes_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
}

std::expected<std::optional<XmlEvent>, std::string> XmlReader::next() {
  // An empty optional is the normal end, distinct from an error; empty input, or a lone byte-order
  // mark, ends at once.
  if (pos_ >= bytes_.size()) return std::optional<XmlEvent>();
  // An event keeps its size in 32 bits.
  if (bytes_.size() > std::numeric_limits<std::uint32_t>::max()) return std::unexpected(at("texte démesuré", 0));
  if (bytes_[pos_] != '<') {
    // The run goes to the next '<' or to the end of the bytes. It is not empty, as the byte at
    // `pos_` belongs to it, and its references stay unresolved.
    const std::size_t end = bytes_.find('<', pos_);
    const std::size_t stop = end == std::string_view::npos ? bytes_.size() : end;
    XmlEvent text{XmlEventKind::Text, bytes_.substr(pos_, stop - pos_), 0};
    pos_ = stop;
    return text;
  }
  auto event = read_markup();
  if (!event) return std::unexpected(event.error());
  return std::move(*event);
}

std::expected<XmlEvent, std::string> XmlReader::read_markup() {
  const std::string_view rest = bytes_.substr(pos_);
  // The longer openings must be tried before the bare "<!" further down, which rejects whatever
  // they did not take, and "</" before read_tag, which would find no name there.
  if (rest.starts_with("<!--")) return read_delimited(XmlEventKind::Comment, 4, "-->", "commentaire non fermé");
  if (rest.starts_with("<![CDATA[")) return read_delimited(XmlEventKind::CData, 9, "]]>", "section CDATA non fermée");
  if (rest.starts_with("<!DOCTYPE")) return read_doctype();
  if (rest.starts_with("<?")) {
    auto event = read_delimited(XmlEventKind::ProcessingInstruction, 2, "?>", "instruction de traitement non fermée");
    if (!event) return event;
    const std::string_view content = event->content();
    // The blank after "xml" matters: `<?xml-stylesheet ...?>` stays a processing instruction. The
    // size is tested first so that content[3] exists when it is read.
    if (content.starts_with("xml") && (content.size() == 3 || is_blank(content[3]))) {
      event->kind = XmlEventKind::Declaration;
    }
    return event;
  }
  if (rest.starts_with("<!")) return std::unexpected(at("balise « <! » inconnue", pos_));
  if (rest.starts_with("</")) return read_end_tag();
  return read_tag();
}

std::expected<XmlEvent, std::string> XmlReader::read_delimited(XmlEventKind kind, std::size_t open_length,
                                                               std::string_view close, const char* what) {
  const std::size_t start = pos_;
  // Searching past the opening keeps its own characters from closing it: in "<!-->" the two dashes
  // do not count as the start of "-->".
  const std::size_t end = bytes_.find(close, start + open_length);
  if (end == std::string_view::npos) return std::unexpected(at(what, start));
  XmlEvent event{kind, bytes_.substr(start + open_length, end - start - open_length), 0};
  pos_ = end + close.size();
  return event;
}

// The declaration ends at the first '>' outside quotes and outside its
// internal subset; the subset's own declarations end with '>' too.
std::expected<XmlEvent, std::string> XmlReader::read_doctype() {
  const std::size_t start = pos_;
  char quote = 0;
  bool in_subset = false;
  for (std::size_t i = start + 2; i < bytes_.size(); ++i) {
    const char c = bytes_[i];
    // Between quotes, brackets and '>' mean nothing, and only the same quote character closes: in
    // `<!DOCTYPE a [<!ENTITY b "]>">]>` the quoted "]>" ends neither the subset nor the
    // declaration.
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[') {
      in_subset = true;
    } else if (c == ']') {
      in_subset = false;
    } else if (c == '>' && !in_subset) {
      XmlEvent event{XmlEventKind::Doctype, bytes_.substr(start + 2, i - start - 2), 0};
      pos_ = i + 1;
      return event;
    }
  }
  return std::unexpected(at("déclaration de type de document non fermée", start));
}

std::expected<XmlEvent, std::string> XmlReader::read_end_tag() {
  const std::size_t start = pos_;
  const std::size_t end = bytes_.find('>', start + 2);
  if (end == std::string_view::npos) return std::unexpected(at("balise de fin non fermée", start));
  // Blanks are dropped after the name only: `</a >` closes a, while `</ a>` keeps its blank and
  // matches no open element.
  std::string_view name = bytes_.substr(start + 2, end - start - 2);
  while (!name.empty() && is_blank(name.back())) name.remove_suffix(1);
  if (name.empty()) return std::unexpected(at("balise de fin sans nom", start));
  if (name.size() > XmlEvent::kMaxNameLength) return std::unexpected(at("nom de balise démesuré", start));
  // Must come before open_.back(), which needs an element to look at.
  if (open_.empty()) {
    return std::unexpected(at("balise de fin « " + std::string(name) + " » sans élément ouvert", start));
  }
  // Qualified names are compared byte for byte, so prefix and case must both match the start tag.
  if (open_.back() != name) {
    return std::unexpected(at("balise de fin « " + std::string(name) + " » au lieu de « " +
                                  std::string(open_.back()) + " »",
                              start));
  }
  open_.pop_back();
  pos_ = end + 1;
  return XmlEvent{XmlEventKind::EndTag, name, static_cast<std::uint32_t>(name.size())};
}

// A tag ends at the first '>' outside quoted attribute values; the
// attributes themselves are parsed only when someone asks for one.
std::expected<XmlEvent, std::string> XmlReader::read_tag() {
  const std::size_t start = pos_;
  std::size_t name_end = start + 1;
  // Stopping at '/' lets `<a/>` be named a.
  while (name_end < bytes_.size() && !is_blank(bytes_[name_end]) && bytes_[name_end] != '>' &&
         bytes_[name_end] != '/') {
    ++name_end;
  }
  if (name_end == start + 1) return std::unexpected(at("balise sans nom", start));
  if (name_end - start - 1 > XmlEvent::kMaxNameLength) return std::unexpected(at("nom de balise démesuré", start));
  char quote = 0;
  for (std::size_t i = name_end; i < bytes_.size(); ++i) {
    const char c = bytes_[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      // The '/' counts only right before the '>': `<c r="1"/>` is empty, with content `c r="1"`
      // and name length 1, while in `<a b="/">` the byte before is the quote, so it is a start
      // tag.
      const bool empty = bytes_[i - 1] == '/';
      const std::size_t content_end = empty ? i - 1 : i;
      const std::string_view name = bytes_.substr(start + 1, name_end - start - 1);
      XmlEvent event{empty ? XmlEventKind::EmptyTag : XmlEventKind::StartTag,
                     bytes_.substr(start + 1, content_end - start - 1),
                     static_cast<std::uint32_t>(name.size())};
      // An empty tag has no end tag to come, so pushing it would make the next end tag fail.
      if (!empty) open_.push_back(name);
      pos_ = i + 1;
      return event;
    }
  }
  return std::unexpected(at("balise non fermée", start));
}

}  // namespace vq::office
