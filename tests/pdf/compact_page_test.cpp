// The compact form the analysis keeps of a page must give the same text,
// character indexes and rectangles as the full records it was made from.
#include "text_layer/compact_page.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>

namespace vq::pdf {
namespace {

records::CharIndex at(std::size_t i) { return records::CharIndex{i}; }

bool same_rect(const records::PageRect& a, const records::PageRect& b) {
  const auto bits = [](float f) { return std::bit_cast<std::uint32_t>(f); };
  return bits(a.x0) == bits(b.x0) && bits(a.y0) == bits(b.y0) && bits(a.x1) == bits(b.x1) && bits(a.y1) == bits(b.y1);
}

// Every byte offset of the text gives the character index that a bisection
// of page_text_with_offsets gives; every range gives the same rectangles.
void expect_same_as_full(const std::vector<PageChar>& chars, const std::string& label) {
  SCOPED_TRACE(label);
  const CompactPage compact(chars);
  const PageText full = page_text_with_offsets(chars);
  ASSERT_EQ(compact.text(), full.text);
  ASSERT_EQ(compact.size(), chars.size());
  for (std::size_t offset = 0; offset <= full.text.size() + 1; ++offset) {
    const auto expected = static_cast<std::size_t>(
        std::lower_bound(full.offsets.begin(), full.offsets.end() - 1, offset) - full.offsets.begin());
    ASSERT_EQ(compact.char_index(offset), expected) << "offset " << offset;
  }
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const auto box = compact.box(i);
    ASSERT_EQ(box.has_value(), chars[i].box.has_value()) << "char " << i;
    if (box) {
      EXPECT_TRUE(same_rect(*box, *chars[i].box)) << "char " << i;
    }
  }
  for (std::size_t start = 0; start < chars.size(); start += 7) {
    for (std::size_t end = start; end <= chars.size() + 2; end += 5) {
      const auto from_full = char_range_rects(chars, at(start), at(end));
      const auto from_compact = char_range_rects(compact, at(start), at(end));
      ASSERT_EQ(from_compact.size(), from_full.size()) << start << ".." << end;
      for (std::size_t k = 0; k < from_full.size(); ++k) {
        EXPECT_EQ(from_compact[k].first, from_full[k].first);
        EXPECT_TRUE(same_rect(from_compact[k].rect, from_full[k].rect)) << start << ".." << end;
      }
    }
  }
}

// Lines of mixed characters (ASCII, accented, outside the BMP, blanks),
// generated separators without boxes, boxes sharing their line's bottom and
// top or not, and now and then a NaN coordinate.
std::vector<PageChar> random_page(std::mt19937& rng, std::size_t count) {
  const std::vector<std::string> texts{"a", "Z", "7", " ", "é", "\u00A0", "€", "\U0001F600", "'", "\t"};
  std::vector<PageChar> chars;
  float baseline = 700;
  float x = 50;
  for (std::size_t i = 0; i < count; ++i) {
    const auto roll = static_cast<unsigned>(rng() % 100);
    if (roll < 4) {
      chars.push_back(PageChar{.text = roll < 2 ? "\r" : "\n", .generated = true});
      baseline -= 14;
      x = 50;
      continue;
    }
    PageChar c{.text = texts[rng() % texts.size()]};
    if (roll >= 8) {
      float y0 = baseline, y1 = baseline + 10;
      if (roll < 20) y1 += static_cast<float>(rng() % 3);  // a taller glyph in the line
      if (roll == 20) y0 = std::nanf("");
      // Most characters start where the one before ends; some a space
      // further, a hair further (one bit apart) or at a NaN.
      float x0 = x;
      if (roll >= 21 && roll < 30) x0 += 1.5f;
      if (roll == 30) x0 = std::nextafter(x, 1e9f);
      if (roll == 31) x0 = std::nanf("");
      c.box = records::PageRect{x0, y0, x + 5, y1};
    }
    x += 5;
    chars.push_back(std::move(c));
  }
  return chars;
}

TEST(CompactPage, GivesWhatTheFullRecordsGive) {
  struct Case {
    const char* why;
    std::vector<PageChar> chars;
  };
  const std::vector<Case> cases{
      {"an empty page", {}},
      {"one character", {PageChar{.text = "a", .box = records::PageRect{1, 2, 3, 4}}}},
      {"characters without text, which start where the next one does",
       {PageChar{.text = ""}, PageChar{.text = "b", .box = records::PageRect{1, 2, 3, 4}}, PageChar{.text = ""}}},
      {"a character longer than a flag byte can tell",
       {PageChar{.text = std::string(300, 'x'), .box = records::PageRect{0, 0, 9, 9}}, PageChar{.text = "é"}}},
      {"a character of 40 bytes",
       {PageChar{.text = "a", .box = records::PageRect{0, 0, 1, 9}},
        PageChar{.text = std::string(40, 'x'), .box = records::PageRect{1, 0, 9, 9}}, PageChar{.text = "é"}}},
      {"left edges equal in value but not in bits, and a NaN after a NaN",
       {PageChar{.text = "a", .box = records::PageRect{-1, 0, 0.0f, 9}},
        PageChar{.text = "b", .box = records::PageRect{-0.0f, 0, std::nanf(""), 9}},
        PageChar{.text = "c", .box = records::PageRect{std::nanf(""), 0, 3, 9}},
        PageChar{.text = "d", .box = records::PageRect{3, 0, 4, 9}}}},
  };
  for (const Case& c : cases) expect_same_as_full(c.chars, c.why);

  std::mt19937 rng(18);
  for (std::size_t count : {63u, 64u, 65u, 129u, 1000u}) {
    expect_same_as_full(random_page(rng, count), "random page of " + std::to_string(count));
  }
}

}  // namespace
}  // namespace vq::pdf
