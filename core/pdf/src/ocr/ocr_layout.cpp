// The steps after recognition: cleaning, line order and character synthesis.
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "ocr/ocr.h"
#include "vq/text/unicode.h"

namespace vq::pdf {
namespace {

// Word boxes are fractions of the page, so on a page 842 points high this is about 4.2 points.
constexpr float kSameRowTolerance = 0.005f;

// A NaN would break the ordering that the sorts in order_lines rely on, and would spread into the
// character boxes.
bool finite_box(const OcrWord& w) {
  return std::isfinite(w.x0) && std::isfinite(w.y0) && std::isfinite(w.x1) && std::isfinite(w.y1);
}

// The box is left at its default: a separator stands for no ink, and the generated flag tells it
// from a recognised character.
PageChar separator(char32_t c) {
  PageChar s;
  text::append_utf8(s.text, c);
  s.generated = true;
  return s;
}

}  // namespace

// Takes the lines by value and moves the surviving words out of them. Lines and words keep their
// relative order.
std::vector<OcrLine> clean_lines(std::vector<OcrLine> lines) {
  std::vector<OcrLine> kept;
  kept.reserve(lines.size());
  for (auto& line : lines) {
    OcrLine clean;
    for (auto& word : line.words) {
      if (!finite_box(word) || !text::is_valid_utf8(word.text)) continue;
      std::string_view trimmed = text::trim(word.text);
      if (trimmed.empty()) continue;
      // The trimmed view points into word.text, so a new string is built before the old one is
      // replaced; the view must not be used after this.
      word.text = std::string(trimmed);
      // Puts the corners in ascending order, so that the widths and heights computed in
      // synthesise_chars are never negative.
      if (word.x0 > word.x1) std::swap(word.x0, word.x1);
      if (word.y0 > word.y1) std::swap(word.y0, word.y1);
      clean.words.push_back(std::move(word));
    }
    if (!clean.words.empty()) kept.push_back(std::move(clean));
  }
  return kept;
}

// Comparing two lines by "tops within a tolerance, else higher first" is not
// transitive (a ~ b and b ~ c do not give a ~ c), so std::sort with it is
// undefined. Instead: sort strictly by top, cut the result into bands that
// each start at their highest line and hold the lines within the tolerance
// below it, then order each band left to right.
void order_lines(std::vector<OcrLine>& lines) {
  // Vertical positions grow upwards, so the greatest y1 is the highest line. Requires at least one
  // word in each line, which clean_lines ensures.
  std::ranges::stable_sort(lines, std::ranges::greater{}, [](const OcrLine& l) { return l.words.front().y1; });
  auto band_start = lines.begin();
  while (band_start != lines.end()) {
    const float top = band_start->words.front().y1;
    // Measured from the band's highest line, not from the neighbour: tops of 0.900, 0.897 and
    // 0.893 give a band of the first two, and the third opens the next although it lies only 0.004
    // below the second. The first line differs from itself by zero, so a band is never empty and
    // the loop advances.
    auto band_end = std::find_if(band_start, lines.end(),
                                 [top](const OcrLine& l) { return top - l.words.front().y1 > kSameRowTolerance; });
    std::stable_sort(band_start, band_end,
                     [](const OcrLine& a, const OcrLine& b) { return a.words.front().x0 < b.words.front().x0; });
    band_start = band_end;
  }
}

// Weights are relative to an ordinary letter at 1.0. The switch comes before the capital ranges so
// that I, M and W get their own weight instead of 1.2.
float char_width_weight(char32_t c) {
  switch (c) {
    case U'!': case U'\'': case U'(': case U')': case U',': case U'.': case U':': case U';':
    case U'I': case U'[': case U']': case U'i': case U'j': case U'l': case U'|': case U'\u2019':
      return 0.35f;
    case U'-': case U'/': case U'1': case U'f': case U'r': case U't':
      return 0.6f;
    case U'@': case U'M': case U'W': case U'm': case U'w':
      return 1.4f;
    default:
      break;
  }
  if (c >= U'A' && c <= U'Z') return 1.2f;
  // Accented and non-Latin capitals, such as É, weigh the same as plain ones; the lower bound
  // spares ASCII the property lookup.
  if (c >= 0xC0 && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE)) return 1.2f;
  return 1.0f;
}

std::vector<PageChar> synthesise_chars(std::span<const OcrLine> lines, float page_width, float page_height) {
  std::vector<PageChar> chars;
  std::vector<std::pair<std::string_view, float>> letters;
  for (std::size_t l = 0; l < lines.size(); ++l) {
    // Separators go between lines, not after the last: three lines give two CR LF pairs, and no
    // lines give an empty result.
    if (l > 0) {
      chars.push_back(separator(U'\r'));
      chars.push_back(separator(U'\n'));
    }
    const auto& words = lines[l].words;
    for (std::size_t w = 0; w < words.size(); ++w) {
      if (w > 0) chars.push_back(separator(U' '));
      const OcrWord& word = words[w];
      const float x0 = page_width * word.x0, y0 = page_height * word.y0;
      const float x1 = page_width * word.x1, y1 = page_height * word.y1;
      const float width = x1 - x0;
      const float size = (y1 - y0) * 0.8f;

      letters.clear();
      // One entry per code point, not per byte; next_code_point moves pos past the one it reads.
      // The views refer to the word's own text, which stays unchanged meanwhile.
      for (std::size_t pos = 0; pos < word.text.size();) {
        const std::size_t start = pos;
        const char32_t c = text::next_code_point(word.text, pos);
        letters.emplace_back(std::string_view(word.text).substr(start, pos - start), char_width_weight(c));
      }
      const float total =
          std::max(0.01f, std::accumulate(letters.begin(), letters.end(), 0.0f,
                                          [](float sum, const auto& letter) { return sum + letter.second; }));
      // The word's width is shared by running sums of weight. For "Mil", 42 points wide from x =
      // 100, the weights 1.4, 0.35 and 0.35 total 2.1, giving 100 to 128, 128 to 135 and 135 to
      // 142. Each letter starts at exactly the value where the previous one ended, so rounding
      // opens no gaps inside a word.
      float before = 0;
      for (const auto& [letter, weight] : letters) {
        PageChar c;
        c.text = std::string(letter);
        const float xs = x0 + width * before / total;
        before += weight;
        const float xe = x0 + width * before / total;
        c.box = records::PageRect{xs, y0, xe, y1};
        // The origin is the bottom left corner of the box, the box being all that is known of the
        // baseline.
        c.origin = Point{xs, y0};
        c.size = size;
        chars.push_back(std::move(c));
      }
    }
  }
  return chars;
}

}  // namespace vq::pdf
