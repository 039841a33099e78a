// OCR of pages without a usable text layer, with a scripted recogniser: the
// render size, the line order, the separators, the character boxes, the
// fallback rules of page_chars and the cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "ocr/ocr.h"
#include "text_layer/page_chars.h"
#include "test_support.h"
#include "vq/pdf/rects.h"

namespace vq::pdf {
namespace {

using test::Bytes;

// Coordinates are fractions of the page with y growing upwards: on a page 200 points high, y0 =
// 0.5 lies 100 points above the bottom edge, and y1 is the top of the word.
OcrWord word(std::string text, float x0, float y0, float x1, float y1) { return OcrWord{std::move(text), x0, y0, x1, y1}; }

// A page holding one grey image, marked by `seed` so that every test has a
// document of its own in the engine's OCR cache.
Bytes image_page(double width, double height, int seed) {
  const auto& api = fpdf::pdfium();
  test::engine();
  BitmapHandle bitmap(api.FPDFBitmap_CreateEx(8, 8, fpdf::kBitmapBGRx, nullptr, 0));
  api.FPDFBitmap_FillRect(bitmap.get(), 0, 0, 8, 8, 0xFFFFFFFFul);
  // The seed picks the one black pixel: column seed % 8, row seed / 8 % 8. Seed 1 marks (1, 0) and
  // seed 9 marks (1, 1). Seeds from 0 to 63 give different images; 64 would give the image of 0
  // again, and with the same page size the same picture.
  api.FPDFBitmap_FillRect(bitmap.get(), seed % 8, seed / 8 % 8, 1, 1, 0xFF000000ul);
  test::PdfBuilder builder;
  builder.page(width, height).image(bitmap.get(), test::Transform{width, 0, 0, height, 0, 0});
  return builder.save();
}

// Takes the road from file bytes to characters for page 0. The cache key is computed from the same
// bytes, so a second call with an equal document can be answered from the cache, while a test that
// needs a fresh recognition must pass different bytes.
std::expected<PageChars, std::string> read_page(const Bytes& pdf) {
  auto document = open_pdf(pdf);
  if (!document) return std::unexpected(document.error());
  auto page = document->load_page(0);
  if (!page) return std::unexpected(page.error());
  return page_chars(test::engine(), document_key(pdf), *page, 0);
}

// The recogniser is shared with the engine, so the test can still read its call count and last
// image, or set its error, after handing it over. Tests call this before reading a page, since the
// engine outlives a single test.
std::shared_ptr<test::ScriptedRecogniser> script(std::vector<OcrLine> lines) {
  auto recogniser = std::make_shared<test::ScriptedRecogniser>(std::move(lines));
  test::engine().use_recogniser(recogniser);
  return recogniser;
}

std::string joined(const std::vector<PageChar>& chars) { return page_text_with_offsets(chars).text; }

// The width is fixed first and the height follows from it. For A4, 595 * 250 / 72 = 2065.97 is cut
// to 2065, then 842 * 2065 / 595 = 2922.2 gives 2922; scaling the height by itself would give
// 2923. At 200 points the width would be 694, so it is raised to 1200 and the height becomes 300 *
// 6 = 1800.
TEST(OcrRenderSize, TwoHundredFiftyDotsPerInchWithinBounds) {
  struct Case {
    float width, height;
    int pixels_wide, pixels_high;
    const char* why;
  };
  const Case cases[] = {
      {595, 842, 2065, 2922, "A4 at 250 dpi"},
      {200, 300, 1200, 1800, "narrow page raised to 1200"},
      {1000, 1000, 3000, 3000, "wide page lowered to 3000"},
      {14400, 14400, 3000, 3000, "largest page box PDF allows"},
  };
  for (const auto& c : cases) {
    auto size = ocr_render_size(c.width, c.height);
    ASSERT_TRUE(size.has_value()) << c.why << ": " << size.error();
    EXPECT_EQ(size->width, c.pixels_wide) << c.why;
    EXPECT_EQ(size->height, c.pixels_high) << c.why;
  }
}

// Bounding the width does not bound the height: a width of 0.001 raised to 1200 pixels turns a
// height of 1 into 1.2 million. At the other end, 200 by 0.0001 gives 0.0006 of a pixel. NaN needs
// care because it compares false with everything, so a plain test for "zero or less" lets it
// through.
TEST(OcrRenderSize, AbsurdBitmapsAreRefusedNotAllocated) {
  struct Case {
    float width, height;
    const char* why;
  };
  const Case cases[] = {
      {1, 14400, "a sliver of a page would need 1200 x 17 million pixels"},
      {0.001f, 1, "tiny width"},
      {200, 0.0001f, "height rounds to no pixel"},
      {0, 842, "empty box"},
      {-595, 842, "negative width"},
      {NAN, 842, "not a number"},
      {INFINITY, 842, "infinite"},
  };
  for (const auto& c : cases) {
    auto size = ocr_render_size(c.width, c.height);
    ASSERT_FALSE(size.has_value()) << c.why;
    EXPECT_TRUE(size.error().starts_with("Rendu OCR : ")) << c.why << ": " << size.error();
  }
}

// A line's top is y1, and lines whose tops lie within 0.005 of the highest one form a band read
// from left to right. In the chain case a (0.900) and b (0.896) share a band, where b is further
// left; c (0.892) is 0.008 below a, though just 0.004 below b.
TEST(OrderLines, TopsWithinToleranceReadLeftToRightOthersTopDown) {
  struct Case {
    std::vector<OcrLine> lines;
    std::vector<std::string> expected;  // first word of each line, in order
    const char* why;
  };
  const Case cases[] = {
      {{{{word("droite", 0.6f, 0.8f, 0.7f, 0.904f)}}, {{word("gauche", 0.1f, 0.8f, 0.2f, 0.900f)}}},
       {"gauche", "droite"},
       "tops 0.004 apart: left first although the right one is higher"},
      {{{{word("bas", 0.1f, 0.7f, 0.2f, 0.894f)}}, {{word("haut", 0.6f, 0.8f, 0.7f, 0.900f)}}},
       {"haut", "bas"},
       "tops 0.006 apart: the higher one first"},
      {{{{word("c", 0.1f, 0, 0.2f, 0.892f)}}, {{word("b", 0.3f, 0, 0.4f, 0.896f)}}, {{word("a", 0.5f, 0, 0.6f, 0.900f)}}},
       {"b", "a", "c"},
       "a chain of near tops: the band is measured from its highest line, so c starts a band of its own"},
      {{{{word("deux", 0.5f, 0, 0.6f, 0.5f)}}, {{word("un", 0.5f, 0, 0.6f, 0.5f)}}},
       {"deux", "un"},
       "equal lines keep the recogniser's order"},
  };
  for (const auto& c : cases) {
    // order_lines sorts in place and the cases are const, hence the copy.
    auto lines = c.lines;
    order_lines(lines);
    std::vector<std::string> got;
    for (const auto& l : lines) got.push_back(l.words.front().text);
    EXPECT_EQ(got, c.expected) << c.why;
  }
}

// "Within the tolerance" is not transitive: a can be near b and b near c while a and c are apart.
// A comparison built on it is no strict weak ordering, which std::sort requires, and the result
// could then change with the input order.
TEST(OrderLines, ResultDoesNotDependOnTheRecognisersOrder) {
  // With a tolerance comparison this is where std::sort goes wrong: many
  // lines whose tops are spread finer than the tolerance.
  std::vector<OcrLine> lines;
  // A fixed seed makes a failing order reproducible.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> unit(0, 1);
  for (int i = 0; i < 300; ++i) {
    // The tops run from 0.5 to 0.5299 in steps of 0.0001, so one band covers about fifty lines
    // whose random left edges decide their order.
    const float top = 0.5f + 0.0001f * static_cast<float>(i);
    lines.push_back(OcrLine{{word(std::to_string(i), unit(random), 0, 1, top)}});
  }
  auto reference = lines;
  order_lines(reference);
  for (int round = 0; round < 5; ++round) {
    std::shuffle(lines.begin(), lines.end(), random);
    auto ordered = lines;
    order_lines(ordered);
    ASSERT_EQ(ordered.size(), reference.size());
    for (std::size_t i = 0; i < ordered.size(); ++i)
      ASSERT_EQ(ordered[i].words.front().text, reference[i].words.front().text) << "position " << i;
  }
  // Every band spans at most the tolerance, and bands go down the page.
  for (std::size_t i = 1; i < reference.size(); ++i) {
    // A line may stand above its predecessor if both share a band and it lies further right. The
    // limit is slightly over the tolerance of 0.005 to leave room for float rounding.
    const float above = reference[i - 1].words.front().y1, here = reference[i].words.front().y1;
    if (here > above) {
      EXPECT_LT(here - above, 0.0051f) << "line " << i << " sorted below a line more than the tolerance lower";
    }
  }
}

// The weights are relative widths, used to divide a word's box among its letters. U+00D7 is a case
// of its own because it sits among the accented capitals of Latin-1, where a plain range test
// would give it 1.2.
TEST(CharWidthWeight, TableOfWeights) {
  struct Case {
    char32_t c;
    float weight;
    const char* why;
  };
  const Case cases[] = {
      {U'i', 0.35f, "narrow letter"}, {U'I', 0.35f, "narrow capital"}, {U'\u2019', 0.35f, "typographic apostrophe"},
      {U'|', 0.35f, "bar"},           {U'1', 0.6f, "narrow digit"},    {U'f', 0.6f, "narrow-ish letter"},
      {U'M', 1.4f, "wide capital"},   {U'w', 1.4f, "wide letter"},     {U'@', 1.4f, "at sign"},
      {U'A', 1.2f, "capital"},        {U'É', 1.2f, "accented capital"}, {U'Ω', 1.2f, "Greek capital"},
      {U'a', 1.0f, "lower case"},     {U'é', 1.0f, "accented lower case"}, {U'7', 1.0f, "other digit"},
      {U'×', 1.0f, "U+00D7 is not upper case"},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(char_width_weight(c.c), c.weight) << c.why;
}

// On this page of 100 by 200 points the word spans x from 10 to 22 and y from 100 to 120. Each
// character keeps the full height of the word, and its origin is the lower left corner of its own
// box.
TEST(SynthesiseChars, WordBoxIsSharedByCharacterWeights) {
  // "Ma" over 12 points: weights 1.4 and 1.0 of 2.4, so 7 and 5 points.
  const std::vector<OcrLine> lines{{{word("Ma", 0.1f, 0.5f, 0.22f, 0.6f)}}};
  const auto chars = synthesise_chars(lines, 100, 200);
  ASSERT_EQ(chars.size(), 2u);
  EXPECT_NEAR(chars[0].box->x0, 10, 1e-4);
  EXPECT_NEAR(chars[0].box->x1, 17, 1e-4);
  EXPECT_NEAR(chars[1].box->x0, 17, 1e-4);
  EXPECT_NEAR(chars[1].box->x1, 22, 1e-4);
  EXPECT_NEAR(chars[1].box->y0, 100, 1e-4);
  EXPECT_NEAR(chars[1].box->y1, 120, 1e-4);
  EXPECT_EQ(chars[1].origin, (Point{chars[1].box->x0, 100}));
  EXPECT_NEAR(chars[0].size, 16, 1e-4);  // 0.8 of the word's 20-point height
  EXPECT_FALSE(chars[0].generated);
}

// The separators carry no box, origin or size, so code that places characters must expect some
// without a box.
TEST(SynthesiseChars, LinesAreSeparatedByCrLfAndWordsBySpaces) {
  const std::vector<OcrLine> lines{
      {{word("Jean", 0, 0.9f, 0.1f, 1), word("Dupont", 0.2f, 0.9f, 0.3f, 1)}},
      {{word("12", 0, 0.8f, 0.1f, 0.9f), word("rue", 0.2f, 0.8f, 0.3f, 0.9f)}},
      {{word("75002", 0, 0.7f, 0.1f, 0.8f), word("Paris", 0.2f, 0.7f, 0.3f, 0.8f)}},
  };
  const auto chars = synthesise_chars(lines, 595, 842);
  EXPECT_EQ(joined(chars), "Jean Dupont\r\n12 rue\r\n75002 Paris");
  int separators = 0;
  for (const auto& c : chars) {
    if (!c.generated) continue;
    ++separators;
    EXPECT_EQ(c, (PageChar{.text = c.text, .generated = true})) << "separator '" << c.text << "'";
  }
  // CR and LF are separate characters: two line breaks give four, and the three spaces between
  // words make seven. The last line has no break after it.
  EXPECT_EQ(separators, 2 * 2 + 3);
}

// Words are judged one by one, and a line goes once it has no word left. Here the second line
// loses both words, one for its NaN coordinate and one for text that is not valid UTF-8, so index
// 1 of the result is the third line, with its spaces trimmed.
TEST(CleanLines, DropsWhatCannotBePlacedOrRead) {
  std::vector<OcrLine> lines{
      {{word("  ", 0, 0, 1, 1), word("bon", 0.3f, 0.2f, 0.1f, 0.1f)}},  // reversed box is put right
      {{word("nan", NAN, 0, 1, 1), word("\xff", 0, 0, 1, 1)}},           // nothing left: line dropped
      {{word(" mot ", 0, 0, 1, 1)}},
  };
  const auto clean = clean_lines(lines);
  ASSERT_EQ(clean.size(), 2u);
  ASSERT_EQ(clean[0].words.size(), 1u);
  EXPECT_EQ(clean[0].words[0].text, "bon");
  EXPECT_LE(clean[0].words[0].x0, clean[0].words[0].x1);
  EXPECT_LE(clean[0].words[0].y0, clean[0].words[0].y1);
  EXPECT_EQ(clean[1].words[0].text, "mot");
}

// The same seed serves all three rounds because the page sizes already make the documents differ.
// A cache hit would leave last_width at the value of the round before. The last width, 1000 * 250
// / 72 = 3472, is lowered to 3000.
TEST(PageChars, ImageOnlyPageIsReadByOcrAtTheRenderWidth) {
  auto recogniser = script({{{word("Bonjour", 0.1f, 0.8f, 0.3f, 0.82f)}}});
  for (auto [width, height, pixels] : {std::tuple{595.0, 842.0, 2065}, std::tuple{200.0, 300.0, 1200},
                                       std::tuple{1000.0, 700.0, 3000}}) {
    auto read = read_page(image_page(width, height, 1));
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_TRUE(read->from_ocr);
    EXPECT_EQ(joined(read->chars), "Bonjour");
    EXPECT_EQ(recogniser->last_width, pixels) << width << " points wide";
    EXPECT_NEAR(read->chars[0].box->x0, 0.1 * width, 0.01);
  }
}

// The scripted word differs from the page's text, so the result shows which source was used, and
// the call count shows that OCR was not even tried.
TEST(PageChars, PageWithTextIsNotSentToOcr) {
  auto recogniser = script({{{word("faux", 0, 0, 1, 1)}}});
  test::PdfBuilder builder;
  auto read = read_page(builder.page(300, 300).text("Texte", 20, 200).save());
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_FALSE(read->from_ocr);
  EXPECT_EQ(joined(read->chars), "Texte");
  EXPECT_EQ(recogniser->calls, 0);
}

// Nothing is drawn here, not even spaces, so there is nothing to recognise and the empty result is
// not an error. This differs from a page of drawn spaces, which does go to OCR.
TEST(PageChars, EmptyPageGivesNoCharactersAndNoOcr) {
  auto recogniser = script({{{word("faux", 0, 0, 1, 1)}}});
  test::PdfBuilder builder;
  auto read = read_page(builder.page(300, 301).save());
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_FALSE(read->from_ocr);
  EXPECT_TRUE(read->chars.empty());
  EXPECT_EQ(recogniser->calls, 0);
}

TEST(PageChars, OnlyDrawnNonBlankTextKeepsAPageFromOcr) {
  auto recogniser = script({{{word("scan", 0, 0, 0.1f, 0.1f)}}});
  struct Case {
    std::u16string text;
    int render_mode;
    bool from_ocr;
    const char* why;
  };
  const Case cases[] = {
      {u"     ", 0, true, "only white space drawn: treated as a page without text"},
      {u"Invisible", 3, false, "an invisible text layer (render mode 3, as over a scan) is still text"},
  };
  for (const Case& c : cases) {
    test::PdfBuilder builder;
    auto read = read_page(
        builder.page(300, 302).text("Helvetica", 12, c.text, test::Transform{1, 0, 0, 1, 20, 200}, c.render_mode).save());
    ASSERT_TRUE(read.has_value()) << c.why << ": " << read.error();
    EXPECT_EQ(read->from_ocr, c.from_ocr) << c.why;
    EXPECT_EQ(joined(read->chars), c.from_ocr ? "scan" : "Invisible") << c.why;
  }
}

// A scanned form: a grey rectangle for the scan and one filled-in text field
// without appearance stream. The field's value only reaches the page image
// through the form-fill environment.
TEST(OcrPage, FormFieldsAreDrawnIntoThePageImage) {
  auto recogniser = script({});
  // The scan is light grey, 0.9 * 255 or about 230, which leaves a wide gap to the dark text of
  // the field.
  const std::string content = "0.9 g 0 0 300 400 re f";
  // Objects are numbered from 1 in list order: the widget is 5 and its font 6, as the references
  // in the catalog and the page expect. Inserting an object means renumbering them.
  const Bytes pdf = test::pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] /NeedAppearances true"
      " /DR << /Font << /Helv 6 0 R >> >> /DA (/Helv 0 Tf 0 g) >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Contents 4 0 R /Annots [5 0 R] >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (nom) /V (MMMMMMMM) /Rect [20 300 280 340] /F 4 /P 3 0 R"
      " /DA (/Helv 24 Tf 0 g) >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  });
  auto read = read_page(pdf);
  ASSERT_TRUE(read.has_value()) << read.error();
  // The checks below read the image kept by the recogniser; without a call there would be no image
  // and no usable scale.
  ASSERT_EQ(recogniser->calls, 1);

  // Darkest grey inside the field's box and outside it, on the image (rows top down).
  const double scale = recogniser->last_width / 300.0;
  // Both start at white and can only get darker, so a field left undrawn would stay near 230 and
  // fail the first check.
  std::uint8_t in_field = 255, elsewhere = 255;
  for (int y = 0; y < recogniser->last_height; ++y)
    for (int x = 0; x < recogniser->last_width; ++x) {
      // Converts a pixel to page points and turns y over. The 300-point page is rendered 1200
      // pixels wide, a scale of 4, so row 240 is 400 - 60 = 340, the top edge of the field.
      const double px = x / scale, py = 400 - y / scale;
      // Rows are stride bytes apart, which may be more than the width, and each pixel is one grey
      // byte.
      const std::uint8_t v = recogniser->last_pixels[static_cast<std::size_t>(y * recogniser->last_stride + x)];
      auto& darkest = (px > 20 && px < 280 && py > 300 && py < 340) ? in_field : elsewhere;
      darkest = std::min(darkest, v);
    }
  EXPECT_LT(in_field, 100) << "the field's text is drawn";
  EXPECT_GT(elsewhere, 200) << "outside the field only the light grey scan";
}

// An empty result has to be stored as an answer in its own right. Were it taken for "not cached",
// a blank scan would be recognised again on each read and the count would be 2.
TEST(OcrPage, CacheAnswersTheSecondCallEvenWhenNothingWasRecognised) {
  for (bool empty : {false, true}) {
    auto recogniser = script(empty ? std::vector<OcrLine>{} : std::vector<OcrLine>{{{word("x", 0, 0, 0.1f, 0.1f)}}});
    const Bytes pdf = image_page(400, 400, empty ? 2 : 3);
    auto first = read_page(pdf);
    auto second = read_page(pdf);
    ASSERT_TRUE(first.has_value() && second.has_value());
    EXPECT_EQ(recogniser->calls, 1) << (empty ? "empty result" : "one word");
    EXPECT_EQ(first->chars, second->chars);
    EXPECT_TRUE(second->from_ocr);
    EXPECT_EQ(second->chars.empty(), empty);
  }
}

// Both reads use the same bytes, so the second would return no fresh text if the failure had been
// stored. Two calls prove that the engine was asked again.
TEST(OcrPage, RecognitionErrorIsReportedAndNotCached) {
  auto recogniser = script({{{word("ok", 0, 0, 0.1f, 0.1f)}}});
  recogniser->error = "moteur en panne";
  const Bytes pdf = image_page(400, 400, 4);
  auto failed = read_page(pdf);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "OCR impossible : moteur en panne");
  recogniser->error.reset();
  auto retried = read_page(pdf);
  ASSERT_TRUE(retried.has_value()) << retried.error();
  EXPECT_EQ(joined(retried->chars), "ok");
  EXPECT_EQ(recogniser->calls, 2);
}

// The image covers the page so that it counts as one to recognise; an empty page would return no
// characters and no error. At 1200 pixels wide it would be 17.28 million pixels high, and the size
// check stops it before the recogniser is called.
TEST(OcrPage, SliverOfAPageIsRefusedBeforeRendering) {
  auto recogniser = script({});
  test::engine();
  const auto& api = fpdf::pdfium();
  BitmapHandle bitmap(api.FPDFBitmap_CreateEx(4, 4, fpdf::kBitmapBGRx, nullptr, 0));
  api.FPDFBitmap_FillRect(bitmap.get(), 0, 0, 4, 4, 0xFF000000ul);
  test::PdfBuilder builder;
  builder.page(1, 14400).image(bitmap.get(), test::Transform{1, 0, 0, 14400, 0, 0});
  auto read = read_page(builder.save());
  ASSERT_FALSE(read.has_value());
  EXPECT_TRUE(read.error().starts_with("Rendu OCR : ")) << read.error();
  EXPECT_EQ(recogniser->calls, 0);
}

// The rectangles are in points from the top left corner, so y is turned over: the top at 0.82 *
// 1000 = 820 becomes 180. "Jean" runs from 50 to 100, and "Dupont" starts at 0.22 * 500 = 110. The
// generated space ends the first word and adds no rectangle, hence two boxes.
TEST(OcrPage, WordBoxesOfAnOcrPageComeFromTheSynthesisedCharacters) {
  script({{{word("Jean", 0.1f, 0.8f, 0.2f, 0.82f), word("Dupont", 0.22f, 0.8f, 0.4f, 0.82f)}}});
  const Bytes pdf = image_page(500, 1000, 5);
  auto boxes = page_word_rects(test::session(), pdf, 0);
  ASSERT_TRUE(boxes.has_value()) << boxes.error();
  ASSERT_EQ(boxes->size(), 2u);
  EXPECT_NEAR((*boxes)[0].x, 50, 0.01);
  EXPECT_NEAR((*boxes)[0].y, 1000 - 820, 0.01);
  EXPECT_NEAR((*boxes)[0].w, 50, 0.01);
  EXPECT_NEAR((*boxes)[0].h, 20, 0.01);
  EXPECT_NEAR((*boxes)[1].x, 110, 0.01);
}

}  // namespace
}  // namespace vq::pdf
