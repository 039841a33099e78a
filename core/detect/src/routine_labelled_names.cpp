// The labelled-name pass: a person announced on a form by a label and a colon
// ('Patient : Émilie REY', 'Nom et prénom : Valérie Fernandez', 'Nom :
// DURAND'), cut to the name by the person-name rules.
#include <algorithm>
#include <array>

#include <fmt/core.h>

#include "routine_passes.h"
#include "rules.h"
#include "vq/text/unicode.h"

namespace vq::detect::routine {
namespace {

// Folded civilities: after a label they are the civility rule's to read
// ('Bailleur : Madame Claire DURAND' gives 'Claire DURAND'), or the label's
// finding would swallow the civility and key the person apart.
constexpr std::array<std::string_view, 11> kCivilities = {
    "monsieur", "madame", "mademoiselle", "mme", "mlle", "maitre", "me", "docteur", "dr", "professeur", "pr",
};

// The first word of a name run: up to its first blank.
std::string_view first_word(std::string_view run) { return run.substr(0, run.find(' ')); }

// Whether the run opens on a word that is no person's name: a civility, or a
// word such as a legal form or a function ('Bénéficiaire : SARL DUPONT' is a
// company, which the legal-form rule finds).
bool opens_on_non_name(std::string_view run) {
  const std::string folded = text::fold_text(first_word(run));
  return std::find(kCivilities.begin(), kCivilities.end(), folded) != kCivilities.end() ||
         std::find(FOLDED_NON_NAMES.begin(), FOLDED_NON_NAMES.end(), folded) != FOLDED_NON_NAMES.end();
}

}  // namespace

void labelled_name_pass(std::vector<Finding>& findings, std::string_view text) {
  for (const text::RegexMatch& m : LABELLED_NAME_REGEX().captures_all(text)) {
    const text::ByteSpan label = required_group(m, 1);
    const text::ByteSpan name = required_group(m, 2);
    if (opens_on_non_name(name.in(text))) continue;
    detect_person_names(findings, text, name.start, name.in(text),
                        fmt::format("Nom annoncé par « {} »", label.in(text)));
  }
}

}  // namespace vq::detect::routine
