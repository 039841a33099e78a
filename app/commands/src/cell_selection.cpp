// Whole cells of the current workbook or CSV file marked by hand, as a
// category or with a generalisation rule. Runs on the command thread under
// `documents`, which it holds while it reads a workbook again; a CSV file's
// lines are the kept analysis' blocks, so it is not read again.
//
// A cell chosen again replaces its earlier hand selection, but only once the
// sheet was found or the file read: an error leaves the document's
// selections as they were, as the page, which keeps its state on an error,
// still shows them.
#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>

#include "arguments.h"
#include "commands.h"
#include "documents.h"
#include "hand_selections.h"
#include "out_of_memory.h"
#include "vq/detect/parallel.h"
#include "vq/office/cell_generalisation.h"
#include "vq/office/cell_rewriting.h"
#include "vq/office/cell_values.h"
#include "vq/office/csv_fields.h"
#include "vq/office/office_document.h"
#include "vq/text/unicode.h"

namespace vq::commands {
namespace {

struct CellChoice {
  std::uint32_t sheet = 0;
  detect::Category category = detect::Category::manuel;  // the effective one
  std::optional<std::string> rule;
};

// A rule fixes the category of what it leaves of the cell.
detect::Category effective_category(detect::Category chosen, const std::optional<std::string>& rule) {
  if (!rule) return chosen;
  if (*rule == "annee" || *rule == "mois") return detect::Category::date;
  if (*rule == "departement") return detect::Category::lieu;
  if (*rule == "initiales") return detect::Category::personne;
  return detect::Category::manuel;
}

// The selection of one cell whose text is `trimmed`; nothing when the rule
// cannot generalise it.
std::optional<records::Detection> cell_selection(const CellChoice& choice, std::string_view reference,
                                                 std::string_view trimmed) {
  std::optional<std::string> general;
  std::string reason;
  if (choice.rule) {
    general = office::generalise_cell_value(trimmed, *choice.rule);
    if (!general) return std::nullopt;
    reason = "Cellule " + std::string(reference) + " généralisée : « " + *general + " »";
  } else {
    reason = "Cellule " + std::string(reference) + " choisie à la main";
  }
  records::Detection d = hand_selection(choice.category, std::string(trimmed), std::move(reason),
                                        office::cell_key(choice.category, trimmed));
  d.general = std::move(general);
  return d;
}

std::expected<std::vector<records::Detection>, std::string> workbook_selections(
    std::span<const std::byte> bytes, const CellChoice& choice, const std::vector<std::string>& references) {
  auto read = office::open_office_document(bytes, office::kExcelKind);
  if (!read) return std::unexpected(read.error());
  const office::Package* workbook = read->package();
  if (workbook == nullptr) return std::unexpected(std::string("Classeur Excel attendu."));
  if (choice.sheet >= workbook->sheets.size() || !workbook->sheets[choice.sheet].part) {
    return std::unexpected(std::string("Onglet introuvable"));
  }
  const std::uint32_t part = *workbook->sheets[choice.sheet].part;
  office::CellTextReader cells(workbook->entries, workbook->parts, workbook->segments);
  for (const std::string& reference : references) cells.expect(part, reference);
  std::vector<records::Detection> made;
  for (const std::string& reference : references) {
    const auto shown = cells.read(part, reference);
    if (!shown) continue;
    const std::string_view trimmed = text::trim(shown->text);
    if (trimmed.empty()) continue;
    auto d = cell_selection(choice, reference, trimmed);
    if (!d) continue;
    d->cell = std::to_string(choice.sheet) + "!" + reference;
    // The document's blocks are its text segments first, in order.
    d->block = shown->segment;
    d->char_end = records::CharIndex{text::char_count(shown->text)};
    made.push_back(std::move(*d));
  }
  return made;
}

std::expected<std::vector<records::Detection>, std::string> csv_selections(
    std::span<const records::Block> lines, const CellChoice& choice, const std::vector<std::string>& references) {
  const char32_t separator = office::detect_csv_separator(lines);
  std::vector<records::Detection> made;
  for (const std::string& reference : references) {
    const auto at = office::parse_cell_reference(reference);
    if (!at) continue;
    const auto [row, column] = *at;
    if (row > lines.size()) continue;
    const std::vector<char32_t> chars = office::line_characters(lines[row - 1].text);
    const auto fields = office::split_csv_line(std::span<const char32_t>(chars), separator);
    if (column > fields.size()) continue;
    std::size_t start = fields[column - 1].start;
    std::size_t end = fields[column - 1].end;
    while (start < end && text::is_white_space(chars[start])) ++start;
    while (end > start && text::is_white_space(chars[end - 1])) --end;
    if (start == end) continue;
    const std::string trimmed = office::string_from_chars(std::span(chars).subspan(start, end - start));
    auto d = cell_selection(choice, reference, trimmed);
    if (!d) continue;
    d->block = lines[row - 1].index;
    d->char_start = records::CharIndex{start};
    d->char_end = records::CharIndex{end};
    made.push_back(std::move(*d));
  }
  return made;
}

// The ranges of the new selections by their block (none: a key of its own),
// so that each older selection is compared with those of its own block only.
class RangesByBlock {
 public:
  explicit RangesByBlock(const std::vector<records::Detection>& added) {
    for (const records::Detection& d : added) ranges_[key(d)].emplace_back(d.char_start, d.char_end);
  }
  [[nodiscard]] bool overlaps(const records::Detection& older) const {
    const auto found = ranges_.find(key(older));
    if (found == ranges_.end()) return false;
    return std::ranges::any_of(found->second, [&](const auto& range) {
      return range.first < older.char_end && older.char_start < range.second;
    });
  }

