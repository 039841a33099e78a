// The attributes of a tag as written, for readers that need more than the
// first match of one name (get_attribute). Pure functions; any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vq::office {

struct RawAttribute {
  std::string_view name;   // qualified name
  std::string_view value;  // between its quotes, references unresolved
};

// A qualified name (of a tag or an attribute) after its last ':'.
[[nodiscard]] std::string_view local_of(std::string_view qualified);

// The next attribute of a tag's content from byte `pos` on, moving `pos`
// past it; nothing at the end or at a value whose quote is never closed.
// Words without "=" and a quoted value are skipped. Start `pos` at the
// event's `name_length`.
[[nodiscard]] std::optional<RawAttribute> next_attribute(std::string_view content, std::size_t& pos);

// The text with the five predefined entities and character references
// resolved; nothing when it is not UTF-8 or holds a reference that cannot
// be resolved.
[[nodiscard]] std::optional<std::string> resolve_references(std::string_view raw);

}  // namespace vq::office
