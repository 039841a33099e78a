// The whole-word search behind the propagation: a folded copy of a text with
// a map back to its byte offsets, and an index of that copy's words so that
// many values can be looked for in one long text without reading it again
// for each of them.
//
// A WordSearch is built for one text and used by one thread; it refers to the
// text, which must outlive it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vq/text/regex.h"

namespace vq::detect::detail {

// The folded form of a text: every character that is not white space replaced
// by its own folded form, each run of white space by one blank (or by nothing
// when, with line breaks tolerated, it is a line break inside a word).
// map[i] is the byte offset in the text of the character that gave byte i;
// map.back() is the text's length. Offsets are held in 32 bits, which halves
// the form's memory (one offset for every byte of the text): a text or form
// of 4 GiB or more is refused with std::length_error.
using FormOffset = std::uint32_t;

struct SearchForm {
  std::string form;
  std::vector<FormOffset> map;
};

[[nodiscard]] SearchForm build_search_form(std::string_view text, bool tolerate_line_breaks);

// Every whole-word occurrence of `needle` (already folded, words joined by
// single blanks) in the text of `form`, read left to right without overlaps.
[[nodiscard]] std::vector<text::ByteSpan> scan_word_matches(std::string_view text, const SearchForm& form,
                                                            std::string_view needle);

class WordSearch {
 public:
  explicit WordSearch(std::string_view text) : text_(text) {}
  // The index refers into the stored forms: never copied or moved.
  WordSearch(const WordSearch&) = delete;
  WordSearch& operator=(const WordSearch&) = delete;

  // What propagate_names gives for `value`.
  [[nodiscard]] std::vector<text::ByteSpan> occurrences(std::string_view value);

  // What find_word_matches gives for `needle`.
  [[nodiscard]] std::vector<text::ByteSpan> word_matches(std::string_view needle, bool tolerate_line_breaks);

  // Calls `use` once for each distinct word (run of letters and digits) of
  // the text's folded form in the given reading, in no particular order.
  template <typename Use>
  void each_word(bool tolerate_line_breaks, Use&& use) {
    for (const auto& entry : indexed(tolerate_line_breaks).word_ids) use(entry.first);
  }

 private:
  // The byte positions in form.form where each run of letters and digits
  // starts, in one array grouped by word: word_starts[first[id]] up to
  // word_starts[first[id + 1]], increasing, for the word numbered id. One
  // array rather than a vector per word spares an allocation per distinct
  // word and the growth of each.
  struct IndexedForm {
    SearchForm form;
    std::unordered_map<std::string_view, std::uint32_t> word_ids;
    std::vector<FormOffset> first;
    std::vector<FormOffset> word_starts;

    [[nodiscard]] std::span<const FormOffset> starts_of(std::string_view word) const;
  };

  [[nodiscard]] IndexedForm& indexed(bool tolerate_line_breaks);

  std::string_view text_;
  std::optional<IndexedForm> plain_;
  std::optional<IndexedForm> tolerant_;
};

// The needle of a value: folded, trimmed, words joined by single blanks.
[[nodiscard]] std::string normalised_needle(std::string_view value);

// The last run of letters and digits of a needle; empty when it has none.
// Every whole-word occurrence of the needle holds it as a whole word.
[[nodiscard]] std::string_view last_needle_word(std::string_view needle);

// Whether a needle is also looked for across line breaks inside words: when
// it holds at least 5 letters and digits.
[[nodiscard]] bool wants_tolerant_reading(std::string_view needle);

// The plain reading's ranges with those of the tolerant reading that overlap
// none of them, sorted by (start, end).
[[nodiscard]] std::vector<text::ByteSpan> merge_readings(std::vector<text::ByteSpan> plain,
                                                         const std::vector<text::ByteSpan>& tolerant);

}  // namespace vq::detect::detail
