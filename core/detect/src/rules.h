// The rule passes that the detection routine runs over one text: numbers and
// codes with their check digits, dates with their ticking and partial masking,
// and the cutting of name runs into person and company names.
//
// Each pass walks the matches of its pattern over the whole text, left to
// right, and appends what it accepts to the caller's list through
// add_finding. Every function is a pure function of its arguments and of the
// shared read-only patterns: safe to call from any number of threads at once,
// each on its own findings list.
// Requires, everywhere: text is valid UTF-8; offsets fall on character
// boundaries of text.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "vq/detect/catalogue.h"
#include "vq/detect/finding.h"
#include "vq/detect/options.h"
#include "vq/detect/patterns.h"

namespace vq::detect {

// --- Numbers and codes ------------------------------------------------------

// The Luhn test on a text of ASCII digits; false for an empty text or one
// holding anything but '0' to '9'.
[[nodiscard]] bool luhn_valid(std::string_view digits);

// Run right after the telephone pass, in this order.
void iban_pass(std::vector<Finding>& findings, std::string_view text, const DetectionRegexes& r);
void social_security_pass(std::vector<Finding>& findings, std::string_view text, const DetectionRegexes& r);
void card_pass(std::vector<Finding>& findings, std::string_view text, const DetectionRegexes& r);
void siret_pass(std::vector<Finding>& findings, std::string_view text, const DetectionRegexes& r);
void siren_pass(std::vector<Finding>& findings, std::string_view text, const DetectionRegexes& r);

// Runs between the next-line-town and the postal-code-and-town passes.
void portalis_pass(std::vector<Finding>& findings, std::string_view text, const DetectionRegexes& r);

// Run right after the dates, in this order.
void number_plate_pass(std::vector<Finding>& findings, std::string_view text, const DetectionRegexes& r);
void identifier_label_pass(std::vector<Finding>& findings, std::string_view text, const DetectionRegexes& r);
void reference_code_pass(std::vector<Finding>& findings, std::string_view text, const DetectionRegexes& r);
void ipv4_pass(std::vector<Finding>& findings, std::string_view text, const DetectionRegexes& r);
void ipv6_pass(std::vector<Finding>& findings, std::string_view text, const DetectionRegexes& r);
void mac_address_pass(std::vector<Finding>& findings, std::string_view text, const DetectionRegexes& r);

// --- Dates ------------------------------------------------------------------

// Numeric dates, then written dates: "Date de naissance" (ticked) after a
// birth context in the 30 bytes before the date, "Format de date" (unticked)
// otherwise. Runs after the birthplace pass.
void date_pass(std::vector<Finding>& findings, std::string_view text, const DetectionRegexes& r);

// Whether a birth cue ('né', 'née', 'naissance') stands a few words before
// byte `start` on its line, with no digit, full stop, comma or semicolon
// between: 'ma date de naissance c'est le …', 'née à Dakar le …'.
[[nodiscard]] bool has_birth_cue_before(std::string_view text, std::size_t start);

// Whether a date at byte `start` is a birth date: the birth context right
// before it, or a cue a few words before.
[[nodiscard]] bool is_birth_date_at(std::string_view text, std::size_t start);

// Ticks every date finding when an active profile has dates_checked, or else
// when the document's type `doctype` (none: nullptr) has dates_all. Runs
// after the user terms.
void tick_dates(std::vector<Finding>& findings, std::span<const Profile* const> active_profiles,
                const DocType* doctype);

// Replaces date findings by findings for the parts `dates` (the "dates"
// setting) asks to mask; those part findings go to the end of the list. A date with no part to
// mask stays whole but unticked, and one that does not read as three pieces
// stays whole. A date the user added is never cut. Runs last, after
// tick_dates.
void mask_date_parts(std::vector<Finding>& findings, const DateOptions& dates);

// --- Names ------------------------------------------------------------------

// Cuts the name run of a civility (or one name of a plural civility's list,
// or the name after a form's label), found at byte `start` of text, to the
// person's name and appends it with `reason`; at most one finding.
// Requires: candidate == text.substr(start, candidate.size()).
void detect_person_names(std::vector<Finding>& findings, std::string_view text, std::size_t start,
                         std::string_view candidate, std::string_view reason = "Nom précédé d'une civilité");

// Cuts the name group of a legal-form, dotted-legal-form or société match,
// found at byte `start` of text, to the company's name and appends it with
// the caller's reason; at most one finding.
// Requires: candidate == text.substr(start, candidate.size()).
void detect_company_name(std::vector<Finding>& findings, std::string_view text, std::size_t start,
                         std::string_view candidate, std::string_view reason);

}  // namespace vq::detect
