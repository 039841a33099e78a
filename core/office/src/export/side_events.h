// Reading and writing the XML entries that are not text parts, event by
// event, for the rules that scrub them. Pure functions; any thread.
#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vq/office/xml_part.h"

namespace vq::office {

// The events of the whole text, or nothing at a fault of the markup or a
// document type declaration. The events view `text`.
[[nodiscard]] std::optional<std::vector<XmlEvent>> read_side_events(std::string_view text);
// A temporary string would go before its events.
template <class Text>
  requires std::same_as<Text, std::string>
std::optional<std::vector<XmlEvent>> read_side_events(Text&& text) = delete;

// Whether the event is a start or empty-element tag.
[[nodiscard]] bool is_open_tag(const XmlEvent& event);

// The text of a Text or CData event, references resolved.
[[nodiscard]] std::string event_text(const XmlEvent& event);

// A namespace declaration: xmlns or xmlns:prefix.
[[nodiscard]] bool is_namespace_declaration(std::string_view qualified_name);

}  // namespace vq::office
