#include "vq/office/office_restore.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "workbook/cell_typing.h"
#include "export/side_events.h"
#include "restore/text_restore.h"
#include "vq/office/cell_values.h"
#include "vq/office/office_document.h"
#include "package/package_writing.h"
#include "export/part_rewriting.h"
#include "export/side_parts.h"
#include "export/sheet_renames.h"
#include "vq/text/errors.h"
#include "vq/text/regex.h"
#include "vq/text/unicode.h"

namespace vq::office {
namespace {

constexpr std::string_view kWorksheetFolder = "xl/worksheets/";

text::Regex built_in(std::string_view pattern) {
  auto compiled = text::Regex::compile(pattern);
  if (!compiled) text::fatal_error("motif de restauration des classeurs : " + compiled.error());
  return std::move(*compiled);
}

// A cell whose whole text is one bracketed pseudonym.
const text::Regex& whole_cell_pattern() {
  static const text::Regex pattern = built_in(R"(^\[[A-Z][A-Z0-9_]*_\d+\]$)");
  return pattern;
}

// A pseudonym written without brackets, as sheet names hold them: Excel
// refuses '[' and ']' there.
const text::Regex& bare_pseudonym_pattern() {
  static const text::Regex pattern = built_in(R"(\b([A-Z][A-Z0-9]*(?:_[A-Z0-9]+)*_\d+)\b)");
  return pattern;
}

// The running totals, with the unknown pseudonyms already listed.
class Totals {
 public:
  void merge(table::RestoreOutcome& outcome) {
    file.replaced += outcome.replaced;
    for (std::string& text : outcome.unknown) {
      if (listed_.insert(text).second) file.unknown.push_back(std::move(text));
    }
    outcome.unknown.clear();
  }

  RestoredFile file;

