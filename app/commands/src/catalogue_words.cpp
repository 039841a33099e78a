/*
 * Reduces a regular expression to a readable list of words for display. field_words cuts the
 * pattern at each bar, then passes every piece through clean_alternative and collapse_blanks. The
 * cut comes first and ignores nesting, so a piece may hold half a group or class and the cleaning
 * has to accept unbalanced brackets. For example, "(?:nom|pr[ée]noms?)" is cut into "(?:nom" and
 * "pr[ée]noms?)" and gives "nom, prénoms".
 */
#include "catalogue_words.h"

#include <algorithm>
#include <vector>

#include "vq/text/unicode.h"

namespace vq::commands {
namespace {

std::string clean_alternative(std::string_view alt) {
  std::string out;
  std::size_t i = 0;
  while (i < alt.size()) {
    const char c = alt[i];
    switch (c) {
      case '$':
      case ')':
      case '*':
      case '+':
      case '?':
      case '^':
      case '{':
      case '}':
        ++i;
        break;
      case '(':
        ++i;
        if (i < alt.size() && alt[i] == '?') {
          ++i;
          if (i < alt.size() && alt[i] == ':') ++i;
        }
        break;
      case '[': {
        // Without a closing bracket the class runs to the end of the piece, as when a bar inside
        // it was the cut.
        const std::size_t close = alt.find(']', i + 1);
        const std::size_t end = close == std::string_view::npos ? alt.size() : close;
        // The class's first character that is not "^", whole (it may be
        // accented).
        std::size_t pos = i + 1;
        // "[^ab]" gives "a"; reading stops at the bracket, so an empty class adds nothing.
        while (pos < end) {
          const std::size_t start = pos;
          const char32_t cp = text::next_code_point(alt.substr(0, end), pos);
          if (cp != U'^') {
            out.append(alt.substr(start, pos - start));
            break;
          }
        }
        i = close == std::string_view::npos ? alt.size() : close + 1;
        break;
      }
      case '\\': {
        // A lone final backslash is dropped; an escaped bar leaves one, because the split ignores
        // escapes.
        if (i + 1 >= alt.size()) {
          ++i;
          break;
        }
        std::size_t pos = i + 1;
        const char32_t next = text::next_code_point(alt, pos);
        // "\s" vanishes, while "\." leaves a plain dot.
        if (!text::is_alphabetic(next)) out.append(alt.substr(i + 1, pos - i - 1));
        i = pos;
        break;
      }
      default:
        out += c;
        ++i;
    }
  }
  return out;
}

// Split at white space, joined with one blank.
std::string collapse_blanks(std::string_view text) {
  std::string out;
  std::size_t pos = 0;
  // A blank is only remembered here and written before the next visible character, so none is left
  // at either end.
  bool blank = false;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const char32_t cp = text::next_code_point(text, pos);
    if (text::is_white_space(cp)) {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out.append(text.substr(start, pos - start));
  }
  return out;
}

}  // namespace

std::string field_words(std::string_view pattern) {
  std::vector<std::string> kept;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = pattern.find('|', start);
    const std::string_view alt = pattern.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
    std::string word = collapse_blanks(clean_alternative(alt));
    // The size is in bytes: "a" is dropped but a lone "é", two bytes in UTF-8, is kept. The first
    // occurrence fixes a word's place.
    if (word.size() >= 2 && std::ranges::find(kept, word) == kept.end()) kept.push_back(std::move(word));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  std::string out;
  for (const std::string& w : kept) {
    if (!out.empty()) out += ", ";
    out += w;
  }
  return out;
}

}  // namespace vq::commands
