#include "export/sheet_renames.h"

#include <algorithm>
#include <limits>

#include "vq/text/unicode.h"

namespace vq::office {
namespace {

constexpr std::size_t kMaxSheetNameChars = 31;

std::vector<char32_t> code_points(std::string_view text) {
  std::vector<char32_t> out;
  for (std::size_t pos = 0; pos < text.size();) out.push_back(text::next_code_point(text, pos));
  return out;
}

// Whether `name` differs from the other sheets' names as read and from the
// names already given.
bool is_free(std::string_view name, std::uint32_t position, std::span<const SheetEntry> sheets,
             std::span<const std::string> taken) {
  for (std::uint32_t k = 0; k < sheets.size(); ++k) {
    if (k != position && same_sheet_name(name, sheets[k].name)) return false;
  }
  return std::ranges::none_of(taken, [&](const std::string& other) { return same_sheet_name(name, other); });
}

// The name with its replacements applied from the last range back; a range
// that overlaps one applied after it, or that does not fit the name, is
// passed over.
std::string replaced_name(std::string_view name, std::span<const RangeReplacement> ranges) {
  std::vector<char32_t> chars = code_points(name);
  std::vector<const RangeReplacement*> ordered;
  for (const RangeReplacement& range : ranges) ordered.push_back(&range);
  std::ranges::stable_sort(ordered, std::greater{}, &RangeReplacement::start);
  std::size_t limit = std::numeric_limits<std::size_t>::max();
  for (const RangeReplacement* range : ordered) {
    if (range->end > limit || range->end > chars.size() || range->start > range->end) continue;
    const std::vector<char32_t> replacement = code_points(range->text);
    const auto first = chars.begin() + static_cast<std::ptrdiff_t>(range->start);
    chars.erase(first, chars.begin() + static_cast<std::ptrdiff_t>(range->end));
    chars.insert(chars.begin() + static_cast<std::ptrdiff_t>(range->start), replacement.begin(), replacement.end());
    limit = range->start;
  }
  // A pseudonym's brackets would make the name one Excel refuses.
  std::string out;
  for (const char32_t c : chars) {
    if (c != '[' && c != ']') text::append_utf8(out, c);
  }
  return std::string(text::trim(out));
}

}  // namespace

bool is_valid_sheet_name(std::string_view name) {
  const std::size_t count = text::char_count(name);
  if (count == 0 || count > kMaxSheetNameChars) return false;
  if (name.find_first_of("/\\?*:[]") != std::string_view::npos) return false;
  return !name.starts_with('\'') && !name.ends_with('\'');
}

bool same_sheet_name(std::string_view a, std::string_view b) { return text::fold_case(a) == text::fold_case(b); }

std::string unique_sheet_name(std::uint32_t position, std::span<const SheetEntry> sheets,
                              std::span<const std::string> taken) {
  const std::string base = "Onglet " + std::to_string(std::uint64_t{position} + 1);
  for (std::string candidate = base; text::char_count(candidate) <= kMaxSheetNameChars; candidate += " bis") {
    if (is_free(candidate, position, sheets, taken)) return candidate;
  }
  // Every name differs from "Onglet n (k)" for some k: there are fewer names
  // than values of k.
  for (std::uint64_t k = 2;; ++k) {
    std::string candidate = base + " (" + std::to_string(k) + ")";
    if (is_free(candidate, position, sheets, taken)) return candidate;
  }
}

std::vector<SheetRename> plan_sheet_renames(const BlockReplacements& block_replacements, std::size_t segment_count,
                                            std::span<const SheetEntry> sheets, records::ExportMode mode) {
  // Sheet order, so that the names already given are always the same ones.
  std::vector<std::uint32_t> positions;
  for (const auto& [block, ranges] : block_replacements) {
    if (block >= segment_count && block - segment_count < sheets.size()) {
      positions.push_back(static_cast<std::uint32_t>(block - segment_count));
    }
  }
  std::ranges::sort(positions);
  std::vector<SheetRename> renames;
  std::vector<std::string> taken;
  for (const std::uint32_t position : positions) {
    const SheetEntry& sheet = sheets[position];
    std::string name;
    if (mode == records::ExportMode::pseudonymise) {
      name = replaced_name(sheet.name,
                           block_replacements.at(static_cast<std::uint32_t>(segment_count + position)));
      if (!is_valid_sheet_name(name) || !is_free(name, position, sheets, taken)) name.clear();
    }
    if (name.empty()) name = unique_sheet_name(position, sheets, taken);
    taken.push_back(name);
    renames.push_back({sheet.name, std::move(name)});
  }
  return renames;
}

}  // namespace vq::office
