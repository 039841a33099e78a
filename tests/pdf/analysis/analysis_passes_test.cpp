// The detection passes on pages whose characters are made by hand, with the
// detection steps scripted: numbering, character ranges, rectangles, what
// pass 1 sees and what it hands to pass 2.
#include "pdf_analysis_passes.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "vq/detect/propagation.h"

namespace vq::pdf {
namespace {

using detect::Category;
using detect::Finding;

constexpr float kPageHeight = 800;

// A page of lines, each at its own baseline; every character 6 points wide
// and 10 high, drawn (blanks included); lines joined by generated CR LF.
PageReading page_of(std::uint16_t index, const std::vector<std::pair<std::string, float>>& lines, bool ocr = false) {
  PageReading page;
  page.info.index = index;
  page.info.width = 600;
  page.info.height = kPageHeight;
  page.info.ocr = ocr;
  for (std::size_t l = 0; l < lines.size(); ++l) {
    if (l > 0) {
      page.chars.push_back(PageChar{"\r", std::nullopt, std::nullopt, 0, 0, true});
      page.chars.push_back(PageChar{"\n", std::nullopt, std::nullopt, 0, 0, true});
    }
    const auto& [line, baseline] = lines[l];
    float x = 50;
    for (std::size_t i = 0; i < line.size();) {
      // Whole UTF-8 sequences: one character may be several bytes.
      std::size_t length = 1;
      const auto lead = static_cast<unsigned char>(line[i]);
      if (lead >= 0xF0) length = 4;
      else if (lead >= 0xE0) length = 3;
      else if (lead >= 0xC0) length = 2;
      PageChar c;
      c.text = line.substr(i, length);
      c.box = records::PageRect{x, baseline, x + 6, baseline + 10};
      page.chars.push_back(c);
      x += 6;
      i += length;
    }
  }
  page.text = page_text_with_offsets(page.chars);
  return page;
}

Finding found(const PageReading& page, std::string_view value, Category category, std::string reason = "Règle") {
  const std::size_t start = page.text.text.find(value);
  EXPECT_NE(start, std::string::npos) << value;
  return Finding{std::string(value), std::move(reason), "K:" + std::string(value), start, start + value.size(),
                 true, category};
}

// Answers by page text; records the terms of every call.
struct ScriptedSteps {
  std::map<std::string, std::vector<Finding>> pass1, pass2;
  std::vector<detect::TermList> pass1_terms, pass2_terms;
  std::vector<std::vector<Finding>> known_seen;
  bool real_propagation = false;

