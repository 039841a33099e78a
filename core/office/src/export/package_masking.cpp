#include "vq/office/package_masking.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "package/byte_copies.h"
#include "workbook/decimal_numbers.h"
#include "export/defined_names.h"
#include "export/embedded_previews.h"
#include "export/item_classification.h"
#include "export/text_masking.h"
#include "vq/office/cell_rewriting.h"
#include "vq/office/office_document.h"
#include "package/package_writing.h"
#include "export/part_rewriting.h"
#include "export/side_parts.h"
#include "export/sheet_renames.h"
#include "export/table_renames.h"
#include "vq/text/unicode.h"

namespace vq::office {
namespace {

// Shared-string segment -> the replacement of a cell that showed it.
using SharedCells = std::unordered_map<std::uint32_t, std::string>;

// Enters the cell items into the edits of their worksheet parts, appending
// the text each cell showed to `pairs`.
SharedCells add_cell_edits(const Package& package, std::span<const CellItem> cells, std::vector<PartEdits>& edits,
                           std::vector<ReplacementPair>& pairs) {
  SharedCells shared;
  if (cells.empty()) return shared;
  // The worksheet part and the address an item names, if any.
  const auto place_of = [&package](const CellItem& item) -> std::optional<std::pair<std::uint32_t, std::string>> {
    const std::size_t bang = item.reference.find('!');
    if (bang == std::string::npos) return std::nullopt;
    const auto position = read_unsigned(std::string_view(item.reference).substr(0, bang));
    if (!position || *position >= package.sheets.size()) return std::nullopt;
    const auto part = package.sheets[*position].part;
    if (!part) return std::nullopt;
    return std::pair{*part, item.reference.substr(bang + 1)};
  };
  CellTextReader reader(package.entries, package.parts, package.segments);
  for (const CellItem& item : cells) {
    if (const auto place = place_of(item)) reader.expect(place->first, place->second);
  }
  for (const CellItem& item : cells) {
    const auto place = place_of(item);
    if (!place) continue;
    const auto& [part, address] = *place;
    if (const auto shown = reader.read(part, address)) {
      const std::string_view value = text::trim(shown->text);
      if (!value.empty()) pairs.push_back({std::string(value), item.replacement});
      if (shown->segment && package.segments[*shown->segment].shared_index) {
        shared.insert_or_assign(*shown->segment, item.replacement);
      }
    }
    edits[part].cell_replacements.insert_or_assign(address, CellReplacement{CellReplacement::Kind::Text,
                                                                            item.replacement});
  }
  return shared;
}

// A cell replaced whole no longer refers to its shared string, but the
// string stays in the shared-string table, where no rule would reach it.
// Unless a cell left as it is still shows it, its text is replaced there.
void replace_unshown_shared_strings(const Package& package, const SharedCells& shared,
                                    std::vector<PartEdits>& edits) {
  if (shared.empty()) return;
  std::unordered_set<std::uint64_t> shown;
  for (const SheetEntry& sheet : package.sheets) {
    if (!sheet.part) continue;
    const CellReplacements& replaced = edits[*sheet.part].cell_replacements;
    for_each_sheet_cell(package.parts[*sheet.part].events, [&](const CellElement& cell) {
      if (cell.cell_type != "s" || replaced.contains(cell.reference)) return;
      if (const auto item = read_unsigned(text::trim(cell.value))) shown.insert(*item);
    });
  }
  for (const auto& [index, replacement] : shared) {
    const TextSegment& segment = package.segments[index];
    if (shown.contains(*segment.shared_index)) continue;
    const RangeReplacement whole{0, text::char_count(segment.text()), replacement};
    distribute_range_edits(segment.pieces, std::span(&whole, 1), edits[segment.part].run_edits);
  }
}

// A field code (REF, PAGEREF, HYPERLINK \l) naming a renamed bookmark
// names its new name, whatever a finding in the code made of it: the code
// is not shown, the link must hold.
void rename_field_codes(const Package& package, std::span<const NameRename> renames, std::vector<PartEdits>& edits) {
  if (renames.empty()) return;
  for (std::size_t p = 0; p < package.parts.size(); ++p) {
    const std::vector<XmlEvent>& events = package.parts[p].events;
    for (std::size_t i = 0; i + 1 < events.size(); ++i) {
      const XmlEvent& tag = events[i];
      if (tag.kind != XmlEventKind::StartTag || tag.local_name() != "instrText") continue;
      const XmlEvent& text = events[i + 1];
      if (text.kind != XmlEventKind::Text) continue;
      const std::string instruction = unescape_text(text);
      std::string renamed = rename_bookmarks_in_field(instruction, renames);
      if (renamed != instruction) {
        edits[p].run_edits.insert_or_assign(static_cast<std::uint32_t>(i + 1), std::move(renamed));
      }
    }
  }
}

// The pairs by the characters of their values, most first, in their order
// where the counts are equal; each value counted once, and the pairs moved
// in place rather than into a second list.
void sort_longest_first(std::vector<ReplacementPair>& pairs) {
  std::vector<std::pair<std::size_t, std::size_t>> order;  // (characters, position)
  order.reserve(pairs.size());
  for (std::size_t i = 0; i < pairs.size(); ++i) order.emplace_back(text::char_count(pairs[i].value), i);
  std::ranges::stable_sort(order, std::greater{}, [](const auto& entry) { return entry.first; });
  // Position k takes the pair at order[k].second: each cycle of that
  // permutation is walked once.
  std::vector<bool> placed(pairs.size(), false);
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    if (placed[k]) continue;
    ReplacementPair held = std::move(pairs[k]);
    for (std::size_t at = k;;) {
      placed[at] = true;
      const std::size_t from = order[at].second;
      if (from == k) {
        pairs[at] = std::move(held);
        break;
      }
      pairs[at] = std::move(pairs[from]);
      at = from;
    }
  }
}

// The user's terms as pairs of their own, after `pairs` (sorted longest
// first), so that a value treated as such keeps its replacement: a term
// takes the replacement of the first, thus longest, value that holds it as
// whole words, else the mask.
void add_term_pairs(std::span<const std::string> terms, std::vector<ReplacementPair>& pairs) {
  std::unordered_map<std::string, std::string_view> values;  // folded term -> the term
  std::vector<std::string> folded;
  for (const std::string& term : terms) {
    const std::string_view value = text::trim(term);
    if (text::char_count(value) < 2) continue;
    std::string key = text::fold_case(value);
    if (values.emplace(key, value).second) folded.push_back(std::move(key));
  }
  if (folded.empty()) return;
  const std::vector<std::string_view> folded_views(folded.begin(), folded.end());
  const TermsMatcher matcher = TermsMatcher::build(folded_views);
  std::unordered_map<std::string, std::string> replacements;
  for (const ReplacementPair& pair : pairs) {
    for (const TermMatch& match : matcher.find_words(pair.value)) {
      replacements.emplace(text::fold_case(std::string_view(pair.value).substr(match.start, match.end - match.start)),
                           pair.replacement);
    }
  }
  for (const std::string& key : folded) {
    const auto found = replacements.find(key);
    pairs.push_back({std::string(values.at(key)), found != replacements.end() ? found->second : std::string(kMaskText)});
  }
  sort_longest_first(pairs);
}

// `owned_segments`, when given, are the package's own segments, which the
// caller gives up: they go once the edits hold what was read of them,
// before the patterns are built and the parts rewritten.
std::expected<records::RedactionOutput, std::string> mask_package(const Package& package, ClassifiedItems classified,
                                                         records::ExportMode mode, std::span<const std::string> user_terms,
                                                         std::vector<TextSegment>* owned_segments) {
  records::RedactionOutput output;
  output.report.zones = classified.zones;
  std::vector<PartEdits> edits(package.parts.size());
  // A segment's ranges go as soon as its edits hold them, so that the edits
  // do not grow beside all the ranges; the sheet names' stay, for their
  // renames.
  for (auto at = classified.blocks.begin(); at != classified.blocks.end();) {
    if (at->first >= package.segments.size()) {
      ++at;
      continue;
    }
    const TextSegment& segment = package.segments[at->first];
    add_segment_edits(segment, at->second, edits[segment.part]);
    at = classified.blocks.erase(at);
  }

  std::vector<SheetRename> renames =
      plan_sheet_renames(classified.blocks, package.segments.size(), package.sheets, mode);
  std::ranges::sort(renames);
  renames.erase(std::ranges::unique(renames).begin(), renames.end());

  // The ranges and the cells live on in the edits: their lists go before
  // the patterns are built.
  classified.blocks = BlockReplacements();
  std::vector<ReplacementPair>& pairs = classified.pairs;
  const SharedCells shared = add_cell_edits(package, classified.cells, edits, pairs);
  classified.cells = std::vector<CellItem>();
  replace_unshown_shared_strings(package, shared, edits);
  if (owned_segments != nullptr) *owned_segments = std::vector<TextSegment>();

  // Longest value first, so that a value is tried before a shorter one it
  // holds.
  sort_longest_first(pairs);
  add_term_pairs(user_terms, pairs);
  const TermsPattern terms = build_terms_regex(pairs);
  // The longer values searched with the same automaton.
  constexpr std::size_t kTargetChars = 4;
  const TermsPattern targets = longer_values(terms, kTargetChars);
  // The patterns keep what they need of the pairs.
  classified.pairs = std::vector<ReplacementPair>();

  // Names of the workbook, or bookmarks of the document, that hold a
  // treated value, renamed everywhere.
  std::vector<NameRename> name_renames = plan_name_renames(package, terms);
  if (name_renames.empty()) {
    name_renames = plan_bookmark_renames(package, terms);
    rename_field_codes(package, name_renames, edits);
  }
  // Tables, and their columns with the header cells that show them; after
  // the cell items, so that a header cell shows its column's new name.
  const TablePlan tables = plan_table_renames(package, terms, name_renames, edits);
  name_renames.insert(name_renames.end(), tables.names.begin(), tables.names.end());
  for (PartEdits& part_edits : edits) {
    part_edits.name_renames = name_renames;
    part_edits.table_renames = tables.tables;
  }
  for (const TableRename& table : tables.tables) edits[table.part].own_columns = table.columns;

  NewEntries new_entries;
  std::unordered_set<std::string_view> text_parts;
  std::unordered_map<std::string_view, std::size_t> source_sizes;
  for (const PackageEntry& entry : package.entries) source_sizes.try_emplace(entry.name, entry.data.size());
  for (std::size_t i = 0; i < package.parts.size(); ++i) {
    const XmlPart& part = package.parts[i];
    // Deflated as it is written: the new part is held compressed only.
    const auto source_size = source_sizes.find(part.name);
    EntryDeflater deflater(part.name, source_size != source_sizes.end() ? source_size->second : 0);
    rewrite_xml_part_in_pieces(part, edits[i], renames, terms,
                               [&deflater](std::string piece) { deflater.add(std::move(piece)); });
    auto deflated = deflater.finish();
    if (!deflated) return std::unexpected(deflated.error());
    new_entries.insert_or_assign(part.name, std::move(*deflated));
    output.report.text_objects_rewritten += edits[i].run_edits.size();
    text_parts.insert(part.name);
  }

  const PropertyParts properties = find_property_parts(package.entries);
  const std::vector<std::string> previews = embedded_package_previews(package);
  const SideEdits side{properties, terms, targets, renames, previews};
  for (const PackageEntry& entry : package.entries) {
    if (text_parts.contains(entry.name)) continue;
    if (auto scrubbed = scrub_side_entry(entry, side)) new_entries.insert_or_assign(entry.name, std::move(*scrubbed));
  }

  auto written = write_package(package.entries, new_entries);
  if (!written) return std::unexpected(written.error());
  output.bytes = std::move(*written);
  return output;
}

// `owned_items`, when given, holds `items` and is emptied once they are
// sorted by place.
std::expected<records::RedactionOutput, std::string> mask_document(
    std::span<const std::byte> bytes, const OfficeDocument& document, std::uint8_t kind,
    std::span<const records::ReplacementItem> items, records::ExportMode mode, std::span<const std::string> terms,
    std::vector<TextSegment>* owned_segments, std::vector<records::ReplacementItem>* owned_items) {
  const auto let_items_go = [owned_items] {
    if (owned_items != nullptr) std::vector<records::ReplacementItem>().swap(*owned_items);
  };
  if (const TextLines* text = document.text_lines()) {
    const ClassifiedItems classified = classify_line_items(items, mode);
    let_items_go();
    const std::string_view source(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    records::RedactionOutput output;
    output.report.zones = classified.zones;
    output.bytes = bytes_of(mask_text_lines(source, *text, classified.blocks, kind == kCsvKind));
    return output;
  }
  // A package's blocks are its segments and sheet names: only those the
  // items name have their text built.
  ClassifiedItems classified =
      classify_items(items, [&document](std::uint32_t block) { return document_block_text(document, block); }, mode);
  let_items_go();
  return mask_package(*document.package(), std::move(classified), mode, terms, owned_segments);
}

}  // namespace

std::string char_substring(std::string_view text, std::size_t start, std::size_t count) {
  // Only the position each read moves on matters here, not the character.
  std::size_t pos = 0;
  for (std::size_t skipped = 0; skipped < start && pos < text.size(); ++skipped) (void)text::next_code_point(text, pos);
  const std::size_t first = pos;
  for (std::size_t taken = 0; taken < count && pos < text.size(); ++taken) (void)text::next_code_point(text, pos);
  return std::string(text.substr(first, pos - first));
}

std::expected<records::RedactionOutput, std::string> mask_office_package(
    std::span<const std::byte> bytes, std::uint8_t kind, std::vector<records::ReplacementItem> items,
    records::ExportMode mode, std::span<const std::string> terms) {
  auto document = open_office_document(bytes, kind);
  if (!document) return std::unexpected(document.error());
  return mask_read_office_document(bytes, std::move(*document), kind, std::move(items), mode, terms);
}

std::expected<records::RedactionOutput, std::string> mask_read_office_document(
    std::span<const std::byte> bytes, const OfficeDocument& document, std::uint8_t kind,
    std::span<const records::ReplacementItem> items, records::ExportMode mode, std::span<const std::string> terms) {
  return mask_document(bytes, document, kind, items, mode, terms, nullptr, nullptr);
}

std::expected<records::RedactionOutput, std::string> mask_read_office_document(
    std::span<const std::byte> bytes, OfficeDocument&& document, std::uint8_t kind,
    std::vector<records::ReplacementItem> items, records::ExportMode mode, std::span<const std::string> terms) {
  Package* package = std::get_if<Package>(&document.form);
  return mask_document(bytes, document, kind, items, mode, terms, package ? &package->segments : nullptr, &items);
}

}  // namespace vq::office
