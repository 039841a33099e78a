/*
 * Reads the user's term list into one DetectionOptions, in separate passes over the same list:
 * plain terms first, then the settings. The raw doctype and profile settings are kept beside the
 * resolved values, because resolve_doctype_and_profile needs them to recognise "auto" and then
 * replaces both choices.
 */
#include "vq/detect/detection_options.h"

#include <fmt/core.h>

#include "vq/text/unicode.h"

namespace vq::detect {

DetectionOptions read_detection_options(const TermList& terms) {
  DetectionOptions options;
  for (const std::string& term : terms) {
    if (is_setting_term(term)) continue;
    auto [category, value] = parse_term(term);
    // Keyed by the term as the user wrote it, so that every occurrence
    // shares one pseudonym whatever its spelling in the text.
    std::string key = fmt::format("{}:{}", category_prefix(category), text::match_key(value));
    // The key had to be built first, since value is moved from here.
    options.terms.push_back(UserTerm{category, std::move(value), std::move(key)});
  }
  options.fields = user_field_entries(terms);
  for (const std::string& term : terms) {
    const std::string_view t = term;
    const std::size_t sep = t.find(kTermSeparator);
    if (sep == std::string_view::npos || t.substr(0, sep) != "profil") continue;
    // An id that matches no profile, "auto" included unless a profile bears it, adds nothing.
    if (const Profile* p = profile_by_id(text::trim(t.substr(sep + 1)))) options.profiles.push_back(p);
  }
  options.doctype = doctype_option(terms);
  options.dates = dates_option(terms);
  if (const std::optional<std::string> value = option_value(terms, "champs_off")) {
    options.disabled_fields = split_disabled_fields(*value);
  }
  options.doctype_setting = option_value(terms, "doctype");
  options.profile_setting = option_value(terms, "profil");
  return options;
}

}  // namespace vq::detect
