#include "text_layer/layout_breaks.h"

#include <algorithm>

#include "vq/pdf/page_texts.h"
#include "vq/text/unicode.h"

namespace vq::pdf {
namespace {

// A fifth of the letters' height: the engine infers a space from a gap of
// about a sixth of it, while a space between words leaves a quarter or more.
constexpr float kTouchingGap = 0.2f;

char32_t only_code_point(std::string_view text) {
  if (text.empty()) return 0;
  std::size_t pos = 0;
  const char32_t c = text::next_code_point(text, pos);
  return pos == text.size() ? c : 0;
}

bool is_letter(const PageChar& c) { return !c.generated && text::is_alphabetic(only_code_point(c.text)); }

bool is_line_break(const PageChar& c) { return c.text == "\r" || c.text == "\n"; }

bool is_hyphen(char32_t c) { return c == U'-' || c == U'\u0002' || c == U'\u00AD' || c == U'\u2010'; }

bool is_inferred_space(const PageChar& c) { return c.generated && c.text == " "; }

}  // namespace

bool pieces_touch(const records::PageRect& first, const records::PageRect& second) {
  const float height = std::max(std::min(first.y1 - first.y0, second.y1 - second.y0), 0.0f);
  if (height <= 0) return false;
  const float overlap = std::min(first.y1, second.y1) - std::max(first.y0, second.y0);
  if (overlap < height / 2) return false;
  const float gap = second.x0 - first.x1;
  return gap <= kTouchingGap * height && second.x0 >= first.x0 + height / 4;
}

std::vector<std::size_t> layout_break_chars(std::span<const PageChar> chars) {
  // Each character is asked whether it is a letter several times below:
  // once here instead.
  std::vector<char> letter(chars.size());
  for (std::size_t i = 0; i < chars.size(); ++i) letter[i] = static_cast<char>(is_letter(chars[i]));
  std::vector<std::size_t> breaks = letter_spacing_breaks(
      chars.size(), [&](std::size_t i) { return letter[i] != 0; },
      [&](std::size_t i) { return is_inferred_space(chars[i]); },
      [&](std::size_t i) { return chars[i].box; });
  for (std::size_t i = 1; i + 1 < chars.size(); ++i) {
    const PageChar& c = chars[i];
    const PageChar& before = chars[i - 1];
    if (letter[i - 1] == 0) continue;
    if (is_inferred_space(c)) {
      const PageChar& after = chars[i + 1];
      if (letter[i + 1] != 0 && before.box && after.box && pieces_touch(*before.box, *after.box)) breaks.push_back(i);
      continue;
    }
    const char32_t code = only_code_point(c.text);
    if (!is_hyphen(code)) continue;
    std::size_t next = i + 1;
    while (next < chars.size() && is_line_break(chars[next])) ++next;
    if (next >= chars.size() || letter[next] == 0) continue;
    const bool line_end = next > i + 1;
    const char32_t first = only_code_point(chars[next].text);
    if (code == U'\u00AD' || code == U'\u0002') {
      // A soft hyphen, or the mark PDFium reads a line-end hyphen as (it
      // leaves the line break out then), goes with any break after it.
      for (std::size_t k = i; k < next; ++k) breaks.push_back(k);
    } else if (line_end) {
      // A hard hyphen at a line's end joins a word going on in lower case;
      // before upper case it is a compound's and stays, its break goes.
      if (text::is_lowercase(first)) breaks.push_back(i);
      for (std::size_t k = i + 1; k < next; ++k) breaks.push_back(k);
    }
    i = next - 1;
  }
  std::ranges::sort(breaks);
  breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
  return breaks;
}

std::string without_layout_breaks(std::span<const PageChar> chars, std::span<const std::size_t> breaks) {
  std::string text;
  auto next_break = breaks.begin();
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (next_break != breaks.end() && *next_break == i) {
      ++next_break;
      continue;
    }
    text += chars[i].text;
  }
  return text;
}

std::string text_without_hyphen_breaks(std::string_view text) {
  // Most texts hold no break at all: one look before any work.
  const bool soft = text.find("\u00AD") != std::string_view::npos || text.find('\x02') != std::string_view::npos;
  if (!soft && text.find("-\n") == std::string_view::npos && text.find("-\r") == std::string_view::npos &&
      text.find("\u2010") == std::string_view::npos)
    return {};
  std::vector<PageChar> chars;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    (void)text::next_code_point(text, pos);  // only the move past it counts
    PageChar c;
    c.text = std::string(text.substr(start, pos - start));
    chars.push_back(std::move(c));
  }
  const std::vector<std::size_t> breaks = layout_break_chars(chars);
  if (breaks.empty()) return {};
  return without_layout_breaks(chars, breaks);
}

}  // namespace vq::pdf
