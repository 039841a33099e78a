// The detections of pages whose characters are made by hand: numbering,
// character ranges and rectangles of findings chosen by hand, and what the
// document's detection over the page texts gives.
#include "analysis/pdf_analysis_passes.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "vq/detect/reasons.h"

namespace vq::pdf {
namespace {

using detect::Category;
using detect::Finding;

constexpr float kPageHeight = 800;

// A page of lines, each at its own baseline; every character 6 points wide
// and 10 high, drawn (blanks included); lines joined by generated CR LF.
// Without boxes, the characters are read but none has a box.
PageReading page_of(std::uint16_t index, const std::vector<std::pair<std::string, float>>& lines, bool ocr = false,
                    bool boxes = true) {
  // The info fields are set by hand, so they say what the test wants rather than what the
  // characters would give; char_count, for one, is not set here.
  PageReading page;
  std::vector<PageChar> chars;
  page.info.index = index;
  page.info.width = 600;
  page.info.height = kPageHeight;
  page.info.ocr = ocr;
  for (std::size_t l = 0; l < lines.size(); ++l) {
    // The break goes between lines and not after the last one. Its two characters have no box and
    // carry the generated flag, so a finding that covers them alone has nothing to draw.
    if (l > 0) {
      chars.push_back(PageChar{"\r", std::nullopt, std::nullopt, 0, 0, true});
      chars.push_back(PageChar{"\n", std::nullopt, std::nullopt, 0, 0, true});
    }
    const auto& [line, baseline] = lines[l];
    float x = 50;
    // Two counters move at different speeds: i by the bytes of a character, x by 6 points whatever
    // its length. "Réf" takes four bytes but 18 points.
    for (std::size_t i = 0; i < line.size();) {
      // Whole UTF-8 sequences: one character may be several bytes.
      std::size_t length = 1;
      const auto lead = static_cast<unsigned char>(line[i]);
      // The tests go from the highest lead byte down, since 0xF0 would also pass the lower ones.
      // The é of "Réf", 0xC3 0xA9, gives length 2. Lines must be well-formed UTF-8 for the pieces
      // to be whole characters.
      if (lead >= 0xF0) length = 4;
      else if (lead >= 0xE0) length = 3;
      else if (lead >= 0xC0) length = 2;
      PageChar c;
      c.text = line.substr(i, length);
      // Page coordinates grow upward: the baseline is the bottom edge, and a later line is given a
      // smaller baseline.
      if (boxes) c.box = records::PageRect{x, baseline, x + 6, baseline + 10};
      chars.push_back(c);
      x += 6;
      i += length;
    }
  }
  page.chars = CompactPage(chars);
  return page;
}

Finding found(const PageReading& page, std::string_view value, Category category, std::string reason = "Règle") {
  // Start and end are byte offsets into the page's text. The first occurrence is taken, so a test
  // about a later one must build its Finding itself. A value that is not on the page fails the
  // check below without stopping the test.
  const std::size_t start = page.chars.text().find(value);
  EXPECT_NE(start, std::string::npos) << value;
  return Finding{std::string(value), std::move(reason), "K:" + std::string(value), start, start + value.size(),
                 true, category};
}

std::vector<std::string> ids_of(const std::vector<records::Detection>& detections) {
  std::vector<std::string> ids;
  for (const auto& d : detections) ids.push_back(d.id);
  return ids;
}

TEST(DetectPages, FindingWithoutRectangleKeepsItsNumber) {
  const std::vector<PageReading> pages{
      page_of(0, {{"Madame Alice Martin", 700}}),
      page_of(1, {{"Jean Dupont", 700}, {"Paris", 680}}),
  };
  // The second finding of page 2 covers only the generated line break: no
  // box at all.
  const auto detections = page_detections(
      pages, {{found(pages[0], "Alice Martin", Category::personne)},
              {found(pages[1], "Jean Dupont", Category::personne), found(pages[1], "\r\n", Category::terme),
               found(pages[1], "Paris", Category::lieu)}});
  // Numbers are handed out before findings without a box are dropped, so p2-2 is missing and Paris
  // stays p2-3.
  EXPECT_EQ(ids_of(detections), (std::vector<std::string>{"p1-1", "p2-1", "p2-3"}));
  ASSERT_EQ(detections.size(), 3u);
  // The page field counts from 0 while the identifier counts from 1: page 1 goes with p2-3.
  EXPECT_EQ(detections[2].page, 1);
  EXPECT_EQ(detections[2].category_label(), "Code postal et ville");
}

TEST(DetectPages, CoversABoxOnlyWhereACharacterHasOne) {
  const PageReading page = page_of(0, {{"Jean Dupont", 700}, {"Paris", 680}});
  const PageReading unboxed = page_of(0, {{"Jean Dupont", 700}}, false, false);
  struct Row {
    const PageReading* page;
    std::string_view value;
    bool covers;
    const char* why;
  };
  // One character with a box is enough, wherever it stands in the range: the third row starts on a
  // line feed that has none.
  const Row rows[] = {
      {&page, "Jean Dupont", true, "drawn characters"},
      {&page, "\r\n", false, "only the generated line break"},
      {&page, "\nParis", true, "the generated line feed before it has no box, the town has"},
      {&unboxed, "Jean Dupont", false, "characters read without a box"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(covers_a_box(*r.page, found(*r.page, r.value, Category::terme)), r.covers) << r.why;
  }
}

TEST(DetectPages, CharacterRangesCountCharactersNotBytes) {
  // "é" takes two bytes; the finding after it starts at character 7.
  const std::vector<PageReading> pages{page_of(0, {{"Réf. : AB-12345", 700}})};
  const auto detections = page_detections(pages, {{found(pages[0], "AB-12345", Category::identifiant)}});
  ASSERT_EQ(detections.size(), 1u);
  // The seven characters before it are "Réf. : ", and the value has eight, so the range is 7 to 15
  // with the end excluded. Counted in bytes it would be 8 to 16.
  EXPECT_EQ(detections[0].char_start.value, 7u);
  EXPECT_EQ(detections[0].char_end.value, 15u);
  EXPECT_EQ(detections[0].text, "AB-12345");
}

TEST(DetectPages, RectanglesOnTextPagesAndWidenedBoxesOnScans) {
  struct Case {
    bool ocr;
    records::ViewRect rect;
    std::vector<records::PageRect> boxes;
    const char* why;
  };
  // "Jean" covers x 50..74, y 700..710 (h = 10) on an 800-point page.
  const Case cases[] = {
      {false, {50, 90, 24, 10}, {}, "text layer: the characters' own rectangle, no boxes"},
      {true, {48.8f, 89, 28.2f, 12}, {{48.8f, 699, 77, 711}}, "OCR: 12 % left, 30 % right, 10 % above and below"},
  };
  for (const Case& c : cases) {
    const std::vector<PageReading> pages{page_of(0, {{"Jean", 700}}, c.ocr)};
    const auto detections = page_detections(pages, {{found(pages[0], "Jean", Category::personne)}});
    ASSERT_EQ(detections.size(), 1u) << c.why;
    const records::Detection& d = detections[0];
    EXPECT_EQ(d.ocr, c.ocr) << c.why;
    ASSERT_EQ(d.rects.size(), 1u) << c.why;
    // Values such as 48.8 have no exact float, so the edges are compared within a thousandth of a
    // point.
    EXPECT_NEAR(d.rects[0].x, c.rect.x, 1e-3) << c.why;
    EXPECT_NEAR(d.rects[0].y, c.rect.y, 1e-3) << c.why;
    EXPECT_NEAR(d.rects[0].w, c.rect.w, 1e-3) << c.why;
    EXPECT_NEAR(d.rects[0].h, c.rect.h, 1e-3) << c.why;
    // The sizes must agree before the loop indexes both lists.
    ASSERT_EQ(d.boxes.size(), c.boxes.size()) << c.why;
    for (std::size_t i = 0; i < c.boxes.size(); ++i) {
      const std::array got{d.boxes[i].x0, d.boxes[i].y0, d.boxes[i].x1, d.boxes[i].y1};
      const std::array want{c.boxes[i].x0, c.boxes[i].y0, c.boxes[i].x1, c.boxes[i].y1};
      for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], 1e-3) << c.why << " box " << k;
    }
    EXPECT_FALSE(d.area) << c.why;
    EXPECT_FALSE(d.block) << c.why;
  }
}

TEST(DetectPages, FindingOverTwoLinesHasOneRectanglePerLine) {
  const std::vector<PageReading> pages{page_of(0, {{"Maître Jean", 700}, {"Dupont", 680}})};
  // The range runs from the J of Jean to the end of Dupont, six letters on, and so takes in the CR
  // LF between them. The finding's text has a space there; the rectangles follow the range.
  const std::size_t start = pages[0].chars.text().find("Jean");
  const std::size_t end = pages[0].chars.text().find("Dupont") + 6;
  const auto detections =
      page_detections(pages, {{Finding{"Jean Dupont", "Règle", "K", start, end, true, Category::personne}}});
  ASSERT_EQ(detections.size(), 1u);
  ASSERT_EQ(detections[0].rects.size(), 2u);
  // In view coordinates the upper line has the smaller y: 800 - 710 = 90 against 800 - 690 = 110.
  EXPECT_LT(detections[0].rects[0].y, detections[0].rects[1].y) << "first line first";
}

TEST(DetectPages, KnownNameSpreadsToALaterPageAndTheUsersTermsReachEveryPage) {
  const std::vector<PageReading> pages{
      page_of(0, {{"Madame Camille QUESSAC, née le 12/03/1980", 700}}),
      page_of(1, {{"Rien à signaler.", 700}}),
      page_of(2, {{"Courrier de QUESSAC reçu à Lyon", 700}}),
  };
  // A term here is a kind and a value parted by \x1f. The literals are split after it because a
  // hexadecimal escape takes in the hex digits that follow: unsplit, the a of auto would become
  // part of the escape.
  const DetectedPages detected = detect_pages(pages, {"lieu\x1f" "Lyon", "doctype\x1f" "auto"});

  std::vector<std::string> on_page_3;
  for (const auto& d : detected.detections) {
    if (d.page == 2) on_page_3.push_back(d.id + " " + d.text + " " + d.key + " " + d.reason.str());
  }
  // The surname carries the key of the full name read on page 1, so both are treated as one
  // person. Lyon comes from the user's term, as its reason shows, and is numbered after the name.
  EXPECT_EQ(on_page_3, (std::vector<std::string>{
                           "p3-1 QUESSAC PERSONNE:camillequessac Même nom que « Camille QUESSAC »",
                           "p3-2 Lyon LIEU:lyon " + std::string(detect::kUserTermReason),
                       }));
  EXPECT_TRUE(detected.classification.auto_type);
}

TEST(DetectPages, PersonKeysAreUnifiedOverTheDocument) {
  const std::vector<PageReading> pages{
      page_of(0, {{"Monsieur Jean Pierre DURAND", 700}}),
      page_of(1, {{"Monsieur Jean DURAND", 700}}),
  };
  const auto detections = detect_pages(pages, {}).detections;
  ASSERT_EQ(detections.size(), 2u);
  // Both take the key of the longer form. Without it, the second would be PERSONNE:jeandurand, as
  // the next test shows.
  EXPECT_EQ(detections[0].key, "PERSONNE:jeanpierredurand");
  EXPECT_EQ(detections[1].key, "PERSONNE:jeanpierredurand");
}

// A name read on a page but drawn without any box becomes no detection; the
// shorter form elsewhere must not take the key of a detection that is not
// there.
TEST(DetectPages, ANameWithoutABoxLendsNoKey) {
  const std::vector<PageReading> pages{
      page_of(0, {{"Monsieur Jean Pierre DURAND", 700}}, false, false),
      page_of(1, {{"Monsieur Jean DURAND", 700}}),
  };
  const auto detections = detect_pages(pages, {}).detections;
  ASSERT_EQ(detections.size(), 1u);
  EXPECT_EQ(detections[0].text, "Jean DURAND");
  EXPECT_EQ(detections[0].key, "PERSONNE:jeandurand");
}

// Letting each page go once its detections are made must change none of
// them, nor their order across pages, nor the page's info.
TEST(DetectPages, LettingThePagesGoGivesTheSameDetections) {
  // The list is not const because detect_pages_letting_go empties its pages. The second page has
  // no boxes, so the comparison also covers a name that gives no detection.
  std::vector<PageReading> pages{
      page_of(0, {{"Madame Camille QUESSAC, née le 12/03/1980", 700}}),
      page_of(1, {{"Monsieur Jean DURAND", 700}}, false, false),
      page_of(2, {{"Rien à signaler.", 700}}),
      page_of(3, {{"Courrier de QUESSAC et de Jean DURAND reçu à Lyon", 700}, {"Lyon, le 3 mai", 680}}),
  };
  const detect::TermList terms{"lieu\x1f" "Lyon"};
  // This call must come first: after the other one the pages hold no characters to detect in.
  const DetectedPages kept = detect_pages(pages, terms);
  const DetectedPages let_go = detect_pages_letting_go(pages, terms);
  // Two empty lists would also be equal, so the comparison counts only if there is something to
  // compare.
  ASSERT_GT(kept.detections.size(), 3u);
  EXPECT_EQ(let_go.detections, kept.detections);
  for (std::size_t position = 0; position < pages.size(); ++position) {
    EXPECT_EQ(pages[position].info.index, position);
    EXPECT_EQ(pages[position].chars.size(), 0u);
  }
}

}  // namespace
}  // namespace vq::pdf
