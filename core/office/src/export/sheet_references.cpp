// Sheet references are rewritten in one left-to-right pass over the text:
// each reference is read whole (quoted, unquoted or 3-D) and written once,
// so that a rename list holding Feuil1 -> Feuil2 and Feuil2 -> Onglet 3 sends
// Feuil1!A1 to 'Feuil2'!A1, never on to the third sheet.
#include "export/sheet_references.h"

#include "vq/text/unicode.h"
#include "package/xml_attributes.h"

namespace vq::office {
namespace {

bool is_name_char(char32_t c) { return text::is_alphanumeric(c) || c == '_' || c == '.'; }

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

const std::string* new_name_of(std::string_view name, std::span<const SheetRename> renames) {
  for (const SheetRename& rename : renames) {
    if (rename.old_name == name) return &rename.new_name;
  }
  return nullptr;
}

std::string quoted_reference(std::string_view sheets) {
  std::string out = "'";
  for (const char c : sheets) {
    if (c == '\'') out += '\'';
    out += c;
  }
  out += "'!";
  return out;
}

// Excel refuses these characters in sheet names, so a text holding one (a
// path such as C:\dossier\[classeur.xlsx]Feuil1) is no end of a 3-D
// reference.
bool may_name_sheet(std::string_view name) {
  return !name.empty() && name.find_first_of("/\\?*[]:") == std::string_view::npos;
}

// The quoted reference that replaces the sheet part of a reference ("Dupont"
// or the two ends "Dupont:Martin"); nothing when no name in it is renamed.
std::optional<std::string> renamed_reference(std::string_view sheets, std::span<const SheetRename> renames) {
  if (const std::string* renamed = new_name_of(sheets, renames)) return quoted_reference(*renamed);
  const std::size_t colon = sheets.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view first = sheets.substr(0, colon);
  const std::string_view last = sheets.substr(colon + 1);
  if (!may_name_sheet(first) || !may_name_sheet(last)) return std::nullopt;
  const std::string* new_first = new_name_of(first, renames);
  const std::string* new_last = new_name_of(last, renames);
  if (new_first == nullptr && new_last == nullptr) return std::nullopt;
  const std::string both = std::string(new_first != nullptr ? *new_first : first) + ":" +
                           std::string(new_last != nullptr ? *new_last : last);
  return quoted_reference(both);
}

// A quoted reference starting at the apostrophe at `start`: its sheet part
// with doubled apostrophes made single, and the position after its '!'.
struct QuotedReference {
  std::string sheets;
  std::size_t end = 0;
};

// Two names of 31 characters of four bytes, every one an apostrophe written
// twice, and the colon between them: a longer quoted part names no sheet of
// the workbook. The bound keeps a text of many apostrophes linear.
constexpr std::size_t kMaxQuotedBytes = 2 * 31 * 4 * 2 + 1;

std::optional<QuotedReference> read_quoted_reference(std::string_view text, std::size_t start) {
  QuotedReference reference;
  std::size_t i = start + 1;
  while (true) {
    const std::size_t quote = text.find('\'', i);
    if (quote == std::string_view::npos || quote - start > kMaxQuotedBytes) return std::nullopt;
    reference.sheets.append(text.substr(i, quote - i));
    if (quote + 1 < text.size() && text[quote + 1] == '\'') {
      reference.sheets += '\'';
      i = quote + 2;
      continue;
    }
    if (quote + 1 >= text.size() || text[quote + 1] != '!') return std::nullopt;
    reference.end = quote + 2;
    return reference;
  }
}

// The end of the run of name characters that starts at `start`.
std::size_t name_end(std::string_view text, std::size_t start) {
  std::size_t pos = start;
  while (pos < text.size()) {
    std::size_t next = pos;
    if (!is_name_char(text::next_code_point(text, next))) break;
    pos = next;
  }
  return pos;
}

// Whether an unquoted first name of a would-be 3-D reference is rather a
// cell or a row: Excel quotes sheet names that start with a digit or read as
// a cell address, so "A1:Feuil2!B2" is a range from A1.
bool looks_like_address(std::string_view token) {
  if (token.empty() || is_ascii_digit(token.front())) return true;
  std::size_t letters = 0;
  std::uint32_t column = 0;
  while (letters < token.size() && is_ascii_letter(token[letters]) && letters < 3) {
    const char c = token[letters];
    column = column * 26 + static_cast<std::uint32_t>((c >= 'a' ? c - 'a' : c - 'A') + 1);
    ++letters;
  }
  if (letters == 0 || letters == token.size() || column > 16384) return false;
  for (std::size_t i = letters; i < token.size(); ++i) {
    if (!is_ascii_digit(token[i])) return false;
  }
  return true;
}

// What follows a reference's '!' (a cell, a range's first cell, a name) is no
// sheet name; it is copied as it stands.
std::size_t copy_address(std::string_view text, std::size_t start, std::string& out) {
  std::size_t pos = start;
  while (pos < text.size()) {
    std::size_t next = pos;
    const char32_t c = text::next_code_point(text, next);
    if (!is_name_char(c) && c != '$') break;
    pos = next;
  }
  out.append(text.substr(start, pos - start));
  return pos;
}

bool starts_unquoted_name(std::string_view text, std::size_t i) {
  if (i == 0) return true;
  std::size_t before = i;
  const char32_t previous = text::previous_code_point(text, before);
  return !is_name_char(previous) && previous != '\'';
}

}  // namespace

std::string rewrite_sheet_references(std::string_view text, std::span<const SheetRename> renames) {
  if (renames.empty() || text.find('!') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size() + 16);
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\'') {
      if (const auto reference = read_quoted_reference(text, i)) {
        if (const auto renamed = renamed_reference(reference->sheets, renames)) {
          out += *renamed;
        } else {
          out.append(text.substr(i, reference->end - i));
        }
        i = copy_address(text, reference->end, out);
        continue;
      }
      out += '\'';
      ++i;
      continue;
    }
    std::size_t next = i;
    const char32_t c = text::next_code_point(text, next);
    if (!is_name_char(c) || !starts_unquoted_name(text, i)) {
      out.append(text.substr(i, next - i));
      i = next;
      continue;
    }
    const std::size_t first_end = name_end(text, i);
    std::optional<std::size_t> reference_end;
    if (first_end < text.size() && text[first_end] == '!') {
      reference_end = first_end + 1;
    } else if (first_end < text.size() && text[first_end] == ':' &&
               !looks_like_address(text.substr(i, first_end - i))) {
      const std::size_t last_end = name_end(text, first_end + 1);
      if (last_end > first_end + 1 && last_end < text.size() && text[last_end] == '!') reference_end = last_end + 1;
    }
    if (!reference_end) {
      out.append(text.substr(i, first_end - i));
      i = first_end;
      continue;
    }
    const std::string_view sheets = text.substr(i, *reference_end - 1 - i);
    if (const auto renamed = renamed_reference(sheets, renames)) {
      out += *renamed;
    } else {
      out.append(text.substr(i, *reference_end - i));
    }
    i = copy_address(text, *reference_end, out);
  }
  return out;
}

