// The fixed regular expressions of the detection rules and the word lists that
// go with them.
//
// DETECTION_REGEXES(), COURT_TOWN_REGEX() and LABELLED_NAME_REGEX() are
// once-only cells: the first call compiles, concurrent first callers wait for
// it, every later call returns the same immutable record, kept until the
// process ends. A built-in pattern that does not compile is a programming
// error: the process stops with the engine's message. Everything here is safe
// to use from any number of threads at once.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "vq/text/regex.h"

namespace vq::detect {

inline constexpr std::size_t kFirstNameCount = 247;
inline constexpr std::size_t kFoldedNonNameCount = 58;

// First names, compared exactly as written (case and accents count).
extern const std::array<std::string_view, kFirstNameCount> FIRST_NAMES;
// Folded words (see text::fold_text) that are never a person's name.
extern const std::array<std::string_view, kFoldedNonNameCount> FOLDED_NON_NAMES;

// The compiled patterns, in the order they are built. The comment after each
// says which part of a match the rule using it takes.
struct DetectionRegexes {
  text::Regex email;               // whole
  text::Regex telephone;           // whole
  text::Regex iban;                // whole
  text::Regex social_security;     // whole
  text::Regex card_number;         // whole
  text::Regex siret;               // whole
  text::Regex siren;               // group 1
  text::Regex street_address;      // whole, then extended by the address rule
  text::Regex postal_code_town;    // whole
  text::Regex numeric_date;        // whole; also tells a value that is only a date
  text::Regex written_date;        // whole
  text::Regex number_plate;        // whole
  text::Regex civility;            // group 1
  text::Regex plural_civility;     // group 1, a list split by kNameListSeparatorPattern
  text::Regex initial_name;        // group 1
  text::Regex first_name_name;     // whole; group 1 is the capitals word
  text::Regex birth_name;          // group 1
  text::Regex law_firm;            // group 1, cut into words by kFirmWordPattern
  text::Regex birthplace;          // group 1
  text::Regex birth_date_context;  // searched in the text just before a date
  text::Regex identifier_label;    // whole; the value follows the match
  text::Regex reference_code;      // whole
  text::Regex legal_form;          // group 1 when it took part, else group 2
  text::Regex societe;             // group 1
  text::Regex nationality;         // group 1
  text::Regex ipv4;                // whole
  text::Regex ipv6;                // whole
  text::Regex mac_address;         // whole
  text::Regex next_line_town;      // group 1
  text::Regex portalis;            // group 1
  text::Regex name_function;       // group 1
  text::Regex dotted_legal_form;   // group 1
  text::Regex address_tail;        // group 1, searched right after a street address
};

inline constexpr std::size_t kDetectionRegexCount = 33;

[[nodiscard]] const DetectionRegexes& DETECTION_REGEXES();

// Group 1 is the town after a court designation ('tribunal judiciaire de Lyon').
[[nodiscard]] const text::Regex& COURT_TOWN_REGEX();

// A person announced by a form's label and a colon ('Patient : Émilie REY'):
// group 1 is the label as written, group 2 the name words on the same line.
[[nodiscard]] const text::Regex& LABELLED_NAME_REGEX();

// Small patterns that the detection routine compiles once, at first use.
// Splits a list of names taken by the plural-civility pattern.
inline constexpr std::string_view kNameListSeparatorPattern = R"re([ ]*(?:,|\bet\b)(?:[ ]+|[ ]*\r?\n[ ]*))re";
// Cuts the names of a law firm into words.
inline constexpr std::string_view kFirmWordPattern = R"re([^\s&\-]+)re";

}  // namespace vq::detect
