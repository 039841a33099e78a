// Whole documents made with the engine: pages read through the text layer
// or a scripted recogniser, detection by the detection engine itself.
#include "vq/pdf/pdf_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "analysis/number_list.h"
#include "analysis/reading_comparison.h"
#include "test_support.h"
#include "vq/records/json.h"
#include "vq/text/unicode.h"

namespace vq::pdf {
namespace {

using test::Bytes;

// Answers each recognition with the next page's lines, then with nothing.
class PageByPageRecogniser : public TextRecogniser {
 public:
  explicit PageByPageRecogniser(std::vector<std::vector<OcrLine>> pages) : pages_(std::move(pages)) {}
  // The picture is not looked at: the number of the call picks the answer, so the scripted pages
  // must be in the order in which pages are recognised. The call is counted before the error is
  // considered, and running out of pages gives an empty reading, not a failure.
  std::expected<std::vector<OcrLine>, std::string> recognise(const PageImage&) override {
    const std::size_t call = calls++;
    if (error) return std::unexpected(*error);
    return call < pages_.size() ? pages_[call] : std::vector<OcrLine>{};
  }
  std::size_t calls = 0;
  // While this is set, every recognition fails with it. It can be set after the recogniser is
  // installed, because the test and the engine hold the same object.
  std::optional<std::string> error;

 private:
  std::vector<std::vector<OcrLine>> pages_;
};

// One line of words laid left to right from (x, y) in normalised units.
OcrLine line_of(const std::vector<std::string>& words, float x, float y) {
  // Width follows the number of bytes: from x = 0.1, "Madame" covers 0.1 to 0.19 and the next word
  // starts at 0.2. An accented letter would count twice in UTF-8, so words given here are best
  // kept to ASCII if their widths matter.
  OcrLine line;
  for (const std::string& word : words) {
    const float width = 0.015f * static_cast<float>(word.size());
    line.words.push_back({word, x, y, x + width, y + 0.02f});
    x += width + 0.01f;
  }
  return line;
}

// A white picture covering the page, as a scanner would leave it.
void add_scan_image(test::PdfBuilder& builder, double width, double height) {
  // The null buffer and stride 0 leave the allocation to PDFium. The bitmap's 200 by 280 pixels do
  // not depend on the page: a picture is drawn in a unit square, and the matrix scales that square
  // to width by height from the lower left corner.
  const auto& api = fpdf::pdfium();
  BitmapHandle bitmap(api.FPDFBitmap_CreateEx(200, 280, fpdf::kBitmapBGRx, nullptr, 0));
  api.FPDFBitmap_FillRect(bitmap.get(), 0, 0, 200, 280, 0xFFFFFFFF);
  builder.image(bitmap.get(), test::Transform{width, 0, 0, height, 0, 0});
}

class PdfAnalysis : public ::testing::Test {
 protected:
  void SetUp() override { engine_ = &test::engine(); }
  // The engine does not belong to the fixture, so the recogniser a test installs must be taken out
  // again; otherwise a later test could be answered by a script that is not its own.
  void TearDown() override { engine_->use_recogniser(nullptr); }

  // The returned pointer shares the object with the engine, so the test can count calls after the
  // analysis or set an error before it.
  std::shared_ptr<PageByPageRecogniser> recognise(std::vector<std::vector<OcrLine>> pages) {
    auto recogniser = std::make_shared<PageByPageRecogniser>(std::move(pages));
    engine_->use_recogniser(recogniser);
    return recogniser;
  }

