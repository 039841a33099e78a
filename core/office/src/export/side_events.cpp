/*
 * Collects a markup text's events in one pass, all or nothing, and answers small questions about
 * single events for the code that walks them.
 */
#include "export/side_events.h"

#include "vq/text/unicode.h"
#include "package/xml_reader.h"

namespace vq::office {

std::optional<std::vector<XmlEvent>> read_side_events(std::string_view text) {
  std::vector<XmlEvent> events;
  XmlReader reader(text);
  while (true) {
    auto next = reader.next();
    if (!next) return std::nullopt;
    // Two layers: an empty outer result is a fault, an empty inner one the end of the text.
    if (!*next) return events;
    if ((*next)->kind == XmlEventKind::Doctype) return std::nullopt;
    events.push_back(std::move(**next));
  }
}

bool is_open_tag(const XmlEvent& event) {
  return event.kind == XmlEventKind::StartTag || event.kind == XmlEventKind::EmptyTag;
}

std::string event_text(const XmlEvent& event) {
  // CDATA is literal, so it skips the resolving of references.
  return event.kind == XmlEventKind::CData ? text::lossy_utf8(event.content()) : unescape_text(event);
}

bool is_namespace_declaration(std::string_view qualified_name) {
  return qualified_name == "xmlns" || qualified_name.starts_with("xmlns:");
}

}  // namespace vq::office