  DetectionSteps steps() {
    return {
        [this](std::string_view text, const detect::TermList& terms) {
          pass1_terms.push_back(terms);
          return pass1[std::string(text)];
        },
        [this](std::string_view text, const detect::TermList& terms) {
          pass2_terms.push_back(terms);
          return pass2[std::string(text)];
        },
        [this](std::string_view text, std::vector<Finding>& findings, std::span<const Finding> known) {
          known_seen.emplace_back(known.begin(), known.end());
          if (real_propagation) detect::propagate_findings(text, findings, known);
        },
    };
  }
};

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
  ScriptedSteps script;
  script.pass2[pages[0].text.text] = {found(pages[0], "Alice Martin", Category::personne)};
  // The second finding covers only the generated line break: no box at all.
  script.pass2[pages[1].text.text] = {found(pages[1], "Jean Dupont", Category::personne),
                                      found(pages[1], "\r\n", Category::terme),
                                      found(pages[1], "Paris", Category::lieu)};
  const auto detections = detect_pages(pages, {}, script.steps());
  EXPECT_EQ(ids_of(detections), (std::vector<std::string>{"p1-1", "p2-1", "p2-3"}));
  ASSERT_EQ(detections.size(), 3u);
  EXPECT_EQ(detections[2].page, 1);
  EXPECT_EQ(detections[2].category_label, "Code postal et ville");
}

TEST(DetectPages, PassOneSeesNoTermsAndHandsOnOnlySpreadableCategories) {
  const std::vector<PageReading> pages{
      page_of(0, {{"Camille Durand le 12/03/2021", 700}}),
      page_of(1, {{"ACME SARL camille@exemple.fr Lyon", 700}}),
  };
  ScriptedSteps script;
  script.pass1[pages[0].text.text] = {found(pages[0], "Camille Durand", Category::personne),
                                      found(pages[0], "12/03/2021", Category::date)};
  // The same person again on page 2, found elsewhere on its page: spread once.
  Finding again = script.pass1[pages[0].text.text][0];
  again.start += 3;
  again.end += 3;
  script.pass1[pages[1].text.text] = {again, found(pages[1], "ACME SARL", Category::societe),
                                      found(pages[1], "camille@exemple.fr", Category::email),
                                      found(pages[1], "Lyon", Category::lieu)};
  const detect::TermList user_terms{"terme\x1f" "Durand", "doctype\x1f" "auto"};
  detect_pages(pages, user_terms, script.steps());

  ASSERT_EQ(script.pass1_terms.size(), 2u);
  for (const auto& terms : script.pass1_terms) EXPECT_TRUE(terms.empty()) << "pass 1 saw the user's terms";
  ASSERT_EQ(script.pass2_terms.size(), 2u);
  for (const auto& terms : script.pass2_terms) EXPECT_EQ(terms, user_terms);

  // Every page of pass 2 gets the same known values, from all pages, in order.
  ASSERT_EQ(script.known_seen.size(), 2u);
  for (const auto& known : script.known_seen) {
    std::vector<std::string> values;
    for (const Finding& f : known) values.push_back(f.value);
    EXPECT_EQ(values, (std::vector<std::string>{"Camille Durand", "ACME SARL", "Lyon"}));
  }
}

TEST(DetectPages, CharacterRangesCountCharactersNotBytes) {
  // "é" takes two bytes; the finding after it starts at character 7.
  const std::vector<PageReading> pages{page_of(0, {{"Réf. : AB-12345", 700}})};
  ScriptedSteps script;
  script.pass2[pages[0].text.text] = {found(pages[0], "AB-12345", Category::identifiant)};
  const auto detections = detect_pages(pages, {}, script.steps());
  ASSERT_EQ(detections.size(), 1u);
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
    ScriptedSteps script;
    script.pass2[pages[0].text.text] = {found(pages[0], "Jean", Category::personne)};
    const auto detections = detect_pages(pages, {}, script.steps());
    ASSERT_EQ(detections.size(), 1u) << c.why;
    const records::Detection& d = detections[0];
    EXPECT_EQ(d.ocr, c.ocr) << c.why;
    ASSERT_EQ(d.rects.size(), 1u) << c.why;
    EXPECT_NEAR(d.rects[0].x, c.rect.x, 1e-3) << c.why;
    EXPECT_NEAR(d.rects[0].y, c.rect.y, 1e-3) << c.why;
    EXPECT_NEAR(d.rects[0].w, c.rect.w, 1e-3) << c.why;
    EXPECT_NEAR(d.rects[0].h, c.rect.h, 1e-3) << c.why;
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
  ScriptedSteps script;
  const std::size_t start = pages[0].text.text.find("Jean");
  const std::size_t end = pages[0].text.text.find("Dupont") + 6;
  script.pass2[pages[0].text.text] = {Finding{"Jean Dupont", "Règle", "K", start, end, true, Category::personne}};
  const auto detections = detect_pages(pages, {}, script.steps());
  ASSERT_EQ(detections.size(), 1u);
  ASSERT_EQ(detections[0].rects.size(), 2u);
  EXPECT_LT(detections[0].rects[0].y, detections[0].rects[1].y) << "first line first";
}

TEST(DetectPages, KnownNameSpreadsToALaterPageButADateDoesNot) {
  const std::vector<PageReading> pages{
      page_of(0, {{"Madame Camille DURAND, née le 12/03/1980", 700}}),
      page_of(1, {{"Rien à signaler.", 700}}),
      page_of(2, {{"Courrier de Camille DURAND du 12/03/1980", 700}}),
  };
  ScriptedSteps script;
  script.real_propagation = true;
  const Finding name{"Camille DURAND", "Nom précédé d'une civilité", "PERSONNE:camilledurand", 7, 21, true,
                     Category::personne};
  const Finding date = found(pages[0], "12/03/1980", Category::date);
  script.pass1[pages[0].text.text] = {name, date};
  script.pass2[pages[0].text.text] = {name, date};
  // Detection over page 3 alone finds nothing there.
  const auto detections = detect_pages(pages, {}, script.steps());

  std::vector<std::string> on_page_3;
  for (const auto& d : detections) {
    if (d.page == 2) on_page_3.push_back(d.text + " " + d.key);
  }
  EXPECT_EQ(on_page_3, (std::vector<std::string>{"Camille DURAND PERSONNE:camilledurand"}));
}

TEST(DetectPages, PersonKeysAreUnifiedOverTheDocument) {
  const std::vector<PageReading> pages{
      page_of(0, {{"Jean Pierre DURAND", 700}}),
      page_of(1, {{"Jean DURAND", 700}}),
  };
  ScriptedSteps script;
  script.pass2[pages[0].text.text] = {
      Finding{"Jean Pierre DURAND", "Règle", "PERSONNE:jeanpierredurand", 0, 18, true, Category::personne}};
  script.pass2[pages[1].text.text] = {
      Finding{"Jean DURAND", "Règle", "PERSONNE:jeandurand", 0, 11, true, Category::personne}};
  const auto detections = detect_pages(pages, {}, script.steps());
  ASSERT_EQ(detections.size(), 2u);
  EXPECT_EQ(detections[0].key, "PERSONNE:jeanpierredurand");
  EXPECT_EQ(detections[1].key, "PERSONNE:jeanpierredurand");
}

}  // namespace
}  // namespace vq::pdf
