/*
 * Turns a byte span matched by a detection rule into a stored finding. add_finding moves only the
 * end of the span, first past trailing punctuation and blanks, then, for a person, past lines that
 * hold no name. What is left gives the value, the offsets and the key; a span with nothing left is
 * dropped without notice to the caller.
 */
#include "vq/detect/finding.h"

#include "letters.h"
#include "vq/text/unicode.h"

namespace vq::detect {
namespace {

using text::previous_code_point;

bool is_trailing_junk(char32_t c) {
  return c == U',' || c == U'-' || c == U'.' || c == U':' || c == U';' || text::is_white_space(c);
}

// Letters of a name word: ASCII letters, alphabetic characters from U+00AA up,
// apostrophe and hyphen. Digits and everything else separate words.
bool is_name_word_char(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == U'\'' || c == U'-';
  return c >= 0xAA && text::is_alphabetic(c);
}

enum class LineVerdict { no_word, has_name_word, only_stop_words };

// One word outside the stop list settles the line as a name. Words under two bytes are ignored, so
// a line holding only an initial such as 'J' counts as no_word, and cut_person_span reads on past
// it.
LineVerdict judge_line(std::string_view line) {
  bool any_word = false;
  for (const text::ByteSpan w : detail::runs_between(line, [](char32_t c) { return !is_name_word_char(c); })) {
    const std::string_view word = w.in(line);
    if (word.size() < 2) continue;
    any_word = true;
    if (!is_person_stop_word(text::fold_text(word))) return LineVerdict::has_name_word;
  }
  return any_word ? LineVerdict::only_stop_words : LineVerdict::no_word;
}

std::size_t trim_white_space_back(std::string_view text, std::size_t start, std::size_t end) {
  while (end > start) {
    std::size_t prev = end;
    if (!text::is_white_space(previous_code_point(text, prev))) break;
    end = prev;
  }
  return end;
}

// The end of a person-name span once a line made only of stop words is cut
// off, or nullopt when the very first line is such a line.
std::optional<std::size_t> cut_person_span(std::string_view text, std::size_t start, std::size_t end) {
  std::size_t line_start = start;
  bool first = true;
  while (true) {
    // Searching in the text cut at `end` ignores line breaks after the span while offsets stay
    // those of the whole text.
    const std::size_t lf = text.substr(0, end).find('\n', line_start);
    const std::size_t line_end = lf == std::string_view::npos ? end : lf;
    if (judge_line(text.substr(line_start, line_end - line_start)) == LineVerdict::only_stop_words) {
      if (first) return std::nullopt;
      // The cut starts just after the line feed, so trimming also removes that break and any blank
      // lines before it.
      return trim_white_space_back(text, start, line_start);
    }
    if (lf == std::string_view::npos) return end;
    line_start = lf + 1;
    first = false;
  }
}

// National and international forms share one key: the digits 33612345678 and 0033612345678 both
// become 0612345678.
std::string telephone_key_value(std::string_view value) {
  const std::string digits = detail::digits_only(value);
  if (digits.size() >= 2 && digits.starts_with("33")) return "0" + digits.substr(2);
  if (digits.size() >= 4 && digits.starts_with("0033")) return "0" + digits.substr(4);
  return digits;
}

}  // namespace

std::string normalised_value(std::string_view value, Category category) {
  if (category == Category::telephone) return telephone_key_value(value);
  return text::match_key(value);
}

void add_finding(std::vector<Finding>& findings, std::string_view text, std::size_t start,
                 std::size_t end, Category category, std::string_view reason) {
  if (end <= start) return;
  // Repeats because marks and blanks can alternate: 'Dupont, -' ends up as 'Dupont'.
  while (end > start) {
    std::size_t prev = end;
    if (!is_trailing_junk(previous_code_point(text, prev))) break;
    end = prev;
  }
  if (end == start) return;

  if (category == Category::personne) {
    const std::optional<std::size_t> cut = cut_person_span(text, start, end);
    if (!cut) return;
    end = *cut;
    if (end == start) return;
  }

  // Read after the last cut, so the value is exactly the text between the stored offsets.
  const std::string_view value = text.substr(start, end - start);
  Finding f;
  f.value = std::string(value);
  f.reason = std::string(reason);
  // The category prefix keeps equal values of different categories apart.
  f.key = std::string(category_prefix(category)) + ":" + normalised_value(value, category);
  f.start = start;
  f.end = end;
  f.checked = category != Category::date;
  f.category = category;
  findings.push_back(std::move(f));
}

}  // namespace vq::detect