  PdfEngine* engine_ = nullptr;
};

// Page 1 gives the name after a title, page 2 does not mention it, and page 3 has the surname
// alone. Heights are in points from the bottom of the page, so 760, 740 and 720 read downward.
Bytes three_page_letter() {
  test::PdfBuilder builder;
  builder.page(595, 842)
      .text("Madame Camille DURAND", 72, 760)
      .text("12 rue des Lilas, 69003 Lyon", 72, 740)
      .text("Lyon, le 12/03/2021", 72, 720);
  builder.page(595, 842).text("Objet : votre demande", 72, 760);
  builder.page(595, 842).text("Le dossier DURAND est clos.", 72, 760);
  return builder.save();
}

TEST_F(PdfAnalysis, NameOfPageOneIsMarkedOnPageThree) {
  const Bytes pdf = three_page_letter();
  auto analysis = analyse_pdf(test::session(), pdf, {});
  ASSERT_TRUE(analysis) << analysis.error();
  ASSERT_EQ(analysis->pages.size(), 3u);

  // These point into analysis->detections, which must stay unchanged while they are used. The loop
  // keeps the first match on each of the two pages.
  const records::Detection* first = nullptr;
  const records::Detection* third = nullptr;
  for (const auto& d : analysis->detections) {
    // The text is searched for the surname instead of being compared whole, since page 1 may give
    // the full name and page 3 gives DURAND.
    if (d.category != detect::Category::personne || d.text.find("DURAND") == std::string::npos) continue;
    if (d.page == 0 && first == nullptr) first = &d;
    if (d.page == 2 && third == nullptr) third = &d;
  }
  ASSERT_NE(first, nullptr) << records::to_json(*analysis);
  ASSERT_NE(third, nullptr) << records::to_json(*analysis);
  // Detection over page 3 alone does not take a surname without context:
  // the finding comes from the value found on page 1.
  EXPECT_TRUE(third->reason.starts_with("Même ")) << third->reason;
  EXPECT_EQ(third->text, "DURAND");
  // The shared key is what ties the surname to the person found on page 1, although the two texts
  // may differ.
  EXPECT_EQ(third->key, first->key);
  EXPECT_TRUE(third->id.starts_with("p3-")) << third->id;
  EXPECT_FALSE(third->rects.empty());
  EXPECT_TRUE(third->boxes.empty()) << "text-layer findings carry no boxes";
  EXPECT_FALSE(third->ocr);
  for (const auto& d : analysis->detections) {
    EXPECT_FALSE(d.page == 2 && d.category == detect::Category::date) << "a date is never spread: " << d.text;
  }
}

TEST_F(PdfAnalysis, SerialisesWithItsKeysInOrder) {
  const Bytes pdf = three_page_letter();
  auto analysis = analyse_pdf(test::session(), pdf, {});
  ASSERT_TRUE(analysis) << analysis.error();
  // The ordered variant keeps keys in the order they were written. The default nlohmann::json
  // sorts them by name, and a change of order would go unseen.
  const auto json = nlohmann::ordered_json::parse(records::to_json(*analysis));

  auto keys_of = [](const nlohmann::ordered_json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) keys.push_back(item.key());
    return keys;
  };
  EXPECT_EQ(keys_of(json), (std::vector<std::string>{"pages", "detections", "warnings", "ocr_pages", "format",
                                                     "blocks", "classification", "sheets"}));
  ASSERT_EQ(json["pages"].size(), 3u);
  EXPECT_EQ(keys_of(json["pages"][0]),
            (std::vector<std::string>{"index", "width", "height", "char_count", "image_count", "ocr"}));
  EXPECT_EQ(json["pages"][2]["index"], 2);
  EXPECT_EQ(json["pages"][0]["width"], 595.0);
  EXPECT_EQ(json["pages"][0]["height"], 842.0);
  EXPECT_EQ(json["pages"][0]["image_count"], 0);
  // A lower bound, not an exact count: the three lines of the page have 68 characters with their
  // spaces and 59 without, so the check holds whether or not spaces are counted.
  EXPECT_GT(json["pages"][0]["char_count"].get<int>(), 40);
  // This guard must come before the index below: the object is const, and reading past the end of
  // a const JSON array is undefined.
  ASSERT_FALSE(json["detections"].empty());
  EXPECT_EQ(keys_of(json["detections"][0]),
            (std::vector<std::string>{"id", "page", "char_start", "char_end", "text", "category", "category_label",
                                      "reason", "key", "rects", "enabled", "area", "boxes", "ocr", "block", "cell",
                                      "general"}));
  EXPECT_EQ(json["detections"][0]["id"], "p1-1");
  EXPECT_EQ(keys_of(json["detections"][0]["rects"][0]), (std::vector<std::string>{"x", "y", "w", "h"}));
  // A field without a value is written as null, not left out, so the list of keys above stays the
  // same for every detection of this shape.
  EXPECT_TRUE(json["detections"][0]["block"].is_null());
  EXPECT_TRUE(json["detections"][0]["area"].is_null());
  EXPECT_EQ(json["format"], "pdf");
  EXPECT_TRUE(json["blocks"].empty());
  EXPECT_TRUE(json["sheets"].empty());
  EXPECT_TRUE(json["warnings"].empty());
  EXPECT_TRUE(json["ocr_pages"].empty());
  EXPECT_EQ(keys_of(json["classification"]),
            (std::vector<std::string>{"type_id", "type_label", "sous_type", "sous_type_label", "resume", "profil",
                                      "profil_label", "auto_type", "auto_profil"}));
}

TEST_F(PdfAnalysis, TwoPageScanWithABlankSecondPage) {
  test::PdfBuilder builder;
  builder.page(595, 842);
  add_scan_image(builder, 595, 842);
  builder.page(595, 842);
  add_scan_image(builder, 595, 842);
  const Bytes pdf = builder.save();
  // The second page's script is an empty reading. Both pages carry a picture and no text, and that
  // is what sends them to recognition, so the blank one uses up a call too.
  auto recogniser = recognise({{line_of({"Madame", "Camille", "DURAND"}, 0.1f, 0.9f)}, {}});

  auto analysis = analyse_pdf(test::session(), pdf, {});
  ASSERT_TRUE(analysis) << analysis.error();
  EXPECT_EQ(recogniser->calls, 2u);
  EXPECT_EQ(analysis->ocr_pages, (std::vector<std::uint16_t>{0, 1}));
  ASSERT_EQ(analysis->pages.size(), 2u);
  EXPECT_TRUE(analysis->pages[0].ocr);
  EXPECT_TRUE(analysis->pages[1].ocr);
  EXPECT_EQ(analysis->pages[0].image_count, 1u);
  // 6 + 7 + 6 letters for the three words; the spaces put between them are not counted.
  EXPECT_EQ(analysis->pages[0].char_count, 19u) << "letters only: the separators are generated";
  EXPECT_EQ(analysis->pages[1].char_count, 0u);
  // Page numbers in the messages count from 1, while ocr_pages above counts from 0. The blank page
  // is in both messages: it was read by OCR, and nothing was found on it.
  EXPECT_EQ(analysis->warnings,
            (std::vector<std::string>{
                "Page(s) lue(s) par OCR : 1, 2. La lecture d'une image peut manquer ou mal lire une donnée : "
                "relisez chaque page et tracez un cadre sur ce qui manque. Sur ces pages, le masquage noircit "
                "l'image et ne peut pas être annulé.",
                "Page(s) sans texte lisible : 2. Aucun texte n'y a été reconnu : tracez des zones à la main si "
                "besoin.",
            }));
  bool found_name = false;
  for (const auto& d : analysis->detections) {
    EXPECT_TRUE(d.ocr) << d.id;
    // A text-layer finding has rectangles and no boxes. Here the two lists must have the same
    // length, because the boxes are what covers the words in the picture.
    EXPECT_EQ(d.boxes.size(), d.rects.size()) << d.id << ": OCR findings are covered by their boxes";
    if (d.text.find("DURAND") != std::string::npos) found_name = true;
  }
  EXPECT_TRUE(found_name) << records::to_json(*analysis);
}

TEST_F(PdfAnalysis, BlankPageIsNotSentToOcr) {
  test::PdfBuilder builder;
  builder.page(595, 842).text("Objet : rappel", 72, 760);
  builder.page(595, 842);  // nothing at all on it
  const Bytes pdf = builder.save();
  // Installed to count calls: with an empty script, any page sent to it would come back blank and
  // the result alone would not show that it had been asked.
  auto recogniser = recognise({});

  auto analysis = analyse_pdf(test::session(), pdf, {});
  ASSERT_TRUE(analysis) << analysis.error();
  // Page 2 has neither text nor picture, so there is nothing to recognise. It is still reported as
  // having no readable text, but without the message about OCR.
  EXPECT_EQ(recogniser->calls, 0u);
  EXPECT_TRUE(analysis->ocr_pages.empty());
  ASSERT_EQ(analysis->pages.size(), 2u);
  EXPECT_FALSE(analysis->pages[1].ocr);
  EXPECT_EQ(analysis->warnings,
            (std::vector<std::string>{
                "Page(s) sans texte lisible : 2. Aucun texte n'y a été reconnu : tracez des zones à la main si "
                "besoin."}));
}

TEST_F(PdfAnalysis, ErrorsOfReadingEndTheAnalysis) {
  auto not_pdf = analyse_pdf(test::session(), test::bytes_of("Bonjour"), {});
  ASSERT_FALSE(not_pdf);
  // The opening words are compared and the rest left free, because what follows gives the detail
  // of the failure.
  EXPECT_TRUE(not_pdf.error().starts_with("PDF illisible : ")) << not_pdf.error();

  test::PdfBuilder builder;
  builder.page(300, 400);
  add_scan_image(builder, 300, 400);
  const Bytes scan = builder.save();
  auto recogniser = recognise({});
  // The page holds just a picture, so the analysis has to ask the recogniser. Its failure ends the
  // whole analysis; it is not turned into a warning or an empty page.
  recogniser->error = "moteur absent";
  auto failed = analyse_pdf(test::session(), scan, {});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "OCR impossible : moteur absent");
}