std::optional<std::string> rename_attribute_value(std::string_view element, std::string_view attribute,
                                                  std::string_view value, std::span<const SheetRename> renames) {
  if (renames.empty()) return std::nullopt;
  const std::string_view local = local_of(attribute);
  const auto exact = [&]() -> std::optional<std::string> {
    if (const std::string* renamed = new_name_of(value, renames)) return *renamed;
    return std::nullopt;
  };
  const auto references = [&]() -> std::optional<std::string> {
    std::string rewritten = rewrite_sheet_references(value, renames);
    if (rewritten == value) return std::nullopt;
    return rewritten;
  };
  if (element == "sheet") {
    if (local == "name" || local == "sheet") return exact();
    if (local == "location") return references();
    return std::nullopt;
  }
  if (element == "worksheetSource" && local == "ref") return references();
  if (local == "sheet") return exact();
  if (local == "location") return references();
  return std::nullopt;
}

std::optional<std::string> rewrite_formula_text(std::string_view formula, std::span<const SheetRename> renames,
                                                const TermsPattern& terms) {
  std::string rewritten = renames.empty() ? std::string(formula) : rewrite_sheet_references(formula, renames);
  if (terms.pattern) {
    std::string out;
    std::size_t copied = 0;
    while (true) {
      const std::size_t open = rewritten.find('"', copied);
      if (open == std::string::npos) break;
      std::size_t close = rewritten.find('"', open + 1);
      while (close != std::string::npos && close + 1 < rewritten.size() && rewritten[close + 1] == '"') {
        close = rewritten.find('"', close + 2);
      }
      if (close == std::string::npos) break;
      out.append(rewritten, copied, open + 1 - copied);
      const std::string_view content = std::string_view(rewritten).substr(open + 1, close - open - 1);
      if (auto substituted = substitute_terms(terms, content)) {
        out += *substituted;
      } else {
        out += content;
      }
      out += '"';
      copied = close + 1;
    }
    out.append(rewritten, copied);
    rewritten = std::move(out);
  }
  if (rewritten == formula) return std::nullopt;
  std::string escaped;
  escaped.reserve(rewritten.size());
  for (const char c : rewritten) {
    if (c == '&') {
      escaped += "&amp;";
    } else if (c == '<') {
      escaped += "&lt;";
    } else if (c == '>') {
      escaped += "&gt;";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

}  // namespace vq::office
