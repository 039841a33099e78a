/*
 * Chooses neutral names for workbook tables and columns that hold a treated value, and rewrites
 * the structured references of formulas to match. Planning first reads all the table parts and
 * gathers the names already in use, and only then picks new ones, so a choice for one table cannot
 * clash with a table read later. Table parts, their worksheets and the caller's edits are tied
 * together by position in the package's parts. The formula rewriting shares no state with the
 * planning: it works from the column pairs it is handed, which must be those of the table named
 * before the bracket, since column labels start again at 1 in each table.
 */
#include "export/table_renames.h"

#include <algorithm>
#include <optional>

#include "export/defined_names.h"
#include "export/part_relationships.h"
#include "package/package_parts.h"
#include "vq/office/cell_values.h"

namespace vq::office {
namespace {

constexpr std::string_view kTablesFolder = "xl/tables/";

// The worksheet part each table part belongs to, read from the sheets'
// relationships: table part -> worksheet part, both positions in `parts`.
std::vector<std::pair<std::uint32_t, std::uint32_t>> table_sheets(const Package& package) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> owners;
  for (const SheetEntry& sheet : package.sheets) {
    if (!sheet.part) continue;
    for (const PartRelationship& relationship : part_relationships(package.entries, package.parts[*sheet.part].name)) {
      // Matching the end of the type accepts the relationship whatever namespace precedes it, and
      // leaves out types such as "/pivotTable".
      if (!relationship.type.ends_with("/table")) continue;
      for (std::uint32_t p = 0; p < package.parts.size(); ++p) {
        if (same_entry_name(package.parts[p].name, relationship.target)) owners.emplace_back(p, *sheet.part);
      }
    }
  }
  return owners;
}

// Folds ASCII letters only; other bytes must be identical. That is enough to keep a generated name
// such as "Tableau_1" from meeting "TABLEAU_1", which Excel takes for the same name.
bool same_name_ci(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::ranges::equal(a, b, [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// The column number (A = 0) and row of a cell reference ("$B$3" too).
std::optional<std::pair<std::uint32_t, std::uint32_t>> cell_position(std::string_view reference) {
  // Letters are digits from 1 to 26 in base 26, so "AB" gives 1 * 26 + 2 = 28, returned as column
  // 27. The limits are Excel's 16384 columns and 1048576 rows; testing them at each character also
  // keeps a long input from overflowing.
  std::uint64_t column = 0;
  std::uint64_t row = 0;
  std::size_t i = 0;
  if (i < reference.size() && reference[i] == '$') ++i;
  const std::size_t letters = i;
  for (; i < reference.size() && ((reference[i] >= 'A' && reference[i] <= 'Z') || (reference[i] >= 'a' && reference[i] <= 'z')); ++i) {
    column = column * 26 + static_cast<std::uint64_t>((reference[i] | 0x20) - 'a' + 1);
    if (column > 16384) return std::nullopt;
  }
  if (i == letters) return std::nullopt;
  if (i < reference.size() && reference[i] == '$') ++i;
  const std::size_t digits = i;
  for (; i < reference.size() && reference[i] >= '0' && reference[i] <= '9'; ++i) {
    row = row * 10 + static_cast<std::uint64_t>(reference[i] - '0');
    if (row > 1048576) return std::nullopt;
  }
  // The whole text must be one cell: "B", "3", "B0" and "B3:D10" all give nothing, so a caller
  // cuts a range at its colon first.
  if (i == digits || i != reference.size() || row == 0) return std::nullopt;
  return std::pair{static_cast<std::uint32_t>(column - 1), static_cast<std::uint32_t>(row)};
}

// The inverse of cell_position, without "$". The "n - 1" steps are needed because no letter stands
// for zero: column 27 starts at n = 28, gives "B", then n = 1 gives "A", hence "AB".
std::string cell_address(std::uint32_t column, std::uint32_t row) {
  std::string letters;
  for (std::uint32_t n = column + 1; n > 0; n = (n - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  return letters + std::to_string(row);
}

struct TableRead {
  std::uint32_t part = 0;
  std::string name;
  std::string display_name;
  std::string ref;
  bool header_row = true;
  std::vector<std::string> columns;
};

// The first table element gives the names and range, and column names are collected in document
// order, so an index in `columns` is also the column's offset from the left edge of `ref`. A part
// without a table element gives nothing.
std::optional<TableRead> read_table(const XmlPart& part, std::uint32_t position) {
  TableRead table;
  table.part = position;
  bool seen = false;
  for (const XmlEvent& event : part.events) {
    if (event.kind != XmlEventKind::StartTag && event.kind != XmlEventKind::EmptyTag) continue;
    const std::string_view local = event.local_name();
    if (local == "table" && !seen) {
      seen = true;
      table.name = get_attribute(event, "name").value_or("");
      table.display_name = get_attribute(event, "displayName").value_or(table.name);
      table.ref = get_attribute(event, "ref").value_or("");
      // An absent count means one header row, the format's default.
      table.header_row = get_attribute(event, "headerRowCount").value_or("1") != "0";
    } else if (local == "tableColumn" && seen) {
      table.columns.push_back(get_attribute(event, "name").value_or(""));
    }
  }
  if (!seen) return std::nullopt;
  return table;
}

bool holds_value(const TermsPattern& terms, std::string_view name) {
  return terms.pattern && !terms.pattern->find_words(name).empty();
}

}  // namespace

TablePlan plan_table_renames(const Package& package, const TermsPattern& terms, std::span<const NameRename> taken,
                             std::vector<PartEdits>& edits) {
  TablePlan plan;
  if (!terms.pattern) return plan;
  std::vector<TableRead> tables;
  for (std::uint32_t p = 0; p < package.parts.size(); ++p) {
    if (!starts_with_ci(package.parts[p].name, kTablesFolder)) continue;
    if (auto table = read_table(package.parts[p], p)) tables.push_back(std::move(*table));
  }
  if (tables.empty()) return plan;

  // Every name a table's new name must not be: tables and defined names
  // share one namespace in a workbook.
  std::vector<std::string> used;
  for (const TableRead& table : tables) {
    used.push_back(table.name);
    used.push_back(table.display_name);
  }
  if (const auto workbook = std::ranges::find(package.parts, std::string_view("xl/workbook.xml"), &XmlPart::name);
      workbook != package.parts.end()) {
    for (const XmlEvent& event : workbook->events) {
      if ((event.kind == XmlEventKind::StartTag || event.kind == XmlEventKind::EmptyTag) &&
          event.local_name() == "definedName") {
        if (auto name = get_attribute(event, "name")) used.push_back(std::move(*name));
      }
    }
  }
  for (const NameRename& rename : taken) used.push_back(rename.new_name);
  // Compares without case, as Excel does for both table and column names.
  const auto unused = [](const std::vector<std::string>& names, const std::string& candidate) {
    return std::ranges::none_of(names, [&](const std::string& name) { return same_name_ci(name, candidate); });
  };

  const auto owners = table_sheets(package);
  std::size_t next_table = 1;
  for (const TableRead& table : tables) {
    // Starts as a rename to the same name; the table enters the plan at the end only if its name
    // or a column has changed.
    TableRename renamed{table.display_name, table.display_name, table.part, {}};
    // A treated value in either name replaces both, so the two never point to different new names.
    if (holds_value(terms, table.name) || holds_value(terms, table.display_name)) {
      std::string candidate;
      do {
        candidate = "Tableau_" + std::to_string(next_table++);
      } while (!unused(used, candidate));
      // Later tables must avoid this name too.
      used.push_back(candidate);
      plan.names.push_back({table.name, candidate});
      if (!same_name_ci(table.display_name, table.name)) plan.names.push_back({table.display_name, candidate});
      renamed.new_name = std::move(candidate);
    }

    const auto owner = std::ranges::find(owners, table.part, &std::pair<std::uint32_t, std::uint32_t>::first);
    const auto first = cell_position(table.ref.substr(0, table.ref.find(':')));
    // A header cell that cannot be found would keep the old text beside a
    // new column name: such a table keeps its columns' names.
    const bool header_found = owner != owners.end() && first;
    // Starts from all the current column names, including those about to be replaced. With
    // "Dupont", "Colonne_1" and "Martin", where the first and last are treated, the new labels are
    // "Colonne_2" and "Colonne_3".
    std::vector<std::string> names = table.columns;
    std::size_t next_column = 1;
    // A table without a header row needs no cell edit, so its columns can be renamed even when no
    // worksheet or position was found.
    for (std::size_t c = 0; c < table.columns.size() && (header_found || !table.header_row); ++c) {
      if (!holds_value(terms, table.columns[c])) continue;
      std::string label;
      do {
        label = "Colonne_" + std::to_string(next_column++);
      } while (!unused(names, label));
      names.push_back(label);
      // Past the loop's condition, a header row implies that `owner` and `first` are both valid,
      // so they can be dereferenced here. For "B3:D10", the column at index 2 has its header in
      // "D3".
      if (table.header_row) {
        const std::string address = cell_address(first->first + static_cast<std::uint32_t>(c), first->second);
        // Overwrites an edit already entered for this cell, because the header must show exactly
        // the column's label.
        edits[owner->second].cell_replacements.insert_or_assign(address,
                                                                CellReplacement{CellReplacement::Kind::Text, label});
      }
      renamed.columns.push_back({table.columns[c], std::move(label)});
    }
    if (!renamed.columns.empty() || renamed.new_name != table.display_name) plan.tables.push_back(std::move(renamed));
  }
  return plan;
}

namespace {

// The name an item of a structured reference holds, "'" escapes read.
std::string unescaped(std::string_view item) {
  std::string out;
  for (std::size_t i = 0; i < item.size(); ++i) {
    if (item[i] == '\'' && i + 1 < item.size()) ++i;
    out += item[i];
  }
  return out;
}

// One item between brackets ("Dupont", "@Dupont", "#Données").
std::string rename_item(std::string_view item, std::span<const NameRename> columns) {
  const bool this_row = item.starts_with('@');
  const std::string_view name = this_row ? item.substr(1) : item;
  // Items starting with "#" are keywords such as the headers or totals, not column names, and a
  // bare "@" names no column.
  if (name.empty() || name.starts_with('#')) return std::string(item);
  const std::string* renamed = renamed_name(unescaped(name), columns);
  if (renamed == nullptr) return std::string(item);
  // The new name is written without escapes, which labels of the form "Colonne_1" do not need.
  return (this_row ? "@" : "") + *renamed;
}

}  // namespace

std::string rename_structured_reference(std::string_view formula, std::size_t open,
                                        std::span<const NameRename> columns, std::size_t& end) {
  // The closing bracket of the outer group; "'" escapes the next character.
  std::size_t depth = 0;
  // Keeps this value when no closing bracket is found; the rest of the formula is then returned
  // unchanged.
  std::size_t close = formula.size();
  for (std::size_t i = open; i < formula.size(); ++i) {
    if (formula[i] == '\'') {
      ++i;
    } else if (formula[i] == '[') {
      ++depth;
    } else if (formula[i] == ']' && --depth == 0) {
      close = i;
      break;
    }
  }
  end = std::min(close + 1, formula.size());
  if (close == formula.size()) return std::string(formula.substr(open));
  // In "Clients[Dupont]+1" with `open` at 7, `close` is 14, `end` becomes 15 and this is "Dupont".
  const std::string_view inner = formula.substr(open + 1, close - open - 1);
  std::string out = "[";
  // With no bracket inside, the content is a single item, as in "[Dupont]" or "[@Dupont]".
  if (inner.find('[') == std::string_view::npos) {
    out += rename_item(inner, columns);
  } else {
    // "[#Cette ligne],[Dupont]", "@[Dupont]", "[Dupont]:[Martin]": each
    // inner group is one item.
    for (std::size_t i = 0; i < inner.size();) {
      // Separators, spaces and a leading "@" between the groups are copied as they stand.
      if (inner[i] != '[') {
        out += inner[i++];
        continue;
      }
      std::size_t j = i + 1;
      while (j < inner.size() && inner[j] != ']') j += inner[j] == '\'' ? std::size_t{2} : std::size_t{1};
      // Skipping an escaped pair can step one past the end.
      j = std::min(j, inner.size());
      out += '[';
      out += rename_item(inner.substr(i + 1, j - i - 1), columns);
      if (j < inner.size()) out += ']';
      i = j + 1;
    }
  }
  out += ']';
  return out;
}

}  // namespace vq::office