// Keeps the picture it is given, and answers one line.
class PictureKeepingRecogniser : public TextRecogniser {
 public:
  explicit PictureKeepingRecogniser(std::vector<OcrLine> lines) : lines_(std::move(lines)) {}
  // The pixels are copied so that the test can look at them once the analysis is over. Each call
  // replaces the picture of the one before, while calls keeps the total.
  std::expected<std::vector<OcrLine>, std::string> recognise(const PageImage& image) override {
    ++calls;
    width = image.width;
    height = image.height;
    stride = image.stride;
    pixels.assign(image.pixels.begin(), image.pixels.end());
    return lines_;
  }
  // Whether some pixel between the two heights, in points down from the top
  // of a page `page_height` high, is dark.
  bool ink_between(float top, float bottom, float page_height) const {
    // Points are scaled to rows. If the picture had 1684 rows for an 842-point page, 95 to 150
    // points would give rows 190 up to, but not including, 300.
    const auto first = static_cast<int>(top / page_height * static_cast<float>(height));
    const auto last = static_cast<int>(bottom / page_height * static_cast<float>(height));
    // The band is clipped to the picture, so heights beyond the page are harmless. Rows start
    // stride bytes apart, which may be more than width, and each pixel is one byte, dark below
    // 128.
    for (int y = std::max(first, 0); y < std::min(last, height); ++y)
      for (int x = 0; x < width; ++x)
        if (pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(stride) + static_cast<std::size_t>(x)] < 128)
          return true;
    return false;
  }
  std::size_t calls = 0;
  int width = 0, height = 0, stride = 0;
  std::vector<std::uint8_t> pixels;

 private:
  std::vector<OcrLine> lines_;
};

