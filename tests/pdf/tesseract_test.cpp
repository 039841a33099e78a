// Real recognition through Tesseract, on scans rendered from text pages whose
// text layer says where every word was drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <thread>
#include <random>

#include "engine/document.h"
#include "text_layer/page_chars.h"
#include "test_support.h"
#include "vq/detect/category.h"
#include "vq/pdf/pdf_analysis.h"
#include "vq/pdf/rects.h"
#include "vq/text/unicode.h"

namespace vq::pdf {
namespace {

constexpr double kA4Width = 595, kA4Height = 842;

struct Reading {
  std::string text;
  bool from_ocr = false;
  std::vector<records::ViewRect> boxes;
};

Reading read_scan(const test::Bytes& pdf) {
  test::engine().use_recogniser(nullptr);  // the default: Tesseract
  Reading out;
  auto document = open_pdf(pdf);
  EXPECT_TRUE(document.has_value()) << document.error();
  auto page = document->load_page(0);
  EXPECT_TRUE(page.has_value()) << page.error();
  auto read = page_chars(test::engine(), document_key(pdf), *page, 0);
  EXPECT_TRUE(read.has_value()) << read.error();
  if (!read) return out;
  out.text = page_text_with_offsets(read->chars).text;
  out.from_ocr = read->from_ocr;
  auto boxes = page_word_rects(test::session(), pdf, 0);  // from the cache
  EXPECT_TRUE(boxes.has_value()) << boxes.error();
  if (boxes) out.boxes = std::move(*boxes);
  return out;
}

// Words recognised where the text layer put them: the same left and right
// edges within a few points, and the inked box inside the font's line box.
void expect_in_place(const std::vector<records::ViewRect>& recognised, const std::vector<records::ViewRect>& drawn) {
  ASSERT_EQ(recognised.size(), drawn.size());
  constexpr float kSlack = 3;
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    const records::ViewRect& r = recognised[i];
    const records::ViewRect& d = drawn[i];
    EXPECT_NEAR(r.x, d.x, kSlack) << "word " << i;
    EXPECT_NEAR(r.x + r.w, d.x + d.w, kSlack) << "word " << i;
    EXPECT_GE(r.y, d.y - kSlack) << "word " << i << " starts above its line";
    EXPECT_LE(r.y + r.h, d.y + d.h + kSlack) << "word " << i << " ends below its line";
  }
}

class TesseractOcr : public ::testing::Test {
 protected:
  // Tesseract's models are released before the process ends: its own static
  // cache complains of a leak when it goes first.
  void TearDown() override { test::engine().use_recogniser(nullptr); }
};

TEST_F(TesseractOcr, RenderedAddressPageComesBackWordForWordInPlace) {
  const test::PlacedText lines{{"Jean Dupont, 12 rue de la Paix, 75002 Paris", {72, 700}}};
  auto drawn = page_word_rects(test::session(), test::text_page(kA4Width, kA4Height, lines), 0);
  ASSERT_TRUE(drawn.has_value()) << drawn.error();

  const Reading scan = read_scan(test::scanned_page(kA4Width, kA4Height, lines));
  EXPECT_TRUE(scan.from_ocr);
  EXPECT_EQ(scan.text, "Jean Dupont, 12 rue de la Paix, 75002 Paris");
  expect_in_place(scan.boxes, *drawn);
}

// A form as scanned: a frame of rules around the text, a blotched patch
// where a photo would be, a row of bars. Tesseract finds "words" in the
// blotches; none with a letter or a digit may come back, since detection
// would read them as names or numbers.
TEST_F(TesseractOcr, RulesAndSpecklesOfAScanAddNoWords) {
  const test::PlacedText lines{{"Madame Claire Martin", {72, 700}}, {"3 avenue Foch 69006 Lyon", {72, 670}}};
  auto drawn = page_word_rects(test::session(), test::text_page(kA4Width, kA4Height, lines), 0);
  ASSERT_TRUE(drawn.has_value()) << drawn.error();

  const auto mark = [](fpdf::BITMAP bitmap) {
    const auto& api = fpdf::pdfium();
    const auto fill = [&](int x, int y, int w, int h, unsigned long colour) {
      api.FPDFBitmap_FillRect(bitmap, x, y, w, h, colour);
    };
    constexpr unsigned long kBlack = 0xFF000000ul;
    // A frame 2 pixels thick around the address, and a rule under it.
    fill(150, 320, 1200, 3, kBlack);
    fill(150, 540, 1200, 3, kBlack);
    fill(150, 320, 3, 223, kBlack);
    fill(1347, 320, 3, 223, kBlack);
    fill(150, 620, 1400, 2, kBlack);
    // A speckled square of random grey dots.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> offset(0, 399), grey(0, 255);
    for (int i = 0; i < 1500; ++i) {
      const auto g = static_cast<unsigned long>(grey(random));
      fill(300 + 2 * offset(random), 900 + offset(random), 14, 14, 0xFF000000ul | g << 16 | g << 8 | g);
    }
    // A row of bars, like a barcode or a fence in a photo.
    for (int k = 0; k < 40; ++k) fill(200 + k * 30, 1500 + (k % 7) * 9, 12, 40, kBlack);
  };
  const Reading scan = read_scan(test::scanned_page(kA4Width, kA4Height, lines, 14, mark));
  EXPECT_TRUE(scan.from_ocr);
  const std::string address = "Madame Claire Martin\r\n3 avenue Foch 69006 Lyon";
  ASSERT_TRUE(scan.text.starts_with(address)) << scan.text;
  std::string rest = scan.text.substr(address.size());
  std::ranges::replace_if(rest, [](char c) { return c == '\r' || c == '\n'; }, '|');
  for (std::size_t pos = 0; pos < rest.size();)
    EXPECT_FALSE(text::is_alphanumeric(text::next_code_point(rest, pos))) << "junk after the address: " << rest;
  ASSERT_GE(scan.boxes.size(), drawn->size());
  expect_in_place(std::vector(scan.boxes.begin(), scan.boxes.begin() + std::ssize(*drawn)), *drawn);
}

// Two documents scanned, read from two threads at once: the workers'
// Tesseracts run side by side, and each document gets its own words, none of
// the other's.
TEST_F(TesseractOcr, TwoScannedDocumentsReadAtOnceGetTheirOwnWords) {
  test::engine().use_recogniser(nullptr);
  const std::array<std::string, 2> texts{"Jean Dupont, 12 rue de la Paix, 75002 Paris",
                                         "Marie Martin, 8 avenue Foch, 69006 Lyon"};
  std::array<test::Bytes, 2> scans;
  for (std::size_t i = 0; i < texts.size(); ++i)
    scans[i] = test::scanned_page(kA4Width, kA4Height, {{texts[i], {72, 700}}});

  std::array<std::string, 2> read;
  const auto read_one = [&](std::size_t i) {
    auto document = open_pdf(scans[i]);
    ASSERT_TRUE(document.has_value()) << document.error();
    auto page = document->load_page(0);
    ASSERT_TRUE(page.has_value()) << page.error();
    auto chars = page_chars(test::engine(), document_key(scans[i]), *page, 0);
    ASSERT_TRUE(chars.has_value()) << chars.error();
    EXPECT_TRUE(chars->from_ocr);
    read[i] = page_text_with_offsets(chars->chars).text;
  };
  std::thread first(read_one, 0), second(read_one, 1);
  first.join();
  second.join();
  EXPECT_EQ(read[0], texts[0]);
  EXPECT_EQ(read[1], texts[1]);
}

// The pages of a scan are recognised side by side and may finish in any
// order; the analysis puts each page's words back on its own page.
TEST_F(TesseractOcr, PagesOfAScanKeepTheirOwnWordsInTheAnalysis) {
  test::engine().use_recogniser(nullptr);
  const std::vector<std::string> names{"Madame Camille DURAND", "Monsieur Paul LEROY", "Madame Anne MOREAU",
                                       "Monsieur Louis GARNIER"};
  std::vector<test::PlacedText> pages;
  for (const std::string& name : names) pages.push_back({{name + ", 12 rue des Lilas, 69003 Lyon", {72, 700}}});
  const test::Bytes scan = test::scanned_pages(kA4Width, kA4Height, pages);

  auto analysis = analyse_pdf(test::session(), scan, {});
  ASSERT_TRUE(analysis.has_value()) << analysis.error();
  EXPECT_EQ(analysis->ocr_pages, (std::vector<std::uint16_t>{0, 1, 2, 3}));
  std::vector<std::string> found(names.size());
  for (const records::Detection& d : analysis->detections) {
    if (d.category != detect::Category::personne) continue;
    ASSERT_LT(d.page, names.size());
    if (found[d.page].empty()) found[d.page] = d.text;
  }
  for (std::size_t page = 0; page < names.size(); ++page) {
    EXPECT_FALSE(found[page].empty()) << "no name found on page " << page;
    EXPECT_NE(names[page].find(found[page]), std::string::npos)
        << "page " << page << " shows « " << found[page] << " »";
  }
}

}  // namespace
}  // namespace vq::pdf
