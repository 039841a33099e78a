// Folded search form, whole-word scan and the word index.
#include "word_search.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>
#include <stdexcept>

#include "letters.h"
#include "vq/text/unicode.h"

namespace vq::detect::detail {
namespace {

// The ASCII answers of the Unicode properties the search forms ask of every
// character of the text, read once from the same functions.
struct AsciiClasses {
  std::array<bool, 0x80> white_space{};
  std::array<bool, 0x80> letter_or_digit{};
};

const AsciiClasses& ascii_classes() {
  static const AsciiClasses classes = [] {
    AsciiClasses out;
    for (char32_t c = 0; c < 0x80; ++c) {
      out.white_space[c] = text::is_white_space(c);
      out.letter_or_digit[c] = is_letter_or_digit(c);
    }
    return out;
  }();
  return classes;
}

bool white_space(const AsciiClasses& ascii, char32_t c) {
  return c < 0x80 ? ascii.white_space[c] : text::is_white_space(c);
}

// text::next_code_point with ASCII decoded in line, as most of the text is.
char32_t next_char(std::string_view s, std::size_t& pos) {
  const auto byte = static_cast<unsigned char>(s[pos]);
  if (byte >= 0x80) return text::next_code_point(s, pos);
  ++pos;
  return byte;
}

// Whether the character at `pos` is a letter or digit, moving `pos` past it.
bool next_is_letter_or_digit(const AsciiClasses& ascii, std::string_view s, std::size_t& pos) {
  const char32_t c = next_char(s, pos);
  return c < 0x80 ? ascii.letter_or_digit[c] : is_letter_or_digit(c);
}

bool letter_or_digit_before(std::string_view s, std::size_t pos) {
  if (pos == 0) return false;
  return is_letter_or_digit(text::previous_code_point(s, pos));
}

bool letter_or_digit_at(std::string_view s, std::size_t pos) {
  if (pos >= s.size()) return false;
  return is_letter_or_digit(text::next_code_point(s, pos));
}

// The byte range of the text for an occurrence at [p, p + n) of the form.
text::ByteSpan text_range(std::string_view text, const SearchForm& f, std::size_t p, std::size_t n) {
  const std::size_t start = f.map[p];
  std::size_t end = p + n < f.form.size() ? f.map[p + n] : text.size();
  if (end <= start) {
    // The needle lies inside the folded form of one character.
    end = text.size();
    if (start < text.size()) {
      std::size_t next = start;
      (void)text::next_code_point(text, next);  // only the move past it counts
      end = next;
    }
  }
  while (end > start) {
    std::size_t prev = end;
    if (!text::is_white_space(text::previous_code_point(text, prev))) break;
    end = prev;
  }
  return {start, end};
}

bool whole_word(const SearchForm& f, std::size_t p, std::size_t n) {
  return !letter_or_digit_before(f.form, p) && !letter_or_digit_at(f.form, p + n);
}

// Whether an occurrence of the needle could overlap a whole-word occurrence
// that starts later: only through a character that is not a letter or digit
// (the one before a whole word) followed by a start of the needle.
bool may_hide_later_occurrence(std::string_view needle) {
  std::size_t pos = 0;
  while (pos < needle.size()) {
    const char32_t c = text::next_code_point(needle, pos);
    if (!is_letter_or_digit(c) && pos < needle.size() && needle.starts_with(needle.substr(pos))) return true;
  }
  return false;
}

// The maximal runs of letters and digits of a needle, as byte spans of it.
// In a whole-word occurrence each of them is a whole word of the searched
// form too.
std::vector<text::ByteSpan> needle_words(std::string_view needle) {
  return runs_between(needle, [](char32_t c) { return !is_letter_or_digit(c); });
}

// Folded forms of the characters outside ASCII met in one text.
class FoldCache {
 public:
  const std::string& fold(char32_t c) {
    auto it = cache_.find(c);
    if (it == cache_.end()) {
      std::string utf8;
      text::append_utf8(utf8, c);
      it = cache_.emplace(c, text::fold_text(utf8)).first;
    }
    return it->second;
  }