// A content stream that PDFium refuses while poppler reads it: PDFium's text
// layer holds the title alone, so the page is read as a scan, from poppler's
// drawing of it (PDFium's would show the title alone too), and flagged.
TEST_F(PdfAnalysis, APagePdfiumReadsOnlyInPartIsReadByOcrOfPopplersDrawing) {
  const std::vector<std::string> lines = {
      "Madame Marline Vatrin, domiciliee 12 rue des Lilas a Lyon,", "nee le 12/03/1980, est convoquee le 4 mai.",
      "Monsieur Jean Zorbec, son conseil, l'accompagnera."};
  struct Case {
    bool damaged;
    const char* why;
  };
  // The second case is the control, with the same title and lines but undamaged: it must give no
  // warning and no OCR, which ties both to the damage.
  for (const Case c : {Case{true, "PDFium stops at the title"}, Case{false, "both engines read the whole page"}}) {
    const Bytes pdf = test::pdf_with_lines_pdfium_cannot_read("Convocation", lines, c.damaged);
    auto recogniser = std::make_shared<PictureKeepingRecogniser>(
        std::vector<OcrLine>{line_of({"Madame", "Marline", "VATRIN"}, 0.12f, 0.87f)});
    engine_->use_recogniser(recogniser);

    auto analysis = analyse_pdf(test::session(), pdf, {});
    ASSERT_TRUE(analysis) << analysis.error();
    const std::string warning = "Page(s) partiellement illisibles par le moteur PDF : 1. Vérifiez-les avant l'export.";
    const bool warned = std::find(analysis->warnings.begin(), analysis->warnings.end(), warning) !=
                        analysis->warnings.end();
    EXPECT_EQ(warned, c.damaged) << c.why << ": " << records::to_json(*analysis);
    // The page has text that PDFium can read, its title, yet it goes to OCR once when damaged.
    // Having some text is therefore not enough to keep a page out of OCR.
    EXPECT_EQ(recogniser->calls, c.damaged ? 1u : 0u) << c.why;
    EXPECT_EQ(analysis->ocr_pages, c.damaged ? std::vector<std::uint16_t>{0} : std::vector<std::uint16_t>{})
        << c.why;
    if (c.damaged) {
      // Heights are measured down from the top of the 842-point page. Dark pixels in this band
      // show that the recogniser was given a drawing with more than the title.
      EXPECT_TRUE(recogniser->ink_between(95, 150, 842)) << "the lines PDFium misses are in the picture";
      bool found = false;
      // The recogniser answers VATRIN in capitals while the document has Vatrin, so a match in
      // capitals comes from the OCR answer and not from the page's own text.
      for (const auto& d : analysis->detections) found = found || (d.ocr && d.text.find("VATRIN") != std::string::npos);
      EXPECT_TRUE(found) << records::to_json(*analysis);
    }
  }
}

