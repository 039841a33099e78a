// The national lists of first names and surnames given in France (INSEE's
// files, turned at build time into the engine's own folded lists), read as
// the name rules read them: a word against a hash set, never a pattern
// alternation of thousands of names.
//
// The sets are built at first use, once for the process (concurrent first
// callers wait for one build), then only read: safe from any thread.
#pragma once

#include <string_view>

namespace vq::detect::detail {

// Whether a folded word (text::fold_text) is a first name of the national
// list, or of FIRST_NAMES. Compound forms ("anne-marie") are entries too.
[[nodiscard]] bool is_folded_first_name(std::string_view folded);

// Whether a folded name (words joined by single blanks) is a surname of the
// national list.
[[nodiscard]] bool is_folded_surname(std::string_view folded);

// Whether a word, as written, reads as a first name: written with its
// capital (an upper-case letter, then lower-case letters; each part of a
// compound likewise) and, folded, a first name of the lists; a compound
// ("Anne-Marie", "Jean-Claude") when it is one whole or its two parts are.
[[nodiscard]] bool is_written_first_name(std::string_view word);

// is_written_first_name against FIRST_NAMES alone, compared exactly as
// written (case and accents count): the reading of the rules from before the
// national lists, kept where their results are relied on.
[[nodiscard]] bool is_sample_first_name(std::string_view word);

// The folded form of one word, without the Unicode tables for ASCII.
[[nodiscard]] std::string fold_word(std::string_view word);

// Whether a word is written with its capital: an upper-case letter, then at
// least one lower-case letter and nothing but lower-case letters, each part
// after a hyphen likewise; a part may open on a letter and an apostrophe
// ("N'Diaye", "D'Almeida").
[[nodiscard]] bool is_capitalised_word(std::string_view word);

// Whether a word is written in capitals: at least two upper-case letters and
// no lower-case one, parts after a hyphen likewise; a part may open on a
// letter and an apostrophe ("N'DIAYE").
[[nodiscard]] bool is_capitals_word(std::string_view word);

}  // namespace vq::detect::detail
