// Persons written as people write them in correspondence, forms and lists:
// the words of a text as the name rules read them, the words that make a run
// of capitalised words a place, an institution or a brand rather than a
// person, and the rule that settles whether a guessed name is sure.
//
// Pure functions of their arguments and of constant lists: safe to call from
// any thread.
// Requires, everywhere: texts are valid UTF-8; offsets fall on character
// boundaries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vq/detect/finding.h"
#include "vq/text/regex.h"

namespace vq::detect::detail {

// A word of a text: a run of letters, with the apostrophes and hyphens that
// stand between two letters ("N'Diaye", "Hélène-Marie", "aujourd'hui").
// The first word that starts at or after `pos`, or none.
[[nodiscard]] std::optional<text::ByteSpan> next_word(std::string_view text, std::size_t pos);

// Whether text[from, to) is only blanks (U+0020), at least one.
[[nodiscard]] bool is_blank_gap(std::string_view text, std::size_t from, std::size_t to);

// Whether text[from, to) is blanks, or one line break with blanks around it.
[[nodiscard]] bool is_name_gap(std::string_view text, std::size_t from, std::size_t to);

// The lower-case particles that may stand inside a person's name ("Joana da
// Silveira", "Ahmed ben Salah"), compared as written.
[[nodiscard]] bool is_name_particle_word(std::string_view word);

// The same particles written in capitals ("Yves LE GALL").
[[nodiscard]] bool is_capitals_particle(std::string_view word);

// Whether a word, folded, makes the name after it that of a place or an
// institution (rue, lycée, hôpital …, singular or plural).
[[nodiscard]] bool is_place_word(std::string_view folded);

// Whether a folded word is an article or a word after which a capitalised
// run is a title or a thing, not a person ("la Pierre Philosophale").
[[nodiscard]] bool is_article_word(std::string_view folded);

// Whether a folded word names a function, a role, a team or a title, and so
// is no person's name ("Responsable", "Service", "Président").
[[nodiscard]] bool is_role_word(std::string_view folded);

// Whether a folded civility opens the word run ("Mme", "Monsieur").
[[nodiscard]] bool is_civility_word(std::string_view folded);

// Whether a folded name, its words joined by single blanks, is a brand or a
// firm named like a person ("yves rocher").
[[nodiscard]] bool is_brand_name(std::string_view folded);

// Whether a folded first name is also a word of the language ('rose',
// 'prune'): a name it opens stays a guess.
[[nodiscard]] bool is_word_first_name(std::string_view folded);

// Whether a name word could be a person's name word: written with its
// capital or in capitals, and neither an upper-case non-name nor a role or
// stop word.
[[nodiscard]] bool is_name_word(std::string_view word);

// The words of a text that open on a capital, each with the word before it
// and what the name rules ask of it, read once for all of them: most words
// of a text are written in lower case, and none of the rules starts on one.
class CapitalWords {
 public:
  enum Flag : std::uint8_t {
    kSampleFirstName = 1,  // is_sample_first_name
    kFirstName = 2,        // is_written_first_name
    kCapitals = 4,         // is_capitals_word
  };
  struct Word {
    text::ByteSpan span;
    std::optional<text::ByteSpan> before;  // the word before it, any case
    std::uint8_t flags = 0;
    [[nodiscard]] bool has(Flag f) const { return (flags & f) != 0; }
  };

  explicit CapitalWords(std::string_view text);
  [[nodiscard]] const std::vector<Word>& words() const { return words_; }

 private:
  std::vector<Word> words_;
};

// The spans already found, to tell whether a new guess would only find
// again, or contradict, what a surer rule found. Built once per pass.
// A person finding strictly inside a new guess is no obstacle: the guess is
// a fuller reading of the same name ('Sophie' after a civility, where the
// surname 'N'DIAYE' would stay readable), and the longer finding wins the
// overlap resolution.
class FoundSpans {
 public:
  explicit FoundSpans(std::span<const Finding> findings);
  [[nodiscard]] bool overlaps(std::size_t start, std::size_t end) const;
  void add(std::size_t start, std::size_t end);

 private:
  struct Span {
    std::size_t start;
    std::size_t end;
    bool person;
  };
  [[nodiscard]] static bool obstacle(const Span& s, std::size_t start, std::size_t end);
  std::vector<Span> spans_;         // sorted by start
  std::vector<std::size_t> reach_;  // the largest end up to each span
  std::vector<Span> added_;
};

// The reasons of the person rules of ordinary writing. A guess whose surname
// is not known carries "à vérifier", which the interface shows for review.
inline constexpr std::string_view kFirstNameSurnameReason = "Prénom suivi d'un nom";
inline constexpr std::string_view kFirstNameSurnameDoubtReason = "Prénom suivi d'un nom (à vérifier)";
inline constexpr std::string_view kSurnameFirstNameReason = "Nom en majuscules suivi d'un prénom";
inline constexpr std::string_view kSurnameFirstNameDoubtReason = "Nom en majuscules suivi d'un prénom (à vérifier)";

// Rewrites the reason of each doubtful guess of these rules whose surname
// is also that of a person found surely among `findings` (the same text or
// the same document): the guess is then sure.
void confirm_guessed_names(std::span<Finding* const> findings);

}  // namespace vq::detect::detail