// A few words that PDFium does not read at all are enough: once, a name
// poppler read alone on a damaged line gave no warning, no OCR and no
// finding, and the export passed with it readable. The name is found in
// poppler's reading whatever OCR makes of it; where OCR reads it too it is
// covered there, and never listed twice.
TEST_F(PdfAnalysis, AFewWordsOnlyPopplerReadsAreFoundInItsReading) {
  struct Case {
    std::string title;  // one document per case: the OCR cache knows each
    std::vector<std::string> ocr_words;
    // Whether the findings of the name are expected to carry boxes, that is, a place on the page
    // where they can be covered.
    bool placed;
    const char* why;
  };
  // In the first row the digits 1 stand where the name has the letter i, so OCR text cannot match
  // "vatrin" and the finding has to come from poppler's reading. In the second both readings hold
  // the name, and the one that has a place must win.
  const Case cases[] = {
      {"Convocation de Madame", {"Convocation", "de", "Madame", "Marl1ne", "VATR1N"}, false,
       "OCR misreads the name: kept without a place"},
      {"Convocation pour Madame", {"Convocation", "pour", "Madame", "Marline", "Vatrin"}, true,
       "OCR reads it: covered where OCR reads it"},
  };
  for (const Case& c : cases) {
    const Bytes pdf = test::pdf_with_lines_pdfium_cannot_read(c.title, {"Marline Vatrin"});
    auto recogniser =
        std::make_shared<PictureKeepingRecogniser>(std::vector<OcrLine>{line_of(c.ocr_words, 0.12f, 0.87f)});
    engine_->use_recogniser(recogniser);
    // The name is also passed as the user's term, so finding it does not rest on the detector
    // recognising a surname without context.
    auto analysis = analyse_pdf(test::session(), pdf, {"Vatrin"});
    ASSERT_TRUE(analysis) << analysis.error();
    EXPECT_EQ(recogniser->calls, 1u) << c.why;
    EXPECT_EQ(analysis->ocr_pages, std::vector<std::uint16_t>{0}) << c.why;
    EXPECT_NE(std::ranges::find(analysis->warnings,
                                "Page(s) partiellement illisibles par le moteur PDF : 1. Vérifiez-les avant l'export."),
              analysis->warnings.end())
        << c.why;
    std::vector<const records::Detection*> vatrin;
    for (const auto& d : analysis->detections)
      if (text::match_key(d.text).find("vatrin") != std::string::npos) vatrin.push_back(&d);
    ASSERT_FALSE(vatrin.empty()) << c.why << ": " << records::to_json(*analysis);
    // Each finding of the name is marked as OCR, even the one without a place, and whether it has
    // boxes must agree with the row. A placed finding beside an unplaced one would fail here.
    for (const records::Detection* d : vatrin) {
      EXPECT_TRUE(d->ocr) << c.why;
      EXPECT_EQ(!d->boxes.empty(), c.placed) << c.why << ": " << records::to_json(*analysis);
    }
    std::vector<std::string> keys;
    for (const auto& d : analysis->detections) keys.push_back(text::match_key(d.text));
    // adjacent_find compares neighbours, so the keys must be sorted first for equal ones to meet.
    // The keys fold case, so Vatrin and VATRIN would count as the same text listed twice.
    std::ranges::sort(keys);
    EXPECT_EQ(std::ranges::adjacent_find(keys), keys.end()) << c.why << ": " << records::to_json(*analysis);
    // The expected count is that of the OCR words alone: 11 + 2 + 6 + 7 + 6 = 32 in the first row
    // and 34 in the second. Adding poppler's Marline Vatrin would give 13 more. Taking size() as a
    // count of characters holds because the words are ASCII.
    std::size_t letters = 0;
    for (const auto& w : c.ocr_words) letters += w.size();
    EXPECT_EQ(analysis->pages[0].char_count, letters) << "poppler's reading is not counted among the page's characters";
  }
}

