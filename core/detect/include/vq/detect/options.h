// The option list of an analysis: the user's added terms and the analysis
// settings, each a key, U+001F and a value (a text without U+001F is a term of
// category "terme"), and the functions that read it.
//
// Pure functions: safe to call from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vq/detect/category.h"

namespace vq::detect {

struct DocType;

using TermList = std::vector<std::string>;

inline constexpr char kTermSeparator = '\x1f';

// The parts of a date to mask.
struct DateParts {
  bool day = true;
  bool month = true;
  bool year = true;

  bool operator==(const DateParts&) const = default;
};

struct DateOptions {
  DateParts birth;  // dates whose reason is exactly "Date de naissance"
  DateParts other;  // every other date found by the engine
};

// The trimmed value of the first term whose key is `name`.
[[nodiscard]] std::optional<std::string> option_value(const TermList& terms, std::string_view name);

// Whether the term is a setting ("dates", "champ", "profil", "doctype",
// "champs_off") rather than a text to find.
[[nodiscard]] bool is_setting_term(std::string_view term);

// The category and trimmed value of a user term. Only the keys of the
// categories a user may add (terme, personne, societe, lieu, adresse,
// identifiant, date, telephone, email) are read; any other key gives "terme".
[[nodiscard]] std::pair<Category, std::string> parse_term(std::string_view term);

// The document type named by the first "doctype" setting, or nullptr.
[[nodiscard]] const DocType* doctype_option(const TermList& terms);

[[nodiscard]] DateOptions dates_option(const TermList& terms);

// The field codes of a "champs_off" value: items split at ',', trimmed,
// upper-cased, empty ones skipped.
[[nodiscard]] std::vector<std::string> split_disabled_fields(std::string_view value);

}  // namespace vq::detect
