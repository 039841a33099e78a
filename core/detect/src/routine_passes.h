// The passes of the detection routine that live beside it, grouped by what
// they look for. Each appends to the caller's findings list.
//
// Pure functions of their arguments and of the shared read-only patterns:
// safe to call from any thread on a list that is not shared.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vq/detect/catalogue.h"
#include "vq/detect/detection_options.h"
#include "vq/detect/finding.h"
#include "vq/detect/patterns.h"
#include "word_search.h"
#include "written_names.h"

namespace vq::detect::routine {

// Fields the user defined in "champ" settings, and the fields of each active
// profile except the disabled codes, with the court towns of the profiles
// that want them.
void user_field_pass(std::vector<Finding>& findings, std::string_view text, std::span<const UserField> fields);
void profile_field_passes(std::vector<Finding>& findings, std::string_view text,
                          std::span<const Profile* const> profiles, std::span<const std::string> disabled);

// Street addresses with their next-line and capital-town extensions.
void street_address_pass(std::vector<Finding>& findings, std::string_view text, const DetectionRegexes& r);

// Companies, then persons, in the routine's order.
void company_and_person_passes(std::vector<Finding>& findings, std::string_view text,
                               const DetectionRegexes& r);

// Persons announced by a form's label and a colon ('Nom : DURAND').
void labelled_name_pass(std::vector<Finding>& findings, std::string_view text);

// The three passes below read the words of `text` that open on a capital
// through `words`, built once for it.
// A known first name, or several, before a surname in capitals ('Claire
// DURAND', 'Yves LE GALL'). Without `found`, the first names of FIRST_NAMES
// as written; with it, those of the national lists, where `found` holds
// nothing yet.
void first_name_capitals_pass(std::vector<Finding>& findings, std::string_view text,
                              const detail::CapitalWords& words, detail::FoundSpans* found = nullptr);

// Persons announced by the layout of correspondence: header and role labels
// with their lists, chat authors, greetings and signatures. `found` holds
// what the list held before: a name found there is not found again.
void correspondence_passes(std::vector<Finding>& findings, std::string_view text, const detail::CapitalWords& words,
                           detail::FoundSpans& found);

// A surname in capitals before a known first name ('OZTURK Emre').
void surname_first_pass(std::vector<Finding>& findings, std::string_view text, const detail::CapitalWords& words,
                        detail::FoundSpans& found);

// A known first name before a surname in ordinary case ('Mehdi Bouzid').
void first_name_surname_pass(std::vector<Finding>& findings, std::string_view text,
                              const detail::CapitalWords& words, detail::FoundSpans& found);

// Licence plates without separators or in the old format, birth dates with
// a two-digit year or in words, international telephone numbers, lieux-dits
// without a number, surnames inside web addresses; each where nothing was
// found yet.
void small_class_passes(std::vector<Finding>& findings, std::string_view text);

// Every occurrence of each term the user added, looked for through `shared`
// when the caller has one for this text.
void user_term_pass(std::vector<Finding>& findings, std::string_view text, std::span<const UserTerm> terms,
                    detail::WordSearch* shared);

// The span of a group that every match of its pattern holds; a match without
// it is a broken pattern, and the process stops.
[[nodiscard]] text::ByteSpan required_group(const text::RegexMatch& m, std::size_t group);

// add_finding for the whole match, or for group `group` when it took part.
void add_each(std::vector<Finding>& findings, std::string_view text, const text::Regex& re, Category category,
              std::string_view reason);
void add_each_group(std::vector<Finding>& findings, std::string_view text, const text::Regex& re,
                    std::size_t group, Category category, std::string_view reason);

}  // namespace vq::detect::routine
