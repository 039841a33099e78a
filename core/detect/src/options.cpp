/*
 * Reads the term list, in which a term is either plain text or a key and a value around a
 * separator. split_term makes that cut for both the settings, looked up by key through
 * option_value, and the search terms, which parse_term sorts into categories. Nothing is stored
 * between calls, so each lookup walks the list again.
 */
#include "vq/detect/options.h"

#include <array>

#include "vq/detect/catalogue.h"
#include "vq/text/unicode.h"

namespace vq::detect {
namespace {

// Key and value of a term that holds the separator.
std::optional<std::pair<std::string_view, std::string_view>> split_term(std::string_view term) {
  // The first separator cuts, so the value may itself hold more of them.
  const std::size_t sep = term.find(kTermSeparator);
  if (sep == std::string_view::npos) return std::nullopt;
  return std::pair{term.substr(0, sep), term.substr(sep + 1)};
}

// Order and repeats do not matter, and a letter not given turns its part off: "ja" sets day and
// year and clears month.
DateParts parse_date_letters(std::string_view letters) {
  return DateParts{
      .day = letters.find('j') != std::string_view::npos,
      .month = letters.find('m') != std::string_view::npos,
      .year = letters.find('a') != std::string_view::npos,
  };
}

}  // namespace

// The first term with this key wins. The key must match exactly, without trimming, and a key with
// an empty value yields an empty string rather than nullopt.
std::optional<std::string> option_value(const TermList& terms, std::string_view name) {
  for (const std::string& term : terms) {
    const auto kv = split_term(term);
    if (kv && kv->first == name) return std::string(text::trim(kv->second));
  }
  return std::nullopt;
}

bool is_setting_term(std::string_view term) {
  static constexpr std::array<std::string_view, 5> kSettings = {"dates", "champ", "profil",
                                                                "doctype", "champs_off"};
  const auto kv = split_term(term);
  if (!kv) return false;
  for (const std::string_view s : kSettings) {
    if (kv->first == s) return true;
  }
  return false;
}

std::pair<Category, std::string> parse_term(std::string_view term) {
  static constexpr std::array<Category, 9> kTermCategories = {
      Category::terme,       Category::personne, Category::societe,
      Category::lieu,        Category::adresse,  Category::identifiant,
      Category::date,        Category::telephone, Category::email};
  const auto kv = split_term(term);
  // A term without a separator is taken whole; with an unknown key, only the value is kept, under
  // Category::terme.
  if (!kv) return {Category::terme, std::string(text::trim(term))};
  Category category = Category::terme;
  for (const Category c : kTermCategories) {
    if (kv->first == category_key(c)) {
      category = c;
      break;
    }
  }
  return {category, std::string(text::trim(kv->second))};
}

// Null both when no doctype is given and when its id is not found, so callers cannot tell the two
// apart.
const DocType* doctype_option(const TermList& terms) {
  const std::optional<std::string> id = option_value(terms, "doctype");
  if (!id) return nullptr;
  const auto found = doctype_by_id(*id);
  return found ? found->type : nullptr;
}

DateOptions dates_option(const TermList& terms) {
  DateOptions result;
  const std::optional<std::string> value = option_value(terms, "dates");
  if (!value) return result;
  // A view into the string held by value, which therefore has to stay alive through the loop.
  std::string_view rest = *value;
  while (true) {
    const std::size_t semicolon = rest.find(';');
    const std::string_view item = rest.substr(0, semicolon);
    const std::size_t eq = item.find('=');
    // "N=ja;A=a" gives birth day and year, other year only. Items without "=" or with another name
    // are passed over, a name not given keeps its default, and a repeated one takes its last item.
    if (eq != std::string_view::npos) {
      const std::string_view name = text::trim(item.substr(0, eq));
      const DateParts parts = parse_date_letters(item.substr(eq + 1));
      if (name == "N") result.birth = parts;
      if (name == "A") result.other = parts;
    }
    if (semicolon == std::string_view::npos) break;
    rest.remove_prefix(semicolon + 1);
  }
  return result;
}

std::vector<std::string> split_disabled_fields(std::string_view value) {
  std::vector<std::string> codes;
  while (true) {
    const std::size_t comma = value.find(',');
    const std::string_view item = text::trim(value.substr(0, comma));
    // Blank items are dropped but duplicates stay: "a1, ,b2" gives "A1" and "B2".
    if (!item.empty()) codes.push_back(text::to_upper(item));
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return codes;
}

}  // namespace vq::detect
