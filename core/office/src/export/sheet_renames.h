// The new names of the sheets whose names held treated data: the sheet-name
// blocks' replacements applied to the names in pseudonymisation, "Onglet n"
// in masking and wherever a candidate is a name Excel would refuse.
//
// Pure functions of their arguments; any thread. Positions count characters
// (Unicode scalar values) of the sheet's name.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vq/office/office_document.h"
#include "export/run_edits.h"
#include "vq/records/output.h"

namespace vq::office {

struct SheetRename {
  std::string old_name;  // as read
  std::string new_name;

  auto operator<=>(const SheetRename&) const = default;
};

// Whether Excel takes the name for a new sheet: one to 31 characters, none
// of / \ ? * : [ ], no apostrophe at either end.
[[nodiscard]] bool is_valid_sheet_name(std::string_view name);

// Whether two sheet names are one for Excel, which ignores case in every
// script.
[[nodiscard]] bool same_sheet_name(std::string_view a, std::string_view b);

// "Onglet {position + 1}", followed by " bis" as often as needed to differ
// from the other sheets' names and from `taken`; past 31 characters
// "Onglet {position + 1} ({k})" with the smallest k from 2 that differs.
[[nodiscard]] std::string unique_sheet_name(std::uint32_t position, std::span<const SheetEntry> sheets,
                                            std::span<const std::string> taken = {});

// One rename for every sheet whose name block (number `segment_count` plus
// the sheet's position) is a key of `block_replacements`, in sheet order;
// other keys are passed over. In pseudonymisation the new name is the name
// with its replacements applied (from the last range back; of two that
// overlap, the later one), without '[' and ']', trimmed, when that is a
// valid name that differs from every other sheet's name and from the new
// names given before it; otherwise, and always in masking, it is
// unique_sheet_name. A rename may leave a name as it was.
// Requires: sheet names and replacement texts are valid UTF-8.
[[nodiscard]] std::vector<SheetRename> plan_sheet_renames(const BlockReplacements& block_replacements,
                                                          std::size_t segment_count,
                                                          std::span<const SheetEntry> sheets, records::ExportMode mode);

}  // namespace vq::office