 private:
  std::unordered_map<char32_t, std::string> cache_;
};

}  // namespace

SearchForm build_search_form(std::string_view text, bool tolerate_line_breaks) {
  constexpr std::size_t limit = std::numeric_limits<FormOffset>::max();
  if (text.size() >= limit) throw std::length_error("texte trop long pour la recherche des mots");
  SearchForm f;
  f.form.reserve(text.size());
  f.map.reserve(text.size() + 1);
  FoldCache folds;
  const AsciiClasses& ascii = ascii_classes();
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t at = pos;
    const char32_t c = next_char(text, pos);
    if (!white_space(ascii, c)) {
      if (c < 0x80) {
        f.form += c >= U'A' && c <= U'Z' ? static_cast<char>(c - U'A' + U'a') : static_cast<char>(c);
        f.map.push_back(static_cast<FormOffset>(at));
      } else {
        const std::string& folded = folds.fold(c);
        f.form += folded;
        // Folding can lengthen a character: the form may outgrow the text.
        if (f.form.size() >= limit) throw std::length_error("texte trop long pour la recherche des mots");
        f.map.insert(f.map.end(), folded.size(), static_cast<FormOffset>(at));
      }
      continue;
    }
    bool line_feed = c == U'\n';
    std::size_t run_end = pos;
    while (run_end < text.size()) {
      std::size_t next = run_end;
      const char32_t w = next_char(text, next);
      if (!white_space(ascii, w)) break;
      line_feed = line_feed || w == U'\n';
      run_end = next;
    }
    pos = run_end;
    if (tolerate_line_breaks && line_feed && at > 0 && run_end < text.size()) {
      std::size_t before_pos = at;
      std::size_t after_pos = run_end;
      const char32_t before = text::previous_code_point(text, before_pos);
      const char32_t after = text::next_code_point(text, after_pos);
      // A word cut by a line break: both sides letters of one case class.
      if (is_letter(before) && is_letter(after) && is_upper_case_letter(before) == is_upper_case_letter(after)) {
        continue;
      }
    }
    if (!f.form.empty() && f.form.back() == ' ') continue;
    f.form += ' ';
    f.map.push_back(static_cast<FormOffset>(at));
  }
  f.map.push_back(static_cast<FormOffset>(text.size()));
  return f;
}

std::vector<text::ByteSpan> scan_word_matches(std::string_view text, const SearchForm& f, std::string_view needle) {
  std::vector<text::ByteSpan> ranges;
  if (needle.empty()) return ranges;
  const std::string_view form = f.form;
  std::size_t from = 0;
  while (from <= form.size()) {
    const std::size_t p = form.find(needle, from);
    if (p == std::string_view::npos) break;
    if (whole_word(f, p, needle.size())) ranges.push_back(text_range(text, f, p, needle.size()));
    from = text::char_boundary_at_or_after(form, p + needle.size());
  }
  return ranges;
}

std::string normalised_needle(std::string_view value) { return text::single_spaced(text::fold_text(text::trim(value))); }

std::string_view last_needle_word(std::string_view needle) {
  const std::vector<text::ByteSpan> words = needle_words(needle);
  return words.empty() ? std::string_view() : words.back().in(needle);
}

std::span<const FormOffset> WordSearch::IndexedForm::starts_of(std::string_view word) const {
  const auto it = word_ids.find(word);
  if (it == word_ids.end()) return {};
  return std::span<const FormOffset>(word_starts).subspan(first[it->second], first[it->second + 1] - first[it->second]);
}

