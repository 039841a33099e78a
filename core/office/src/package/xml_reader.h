// A small pull reader over the bytes of one XML part that hands out every
// event with its bytes as written, so that unchanged events can be written
// back exactly; the events view the reader's bytes. It expands nothing: text keeps its references, and a
// document type declaration is handed out as one event for the caller to
// judge. It checks only what keeps the event list well nested: an end tag
// must close the innermost open element, and the input may not end inside
// markup. Elements still open at the end, unknown entities and bytes that are
// not UTF-8 are accepted.
//
// One reader per part and thread; it borrows the bytes, which must outlive it.
#pragma once

#include <concepts>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vq/office/xml_part.h"

namespace vq::office {

class XmlReader {
 public:
  // A UTF-8 byte-order mark at the start is skipped.
  explicit XmlReader(std::string_view bytes);
  // A temporary string would go before the reader and its events.
  template <class Bytes>
    requires std::same_as<Bytes, std::string>
  explicit XmlReader(Bytes&& bytes) = delete;

  // The next event; nothing at the end of the input; a French description of
  // the fault (with its byte offset) when the markup cannot be read.
  [[nodiscard]] std::expected<std::optional<XmlEvent>, std::string> next();

 private:
  [[nodiscard]] std::expected<XmlEvent, std::string> read_markup();
  [[nodiscard]] std::expected<XmlEvent, std::string> read_delimited(XmlEventKind kind, std::size_t open_length,
                                                                    std::string_view close, const char* what);
  [[nodiscard]] std::expected<XmlEvent, std::string> read_doctype();
  [[nodiscard]] std::expected<XmlEvent, std::string> read_end_tag();
  [[nodiscard]] std::expected<XmlEvent, std::string> read_tag();

  std::string_view bytes_;
  std::size_t pos_ = 0;
  std::vector<std::string_view> open_;  // qualified names of the open elements
};

}  // namespace vq::office