 private:
  std::unordered_set<std::string> listed_;
};

struct CellFacts {
  std::uint64_t style = 0;
  bool has_formula = false;
};
using CellsByReference = std::unordered_map<std::string, CellFacts, TextHash, std::equal_to<>>;

// Cells of a workbook whose whole text was one pseudonym get the number or
// date type their restored value reads as. A formula cell keeps its formula
// and the type it computes.
std::expected<void, std::string> type_whole_cells(const Package& package, const table::Restorer& restorer,
                                                  std::vector<PartEdits>& edits) {
  const DateStyles date_styles = read_number_formats(package.entries);
  std::unordered_map<std::uint32_t, CellsByReference> cells_by_part;
  for (const TextSegment& segment : package.segments) {
    if (!segment.cell || segment.part >= package.parts.size()) continue;
    const XmlPart& part = package.parts[segment.part];
    if (!part.name.starts_with(kWorksheetFolder)) continue;
    const std::string joined = segment.text();
    const std::string_view trimmed = text::trim(joined);
    if (!whole_cell_pattern().is_match(trimmed)) continue;
    auto outcome = restorer.restore(trimmed);
    if (!outcome) return std::unexpected(outcome.error());
    if (outcome->replaced == 0) continue;

    auto [found, added] = cells_by_part.try_emplace(segment.part);
    if (added) {
      for (const CellElement& cell : parse_sheet_cells(part.events)) {
        found->second.insert_or_assign(cell.reference, CellFacts{cell.style, cell.has_formula});
      }
    }
    const auto facts = found->second.find(*segment.cell);
    const CellFacts cell = facts == found->second.end() ? CellFacts{} : facts->second;
    if (cell.has_formula) continue;
    const bool is_date = cell.style < date_styles.flags.size() && date_styles.flags[cell.style];
    if (const auto value = typed_cell_value_in(text::trim(outcome->text), is_date, date_styles.date1904)) {
      edits[segment.part].cell_replacements.insert_or_assign(*segment.cell,
                                                             CellReplacement{CellReplacement::Kind::Value, *value});
    }
  }
  return {};
}

// The sheets whose names hold pseudonyms, with their names before the
// export. A name Excel would refuse, or one another sheet has, is not given
// back: the workbook would not open.
std::expected<std::vector<SheetRename>, std::string> restored_sheet_names(const Package& package,
                                                                          const table::Restorer& restorer,
                                                                          Totals& totals) {
  std::vector<SheetRename> renames;
  std::vector<std::string> names;
  for (const SheetEntry& sheet : package.sheets) names.push_back(sheet.name);
  for (std::size_t k = 0; k < package.sheets.size(); ++k) {
    const std::string& name = package.sheets[k].name;
    std::string bracketed;
    std::size_t copied = 0;
    for (const text::ByteSpan match : bare_pseudonym_pattern().find_all(name)) {
      bracketed.append(name, copied, match.start - copied);
      bracketed += '[';
      bracketed += match.in(name);
      bracketed += ']';
      copied = match.end;
    }
    if (copied == 0) continue;
    bracketed.append(name, copied);
    auto outcome = restorer.restore(bracketed);
    if (!outcome) return std::unexpected(outcome.error());
    if (outcome->replaced == 0 || outcome->text == bracketed) continue;
    if (!is_valid_sheet_name(outcome->text)) continue;
    const bool taken = std::ranges::any_of(names, [&](const std::string& other) {
      return &other != &names[k] && same_sheet_name(other, outcome->text);
    });
    if (taken) continue;
    names[k] = outcome->text;
    totals.file.replaced += outcome->replaced;
    renames.push_back({name, std::move(outcome->text)});
  }
  return renames;
}

// Character positions of byte offsets met in ascending order.
class CharCounter {
 public:
  explicit CharCounter(std::string_view text) : text_(text) {}
  std::size_t at(std::size_t byte) {
    while (pos_ < byte && pos_ < text_.size()) {
      (void)text::next_code_point(text_, pos_);
      ++chars_;
    }
    return chars_;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t chars_ = 0;
};

// Every run of the zone restored alone; where a pseudonym lies across runs,
// each value goes into the run of its pseudonym's first character and the
// other runs keep their own characters (a field code, a deleted text, a
// hyperlink's run stay what they are).
std::expected<void, std::string> restore_zone(const TextSegment& segment, const table::Restorer& restorer,
                                              RunEdits& run_edits, Totals& totals) {
  const std::string zone = segment.text();
  auto zone_outcome = restorer.restore(zone);
  if (!zone_outcome) return std::unexpected(zone_outcome.error());
  if (zone_outcome->replaced == 0 && zone_outcome->unknown.empty()) return {};
  std::size_t run_sum = 0;
  std::optional<std::uint32_t> last_event;
  for (const TextPiece& piece : segment.pieces) {
    if (piece.kind != TextPiece::Kind::Run) continue;
    auto outcome = restorer.restore(piece.text);
    if (!outcome) return std::unexpected(outcome.error());
    // A print header's codes and texts are runs of one event.
    if (piece.event == last_event) {
      run_edits[piece.event] += outcome->text;
    } else {
      run_edits.insert_or_assign(piece.event, outcome->text);
    }
    last_event = piece.event;
    run_sum += outcome->replaced;
    totals.merge(*outcome);
  }
  if (zone_outcome->replaced <= run_sum) return {};
  totals.file.replaced += zone_outcome->replaced - run_sum;
  std::vector<RangeReplacement> replacements;
  CharCounter counter(zone);
  for (const table::PseudonymMatch& match : restorer.find(zone)) {
    if (match.value == nullptr) continue;
    const std::size_t start = counter.at(match.start);
    replacements.push_back({start, counter.at(match.end), *match.value});
  }
  distribute_range_edits(segment.pieces, replacements, run_edits);
  return {};
}

// Runs whose text comes back unchanged are written as they were read.
void drop_unchanged_runs(const TextSegment& segment, RunEdits& run_edits) {
  std::unordered_map<std::uint32_t, std::string> read;
  for (const TextPiece& piece : segment.pieces) {
    if (piece.kind == TextPiece::Kind::Run) read[piece.event] += piece.text;
  }
  for (const auto& [event, text] : read) {
    const auto edit = run_edits.find(event);
    if (edit != run_edits.end() && edit->second == text) run_edits.erase(edit);
  }
}

// Each pseudonym of the table and the value it gives back, as a pattern:
// outside the zones the export wrote the pseudonyms as they stand in the
// table, and the restore takes them back through the same places.
TermsPattern pseudonym_pattern(std::span<const table::Correspondence> correspondences) {
  std::vector<ReplacementPair> pairs;
  for (const table::Correspondence& entry : correspondences) {
    if (entry.values.empty()) continue;
    pairs.push_back({entry.pseudonym, table::longest_by_chars(entry.values)});
  }
  return build_terms_regex(pairs);
}

std::expected<RestoredFile, std::string> restore_package(const Package& package, std::uint8_t kind,
                                                         const table::Restorer& restorer,
                                                         std::span<const table::Correspondence> correspondences) {
  Totals totals;
  std::vector<PartEdits> edits(package.parts.size());
  for (PartEdits& part : edits) part.road = RewriteRoad::restore;
  std::vector<SheetRename> renames;
  if (kind == kExcelKind) {
    if (auto typed = type_whole_cells(package, restorer, edits); !typed) return std::unexpected(typed.error());
    auto names = restored_sheet_names(package, restorer, totals);
    if (!names) return std::unexpected(names.error());
    renames = std::move(*names);
  }
  for (const TextSegment& segment : package.segments) {
    if (segment.part >= edits.size()) continue;
    RunEdits& run_edits = edits[segment.part].run_edits;
    if (auto zone = restore_zone(segment, restorer, run_edits, totals); !zone) return std::unexpected(zone.error());
    drop_unchanged_runs(segment, run_edits);
  }

  // The places an export writes outside the zones, read back through the
  // same rules: texts and attributes of the parts, formula literals, chart
  // and pivot caches, then the side entries.
  const TermsPattern pseudonyms = pseudonym_pattern(correspondences);
  NewEntries new_entries;
  std::unordered_set<std::string_view> text_parts;
  for (std::size_t i = 0; i < package.parts.size(); ++i) {
    text_parts.insert(package.parts[i].name);
    if (edits[i].run_edits.empty() && edits[i].cell_replacements.empty() && renames.empty() && !pseudonyms.pattern) {
      continue;
    }
    new_entries.insert_or_assign(package.parts[i].name,
                                 rewrite_xml_part(package.parts[i], edits[i], renames, pseudonyms));
  }
  const PropertyParts properties = find_property_parts(package.entries);
  const SideEdits side{properties, pseudonyms, pseudonyms, renames};
  for (const PackageEntry& entry : package.entries) {
    if (text_parts.contains(entry.name)) continue;
    if (auto restored = restore_side_entry(entry, side)) new_entries.insert_or_assign(entry.name, std::move(*restored));
  }
  auto written = write_package(package.entries, new_entries);
  if (!written) return std::unexpected(written.error());
  totals.file.bytes = std::move(*written);
  return std::move(totals.file);
}

}  // namespace

void merge_restore_outcome(RestoredFile& totals, table::RestoreOutcome& outcome) {
  totals.replaced += outcome.replaced;
  for (std::string& text : outcome.unknown) {
    if (std::ranges::find(totals.unknown, text) == totals.unknown.end()) totals.unknown.push_back(std::move(text));
  }
  outcome.unknown.clear();
}

std::expected<RestoredFile, std::string> restore_office_document(
    std::span<const std::byte> bytes, std::uint8_t kind, std::span<const table::Correspondence> correspondences) {
  auto document = open_office_document(bytes, kind);
  if (!document) return std::unexpected(document.error());
  auto restorer = table::Restorer::build(correspondences);
  if (!restorer) return std::unexpected(restorer.error());
  if (const TextLines* text = document->text_lines()) {
    const std::string_view source(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return restore_text_lines(source, *text, document_blocks(*document), kind == kCsvKind, *restorer);
  }
  return restore_package(*document->package(), kind, *restorer, correspondences);
}

}  // namespace vq::office
