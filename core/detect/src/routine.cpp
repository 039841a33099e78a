// The detection routine: the option passes, the built-in passes and the
// user's terms in their fixed order over one text.
#include <iterator>
#include <optional>
#include <string>

#include "routine_passes.h"
#include "rules.h"
#include "shared_search.h"
#include "word_search.h"
#include "vq/detect/detect.h"
#include "vq/detect/detection_options.h"
#include "vq/detect/propagation.h"
#include "vq/detect/reasons.h"
#include "vq/text/errors.h"
#include "vq/text/regex.h"
#include "vq/text/unicode.h"

namespace vq::detect {
namespace routine {

text::ByteSpan required_group(const text::RegexMatch& m, std::size_t group) {
  const std::optional<text::ByteSpan> span = m.group(group);
  if (!span) {
    text::fatal_error("motif de détection sans groupe " + std::to_string(group));
  }
  return *span;
}

void user_term_pass(std::vector<Finding>& findings, std::string_view text, std::span<const UserTerm> terms,
                    detail::WordSearch* shared) {
  // With several terms, one index of the text's words serves them all
  // instead of one reading of the whole text per term. A caller's index
  // serves even one term: the caller reads the text through it anyway.
  std::optional<detail::WordSearch> own_index;
  detail::WordSearch* index = shared;
  if (index == nullptr && terms.size() > 1) index = &own_index.emplace(text);
  for (const UserTerm& term : terms) {
    const std::vector<text::ByteSpan> occurrences =
        index ? index->occurrences(term.value) : propagate_names(text, term.value);
    for (const text::ByteSpan occurrence : occurrences) {
      findings.push_back(Finding{
          .value = std::string(occurrence.in(text)),
          .reason = std::string(kUserTermReason),
          .key = term.key,
          .start = occurrence.start,
          .end = occurrence.end,
          .checked = true,
          .category = term.category,
      });
    }
  }
}

}  // namespace routine

namespace {

// The passes that read no option, in the routine's order. Each only appends
// to the list and none reads what the others found, so they give the same
// findings whether the option passes ran before them or not.
void built_in_passes(std::vector<Finding>& findings, std::string_view text) {
  using namespace routine;
  const DetectionRegexes& r = DETECTION_REGEXES();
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
  small_class_passes(findings, text);
}

std::vector<Finding> run_routine(std::string_view text, const DetectionOptions& options,
                                 std::optional<std::vector<Finding>> built_in, detail::WordSearch* shared) {
  using namespace routine;
  // Every pass searches this text: it is read once for their patterns' form.
  const text::RegexSubjectScope scope(text);
  std::vector<Finding> findings;
  user_field_pass(findings, text, options.fields);
  profile_field_passes(findings, text, options.profiles, options.disabled_fields);
  if (built_in && findings.empty()) {
    findings = std::move(*built_in);
  } else if (built_in) {
    findings.insert(findings.end(), std::make_move_iterator(built_in->begin()),
                    std::make_move_iterator(built_in->end()));
  } else {
    built_in_passes(findings, text);
  }
  user_term_pass(findings, text, options.terms, shared);
  tick_dates(findings, options.profiles, options.doctype);
  mask_date_parts(findings, options.dates);
  return findings;
}

}  // namespace

std::vector<Finding> detect(std::string_view text, const TermList& options) {
  return run_routine(text, read_detection_options(options), std::nullopt, nullptr);
}

std::vector<Finding> detail::built_in_findings(std::string_view text) {
  const text::RegexSubjectScope scope(text);
  std::vector<Finding> findings;
  built_in_passes(findings, text);
  return findings;
}

std::vector<Finding> detail::detect(std::string_view text, const DetectionOptions& options, WordSearch& search,
                                    std::optional<std::vector<Finding>> built_in) {
  return run_routine(text, options, std::move(built_in), &search);
}

}  // namespace vq::detect
