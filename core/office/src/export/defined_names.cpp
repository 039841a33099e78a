/*
 * Plans new names for the defined names of a workbook and the bookmarks of a document in which the
 * terms pattern finds something, then rewrites formulas and field instructions by those plans.
 * Both planners share one routine and differ only in the part, element, prefix and kept start they
 * give it. The rewriters copy their input from left to right, word by word, and look words up
 * through the same comparison the planning uses. A plan must therefore be complete before the
 * first reference is rewritten.
 */
#include "export/defined_names.h"

#include <algorithm>

#include "export/table_renames.h"

namespace vq::office {
namespace {

constexpr std::string_view kWorkbookPart = "xl/workbook.xml";
constexpr std::string_view kBuiltInPrefix = "_xlnm.";

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only A to Z are folded: bytes beyond ASCII must match exactly, so two names that differ in the
// case of an accented letter are two names here.
bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::ranges::equal(a, b, {}, lower, lower);
}

// Letters, digits, '_', '.', '\' and '?' make a name, and every byte of a
// character beyond ASCII.
bool is_name_byte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.' || c == '\\' || c == '?';
}


// The names `attribute` of the `element` tags of `part_name`, renamed with
// `prefix` and a number where the pattern finds a treated value in them.
std::vector<NameRename> plan_renames(const Package& package, const TermsPattern& terms, std::string_view part_name,
                                     std::string_view element, std::string_view prefix, std::string_view kept) {
  std::vector<NameRename> renames;
  if (!terms.pattern) return renames;
  const auto part = std::ranges::find(package.parts, part_name, &XmlPart::name);
  if (part == package.parts.end()) return renames;
  std::vector<std::string> names;
  for (const XmlEvent& event : part->events) {
    if (event.kind != XmlEventKind::StartTag && event.kind != XmlEventKind::EmptyTag) continue;
    if (event.local_name() != element) continue;
    if (auto name = get_attribute(event, "name")) names.push_back(std::move(*name));
  }
  std::size_t next = 1;
  const auto unused = [&](const std::string& candidate) {
    return std::ranges::none_of(names, [&](const std::string& name) { return same_name(name, candidate); });
  };
  for (const std::string& name : names) {
    // A name met again, even in another letter case, already has its rename. A second entry for it
    // would never be used, since renamed_name returns the first match.
    if (name.starts_with(kept) || renamed_name(name, renames) != nullptr) continue;
    if (terms.pattern->find_words(name).empty()) continue;
    std::string candidate;
    do {
      // The number runs on across the renames, so none is given twice, and one that an existing
      // name holds in any letter case is passed over. With NOM_1 already in the workbook, the
      // first rename is Nom_2.
      candidate = std::string(prefix) + std::to_string(next++);
    } while (!unused(candidate));
    renames.push_back({name, std::move(candidate)});
  }
  return renames;
}

}  // namespace

std::vector<NameRename> plan_name_renames(const Package& package, const TermsPattern& terms) {
  return plan_renames(package, terms, kWorkbookPart, "definedName", "Nom_", kBuiltInPrefix);
}

std::vector<NameRename> plan_bookmark_renames(const Package& package, const TermsPattern& terms) {
  return plan_renames(package, terms, "word/document.xml", "bookmarkStart", "Signet_", "_");
}

const std::string* renamed_name(std::string_view name, std::span<const NameRename> renames) {
  for (const NameRename& rename : renames) {
    if (same_name(rename.old_name, name)) return &rename.new_name;
  }
  return nullptr;
}

std::string rename_names_in_formula(std::string_view formula, std::span<const NameRename> renames,
                                    std::span<const TableRename> tables, std::span<const NameRename> own_columns) {
  std::string out;
  out.reserve(formula.size());
  std::size_t i = 0;
  while (i < formula.size()) {
    const char c = formula[i];
    if (c == '"' || c == '\'') {
      // A literal or a quoted sheet name, its doubled quotes inside it.
      std::size_t close = i + 1;
      while (close < formula.size()) {
        // A doubled quote stands for one quote inside the text and does not end it: in "a""b" the
        // scan steps over the middle pair and stops at the last quote.
        if (formula[close] == c && close + 1 < formula.size() && formula[close + 1] == c) {
          close += 2;
        } else if (formula[close] == c) {
          break;
        } else {
          ++close;
        }
      }
      // Without a closing quote, close has reached the formula's size; the limit keeps end inside
      // the formula, and the rest is copied unchanged.
      const std::size_t end = std::min(close + 1, formula.size());
      out.append(formula.substr(i, end - i));
      i = end;
      continue;
    }
    if (c == '[' && !own_columns.empty()) {
      std::size_t end = i;
      // The call must move end past what it has written, or the loop would stay at this bracket
      // for good.
      out += rename_structured_reference(formula, i, own_columns, end);
      i = end;
      continue;
    }
    if (!is_name_byte(c)) {
      out += c;
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < formula.size() && is_name_byte(formula[end])) ++end;
    // Function names, cell addresses and numbers come out as words too, and are copied as they are
    // when no rename bears the same name.
    const std::string_view word = formula.substr(i, end - i);
    // At the end of the formula the zero byte matches none of the tests below, so a last word can
    // still be renamed.
    const char after = end < formula.size() ? formula[end] : '\0';
    const bool preceded_by_bracket = i > 0 && formula[i - 1] == '[';
    const auto table = after == '[' && !preceded_by_bracket
                           ? std::ranges::find_if(tables, [&](const TableRename& t) { return same_name(t.table, word); })
                           : tables.end();
    if (table != tables.end()) {
      // A renamed table and its structured reference.
      out += table->new_name;
      std::size_t past = end;
      out += rename_structured_reference(formula, end, table->columns, past);
      i = past;
      continue;
    }
    // The next character tells a defined name from a function, a sheet or a table. With Total
    // renamed Nom_1, Total+Total(A1) becomes Nom_1+Total(A1).
    const std::string* renamed =
        after == '(' || after == '!' || after == '[' || preceded_by_bracket ? nullptr : renamed_name(word, renames);
    out += renamed != nullptr ? std::string_view(*renamed) : word;
    i = end;
  }
  return out;
}

// Cuts the instruction only at spaces, tabs and double quotes and copies these as they are, so
// spacing and quoting survive. Switches are words like the others and simply find no rename: with
// Total renamed Signet_1, REF Total \h becomes REF Signet_1 \h.
std::string rename_bookmarks_in_field(std::string_view instruction, std::span<const NameRename> renames) {
  std::string out;
  out.reserve(instruction.size());
  std::size_t i = 0;
  while (i < instruction.size()) {
    const char c = instruction[i];
    if (c == ' ' || c == '\t' || c == '"') {
      out += c;
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < instruction.size() && instruction[end] != ' ' && instruction[end] != '\t' &&
           instruction[end] != '"') {
      ++end;
    }
    const std::string_view word = instruction.substr(i, end - i);
    const std::string* renamed = renamed_name(word, renames);
    out += renamed != nullptr ? std::string_view(*renamed) : word;
    i = end;
  }
  return out;
}

}  // namespace vq::office