// The comparison runs one way: it asks whether the second reading has a word that the first lacks.
// Words that the first has in addition do not matter, which is why an empty second reading is
// never missing anything.
TEST(ReadingComparison, WordsTheOtherReadingLacks) {
  struct Case {
    std::string second, first;
    bool missing;
    const char* why;
  };
  const Case cases[] = {
      {"Convocation Marline Vatrin", "Convocation", true, "two words PDFium never read"},
      {"Convocation\nMarline", "Convocation Marline", false, "the same words, otherwise laid out"},
      {"Vander-\nmeersch", "Vandermeersch", false, "a word cut at the line's end"},
      {"VATRIN, Marline", "Marline Vatrin", false, "other order and case, punctuation"},
      {"Théophile", "Theophile", false, "accents fold"},
      {"-- « »", "", false, "no letter or digit, no word"},
      {"", "Convocation", false, "an empty reading lacks nothing"},
  };
  // The first reading is turned into its key before the comparison, and the second is passed as
  // plain text. Swapping the two would ask the opposite question.
  for (const Case& c : cases)
    EXPECT_EQ(holds_words_missing_from(c.second, reading_key(c.first)), c.missing) << c.why;
}

TEST(ReadingComparison, WordsAndWhatCountsAsClearlyMore) {
  // The four are Madame, Marline, VATRIN with its comma, and the date: marks inside a run do not
  // split it, so 12/03/1980 is one word.
  EXPECT_EQ(word_count("  Madame  Marline\nVATRIN, 12/03/1980 -- « » "), 4u) << "runs without letter or digit are no words";
  EXPECT_EQ(word_count(""), 0u);
  struct Counted {
    const char* text;
    std::size_t words;
    const char* why;
  };
  // A word is a run between white spaces that holds at least one letter or digit. "\x1C" does not
  // part a from b, so they make one word, and the lone \x7F makes none. That literal is split
  // because b is a hexadecimal digit and would otherwise join the escape.
  const Counted counted[] = {
      {"x\vy\fz\rw\tv", 5, "every ASCII white space parts words"},
      {"a\x1C" "b \x7F", 1, "other controls are no white space, and no letter"},
      {"Zoé_9 @[`{", 1, "letters, digits and the marks around them"},
      {"12\u00A034\u2003café", 3, "white space past ASCII parts words too"},
      {"\xFF\xFE -- ½", 1, "a malformed byte is no letter; a number past ASCII is"},
  };
  for (const Counted& c : counted) EXPECT_EQ(word_count(c.text), c.words) << c.why;
  struct Case {
    std::size_t second, first;
    bool more;
    const char* why;
  };
  // Two conditions must hold together: at least ten words more and at least a quarter more. 520
  // against 480 is 40 more but short of the 120 that a quarter requires; 600 is exactly 120 more
  // and passes. From 0 words, ten are enough. The counts are unsigned, so in the last row a bare 2
  // - 40 would wrap to a huge number and wrongly pass.
  const Case cases[] = {
      {12, 2, true, "a title against a page"},
      {11, 2, false, "fewer than ten words more"},
      {10, 0, true, "ten words where there were none"},
      {520, 480, false, "ten more but not a quarter more: engines cut words differently"},
      {600, 480, true, "a quarter more"},
      {100, 100, false, "the same"},
      {2, 40, false, "fewer: nothing is missing from the first"},
  };
  for (const Case& c : cases) EXPECT_EQ(reads_clearly_more(c.second, c.first), c.more) << c.why;
}

TEST(JoinNumbers, PageListsOfTheWarnings) {
  // The separator goes between numbers and never after the last, so a list of one has no comma.
  // The numbers are written as given: turning page indexes that start at 0 into numbers that start
  // at 1 is left to the caller.
  EXPECT_EQ(join_numbers(std::vector<std::uint32_t>{1, 2, 10}), "1, 2, 10");
  EXPECT_EQ(join_numbers(std::vector<std::uint32_t>{7}), "7");
}

}  // namespace
}  // namespace vq::pdf