 private:
  static std::uint64_t key(const records::Detection& d) { return d.block ? *d.block : UINT64_MAX; }
  std::unordered_map<std::uint64_t, std::vector<std::pair<records::CharIndex, records::CharIndex>>> ranges_;
};

}  // namespace

Answer selection_cellules(CommandContext& context, Arguments& arguments) {
  ArgumentReader args(context.command, arguments);
  auto sheet = args.u32("onglet");
  if (!sheet) return std::unexpected(sheet.error());
  auto references = args.texts("cellules");
  if (!references) return std::unexpected(references.error());
  auto category = args.category("categorie");
  if (!category) return std::unexpected(category.error());
  auto rule = args.optional_text("regle");
  if (!rule) return std::unexpected(rule.error());
  auto doc = args.optional_u32("doc");
  if (!doc) return std::unexpected(doc.error());
  auto scope = read_analysis_scope(args);
  if (!scope) return std::unexpected(scope.error());

  auto documents = context.state.documents.lock();
  auto document = named_or_current_document(*documents, *doc);
  if (!document) return std::unexpected(document.error());
  const auto* office = std::get_if<pipeline::SourceFormat::Office>(&(*document)->loaded.source_format.value);
  if (office == nullptr || (office->kind != office::kExcelKind && office->kind != office::kCsvKind)) {
    return std::unexpected(std::string("Choix de cellules réservé aux classeurs Excel et aux fichiers CSV."));
  }
  const CellChoice choice{*sheet, effective_category(*category, *rule), *rule};
  // By the document's kind rather than by its first bytes: a CSV file whose
  // first field begins with "PK" starts like a ZIP archive.
  auto made = or_out_of_memory([&] {
    return office->kind == office::kExcelKind ? workbook_selections((*document)->loaded.bytes, choice, *references)
                                              : csv_selections((*document)->analysis.blocks, choice, *references);
  });
  if (!made) return std::unexpected(made.error());
  // A workbook's cells were read again for a few of them: what the reading
  // let go is handed back rather than left beside what comes next (an
  // export, as large).
  if (office->kind == office::kExcelKind) detect::hand_back_freed_memory();

  std::unordered_set<std::string> chosen;
  for (const std::string& reference : *references) chosen.insert(std::to_string(*sheet) + "!" + reference);
  const RangesByBlock added_ranges(*made);
  auto added = add_manual_selections(**document, std::move(*made), *scope, [&](const records::Detection& d) {
    return d.cell ? chosen.contains(*d.cell) : added_ranges.overlaps(d);
  });
  { [[maybe_unused]] auto released = std::move(documents); }
  return write_analysis_and_ids(std::move(added));
}

}  // namespace vq::commands