WordSearch::IndexedForm& WordSearch::indexed(bool tolerate_line_breaks) {
  std::optional<IndexedForm>& slot = tolerate_line_breaks ? tolerant_ : plain_;
  if (slot) return *slot;
  slot.emplace();
  slot->form = build_search_form(text_, tolerate_line_breaks);
  const std::string_view form = slot->form.form;
  const AsciiClasses& ascii = ascii_classes();
  // The words in text order first, then grouped by word with a counting
  // sort, which keeps each word's positions increasing.
  std::vector<std::uint32_t> ids;
  std::vector<FormOffset> starts;
  std::size_t pos = 0;
  while (pos < form.size()) {
    std::size_t next = pos;
    if (!next_is_letter_or_digit(ascii, form, next)) {
      pos = next;
      continue;
    }
    const std::size_t start = pos;
    pos = next;
    while (pos < form.size()) {
      next = pos;
      if (!next_is_letter_or_digit(ascii, form, next)) break;
      pos = next;
    }
    const auto new_id = static_cast<std::uint32_t>(slot->word_ids.size());
    ids.push_back(slot->word_ids.try_emplace(form.substr(start, pos - start), new_id).first->second);
    starts.push_back(static_cast<FormOffset>(start));
  }
  std::vector<FormOffset>& first = slot->first;
  first.assign(slot->word_ids.size() + 1, 0);
  for (const std::uint32_t id : ids) ++first[id + 1];
  for (std::size_t i = 1; i < first.size(); ++i) first[i] += first[i - 1];
  std::vector<FormOffset> fill(first.begin(), first.end() - 1);
  slot->word_starts.resize(starts.size());
  for (std::size_t i = 0; i < ids.size(); ++i) slot->word_starts[fill[ids[i]]++] = starts[i];
  return *slot;
}

std::vector<text::ByteSpan> WordSearch::word_matches(std::string_view needle, bool tolerate_line_breaks) {
  IndexedForm& ix = indexed(tolerate_line_breaks);
  const std::vector<text::ByteSpan> words = needle_words(needle);
  // Needles without a word, or whose occurrences could hide a later one, are
  // read the long way: the index would not give the same left-to-right,
  // non-overlapping reading.
  if (words.empty() || may_hide_later_occurrence(needle)) return scan_word_matches(text_, ix.form, needle);

  // Every word of the needle sits at a known distance from the occurrence's
  // start: look up the rarest one.
  std::optional<std::span<const FormOffset>> rarest;
  std::size_t rarest_offset = 0;
  for (const text::ByteSpan w : words) {
    const std::span<const FormOffset> starts = ix.starts_of(w.in(needle));
    if (starts.empty()) return {};
    if (!rarest || starts.size() < rarest->size()) {
      rarest = starts;
      rarest_offset = w.start;
    }
  }
  std::vector<text::ByteSpan> ranges;
  const std::string_view form = ix.form.form;
  for (const std::size_t at : *rarest) {
    if (at < rarest_offset) continue;
    const std::size_t p = at - rarest_offset;
    if (form.compare(p, needle.size(), needle) != 0) continue;
    if (!whole_word(ix.form, p, needle.size())) continue;
    ranges.push_back(text_range(text_, ix.form, p, needle.size()));
  }
  return ranges;
}

bool wants_tolerant_reading(std::string_view needle) { return has_at_least(needle, 5, is_letter_or_digit); }

std::vector<text::ByteSpan> merge_readings(std::vector<text::ByteSpan> plain,
                                           const std::vector<text::ByteSpan>& tolerant) {
  // Both readings come sorted and without overlaps of their own, so a
  // tolerant range can only reach the plain range just before its end, or
  // the tolerant range kept last.
  const std::size_t plain_count = plain.size();
  std::optional<text::ByteSpan> last_kept;
  for (const text::ByteSpan& r : tolerant) {
    const auto plain_end = plain.begin() + static_cast<std::ptrdiff_t>(plain_count);
    const auto first_after = std::lower_bound(plain.begin(), plain_end, r.end,
                                              [](const text::ByteSpan& s, std::size_t end) { return s.start < end; });
    if (first_after != plain.begin() && std::prev(first_after)->end > r.start) continue;
    if (last_kept && last_kept->start < r.end && r.start < last_kept->end) continue;
    plain.push_back(r);
    last_kept = r;
  }
  std::stable_sort(plain.begin(), plain.end(), [](const text::ByteSpan& a, const text::ByteSpan& b) {
    return a.start != b.start ? a.start < b.start : a.end < b.end;
  });
  return plain;
}

std::vector<text::ByteSpan> WordSearch::occurrences(std::string_view value) {
  const std::string needle = normalised_needle(value);
  if (needle.empty()) return {};
  std::vector<text::ByteSpan> ranges = word_matches(needle, false);
  // Without a line feed both readings are the same text.
  if (!wants_tolerant_reading(needle) || text_.find('\n') == std::string_view::npos) return ranges;
  return merge_readings(std::move(ranges), word_matches(needle, true));
}

}  // namespace vq::detect::detail
