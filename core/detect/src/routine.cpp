// The detection routine: the option list read once, then every pass in its
// fixed order over one text.
#include <cstdio>
#include <cstdlib>
#include <optional>

#include <fmt/core.h>

#include "routine_passes.h"
#include "shared_search.h"
#include "word_search.h"
#include "vq/detect/detect.h"
#include "vq/detect/propagation.h"
#include "vq/detect/rules.h"
#include "vq/text/unicode.h"

namespace vq::detect {
namespace routine {

text::ByteSpan required_group(const text::RegexMatch& m, std::size_t group) {
  const std::optional<text::ByteSpan> span = m.group(group);
  if (!span) {
    std::fprintf(stderr, "motif de détection sans groupe %zu\n", group);
    std::abort();
  }
  return *span;
}

void user_term_pass(std::vector<Finding>& findings, std::string_view text, const TermList& options,
                    detail::WordSearch* shared) {
  std::vector<std::string_view> terms;
  for (const std::string& term : options) {
    if (!is_setting_term(term)) terms.push_back(term);
  }
  // With several terms, one index of the text's words serves them all
  // instead of one reading of the whole text per term. A caller's index
  // serves even one term: the caller reads the text through it anyway.
  std::optional<detail::WordSearch> own_index;
  detail::WordSearch* index = shared;
  if (index == nullptr && terms.size() > 1) index = &own_index.emplace(text);
  for (const std::string_view term : terms) {
    const auto [category, value] = parse_term(term);
    // Keyed by the term as the user wrote it, so that every occurrence
    // shares one pseudonym whatever its spelling in the text.
    const std::string key = fmt::format("{}:{}", category_prefix(category), text::match_key(value));
    const std::vector<text::ByteSpan> occurrences = index ? index->occurrences(value) : propagate_names(text, value);
    for (const text::ByteSpan occurrence : occurrences) {
      findings.push_back(Finding{
          .value = std::string(occurrence.in(text)),
          .reason = "Ajouté par vous (toutes les occurrences)",
          .key = key,
          .start = occurrence.start,
          .end = occurrence.end,
          .checked = true,
          .category = category,
      });
    }
  }
}

}  // namespace routine

namespace {

constexpr std::string_view kProfileKey = "profil";

// Every profile a "profil" setting names, in order, repeats included.
std::vector<const Profile*> active_profiles(const TermList& options) {
  std::vector<const Profile*> out;
  for (const std::string& term : options) {
    const std::string_view t = term;
    const std::size_t sep = t.find(kTermSeparator);
    if (sep == std::string_view::npos || t.substr(0, sep) != kProfileKey) continue;
    if (const Profile* p = profile_by_id(text::trim(t.substr(sep + 1)))) out.push_back(p);
  }
  return out;
}

std::vector<std::string> disabled_codes(const TermList& options) {
  const std::optional<std::string> value = option_value(options, "champs_off");
  if (!value) return {};
  return split_disabled_fields(*value);
}

}  // namespace

namespace {

std::vector<Finding> run_routine(std::string_view text, const TermList& options, detail::WordSearch* shared) {
  using namespace routine;
  const DetectionRegexes& r = DETECTION_REGEXES();
  const std::vector<const Profile*> profiles = active_profiles(options);
  const std::vector<std::string> disabled = disabled_codes(options);

  std::vector<Finding> findings;
  user_field_pass(findings, text, options);
  profile_field_passes(findings, text, profiles, disabled);
  add_each(findings, text, r.email, Category::email, "Format d'adresse e-mail");
  add_each(findings, text, r.telephone, Category::telephone, "Format de numéro français");
  iban_pass(findings, text, r);
  social_security_pass(findings, text, r);
  card_pass(findings, text, r);
  siret_pass(findings, text, r);
  siren_pass(findings, text, r);
  street_address_pass(findings, text, r);
  add_each_group(findings, text, r.next_line_town, 1, Category::lieu,
                 "Code postal suivi d'une ville (ligne suivante)");
  portalis_pass(findings, text, r);
  add_each(findings, text, r.postal_code_town, Category::lieu, "Code postal suivi d'une ville");
  add_each_group(findings, text, r.birthplace, 1, Category::lieu, "Lieu de naissance");
  date_pass(findings, text, r);
  number_plate_pass(findings, text, r);
  identifier_label_pass(findings, text, r);
  reference_code_pass(findings, text, r);
  ipv4_pass(findings, text, r);
  ipv6_pass(findings, text, r);
  mac_address_pass(findings, text, r);
  add_each_group(findings, text, r.nationality, 1, Category::nationalite, "Nationalité");
  company_and_person_passes(findings, text, r);
  user_term_pass(findings, text, options, shared);
  tick_dates(findings, profiles, options);
  mask_date_parts(findings, options);
  return findings;
}

}  // namespace

std::vector<Finding> detect(std::string_view text, const TermList& options) {
  return run_routine(text, options, nullptr);
}

std::vector<Finding> detail::detect(std::string_view text, const TermList& options, WordSearch& search) {
  return run_routine(text, options, &search);
}

}  // namespace vq::detect
