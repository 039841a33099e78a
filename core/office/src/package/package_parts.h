// Which entries of an Office package are read for text, the order they are
// read in (which numbers the document's blocks) and the label each block
// carries. Entry names are looked up, and their folders and extensions
// compared, without regard to ASCII case, as Office itself does.
//
// Pure functions of their arguments; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "vq/office/office_document.h"

namespace vq::office {

// Whether two entry names are equal, ASCII letters compared without case.
[[nodiscard]] bool same_entry_name(std::string_view a, std::string_view b);
// Whether `text` starts or ends with `prefix` / `suffix`, compared the same way.
[[nodiscard]] bool starts_with_ci(std::string_view text, std::string_view prefix);
[[nodiscard]] bool ends_with_ci(std::string_view text, std::string_view suffix);

// The first entry, in archive order, whose name is `name` in any ASCII case.
// Every lookup of a part by its name goes through here.
[[nodiscard]] std::optional<std::size_t> find_entry(std::span<const PackageEntry> entries, std::string_view name);

// The kind's main part: "word/document.xml", "xl/workbook.xml" or
// "ppt/presentation.xml"; empty for text kinds.
[[nodiscard]] std::string_view main_part_name(std::uint8_t kind);

// The extension of the kind's package: "docx", "xlsx" or "pptx"; empty for
// text kinds.
[[nodiscard]] std::string_view package_extension(std::uint8_t kind);

// The XML entries outside the kind's folder that the main part's
// relationships point at, sorted by index. Office shows them like the parts
// inside the folder, so they are read for text too.
[[nodiscard]] std::vector<std::size_t> related_outside_parts(std::uint8_t kind, std::span<const PackageEntry> entries);

// The index of the next text part at or after `position`, in archive order.
// `related` is what related_outside_parts gave for these entries.
[[nodiscard]] std::optional<std::size_t> next_text_part(std::uint8_t kind, std::span<const PackageEntry> entries,
                                                        std::size_t position, std::span<const std::size_t> related);

// The ASCII digits of the file name read as one number; 0 without digits or
// above 4294967295.
[[nodiscard]] std::uint32_t part_number(std::string_view name);

// (class, number, name): class 0, 1, 2 or 5 by the kind's table.
[[nodiscard]] std::tuple<std::uint32_t, std::uint32_t, std::string> part_sort_key(std::uint8_t kind,
                                                                                  std::string_view name);

// Sorts text-part indices by the sort key of their entries; equal keys keep
// their order.
void sort_text_parts(std::uint8_t kind, std::span<const PackageEntry> entries, std::vector<std::size_t>& indices);

// The French label of every block read from the part.
[[nodiscard]] std::string part_label(std::uint8_t kind, std::string_view name);

}  // namespace vq::office
