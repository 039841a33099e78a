// Pictures on pages that have text, along the whole road: read by OCR in the
// analysis, masked in their pixels, read again by OCR in the verification.
// Each output is read back as a person and other programs read it: poppler's
// pdftotext, pdfimages and drawing, the tesseract command, qpdf.
#include <gtest/gtest.h>

#include <algorithm>

#include "road_fixtures.h"
#include "seen_readers.h"
#include "vq/pdf/page_image.h"
#include "vq/pdf/rects.h"
#include "vq/pipeline/document_analysis.h"
#include "vq/pipeline/output_building.h"

namespace vq::pipeline {
namespace {

using Mode = records::ExportMode;

using pdf::BitmapHandle;
using pdf::test::Bytes;
using pdf::test::holds;
using pdf::test::PdfBuilder;
using pdf::test::PlacedText;
using pdf::test::Transform;

constexpr double kA4Width = 595, kA4Height = 842;
constexpr const char* kName = "Vandermeersch";

class PicturesOnTextPages : public ::testing::Test {
 protected:
  void SetUp() override { pdf::test::engine().use_recogniser(nullptr); }  // Tesseract
  void TearDown() override { pdf::test::engine().use_recogniser(nullptr); }
};

// Lines drawn at 14 points, rendered at 200 dpi: the pixels of a scan.
BitmapHandle scan_of(double width, double height, const PlacedText& lines, float size = 14) {
  PdfBuilder source;
  source.page(width, height);
  for (const auto& [content, at] : lines) source.text(content, at.first, at.second, size);
  return source.render(static_cast<int>(width / 72 * 200), static_cast<int>(height / 72 * 200));
}

records::Analysis analyse_naming(const LoadedDocument& document) {
  const detect::TermList terms{std::string("personne") + '\x1F' + kName};
  auto analysis = analyse_document(pdf::test::session(), document, terms);
  EXPECT_TRUE(analysis.has_value()) << analysis.error();
  return analysis.value_or(records::Analysis{});
}

BuildOutput build(const LoadedDocument& document, std::span<const records::Detection> detections,
                  const std::unordered_set<std::string>& selected) {
  PseudonymMemory memory;
  auto output = build_output(pdf::test::session(), document, detections, {}, selected, Mode::mask, memory);
  EXPECT_TRUE(output.has_value()) << output.error();
  return output.value_or(BuildOutput{});
}

// A scanner's page under a one-line footer that another tool stamped on it.
Bytes scan_under_a_footer() {
  BitmapHandle scan = scan_of(kA4Width, kA4Height,
                              {{"Bail d'habitation", {72, 760}},
                               {"Le locataire Vandermeersch occupe le logement", {72, 700}},
                               {"Loyer mensuel payable a Bordeaux", {72, 640}}});
  PdfBuilder page;
  page.page(kA4Width, kA4Height).image(scan.get(), Transform{kA4Width, 0, 0, kA4Height, 0, 0});
  page.text("Page 1 / 1", 280, 40, 10);
  return page.save();
}

// A letter naming the landlord, signed with a picture that names him too.
Bytes letter_with_a_signature() {
  BitmapHandle signature = scan_of(300, 80, {{kName, {10, 45}}, {"Signature", {10, 12}}}, 24);
  PdfBuilder page;
  page.page(kA4Width, kA4Height)
      .text("Le bailleur Vandermeersch donne quittance au locataire.", 72, 700)
      .text("Fait a Bordeaux le 3 mars.", 72, 660)
      .image(signature.get(), Transform{300, 0, 0, 80, 72, 520});
  return page.save();
}

// A searchable scan whose invisible text is smaller and set 20 points aside
// from the pixels, and lacks the scan's last line, which names him again.
const PlacedText kScanLines{{"Monsieur Vandermeersch", {72, 700}},
                            {"Adresse du bien loue", {72, 640}},
                            {"Vandermeersch signe ici", {72, 580}}};
Bytes searchable_scan_aside() {
  BitmapHandle scan = scan_of(kA4Width, kA4Height, kScanLines);
  PdfBuilder page;
  page.page(kA4Width, kA4Height).image(scan.get(), Transform{kA4Width, 0, 0, kA4Height, 0, 0});
  page.text("Helvetica", 11, u"Monsieur Vandermeersch", Transform{1, 0, 0, 1, 92, 700}, 3);
  page.text("Helvetica", 11, u"Adresse du bien loue", Transform{1, 0, 0, 1, 92, 640}, 3);
  return page.save();
}

// A searchable scan whose invisible text splits the name in two, as OCR
// tools do with a letter they read as a space: detection cannot read it
// whole there, OCR of the pixels can.
Bytes searchable_scan_split() {
  BitmapHandle scan = scan_of(kA4Width, kA4Height, {kScanLines[0], kScanLines[1]});
  PdfBuilder page;
  page.page(kA4Width, kA4Height).image(scan.get(), Transform{kA4Width, 0, 0, kA4Height, 0, 0});
  page.text("Helvetica", 14, u"Monsieur Vander meersch", Transform{1, 0, 0, 1, 72, 700}, 3);
  page.text("Helvetica", 14, u"Adresse du bien loue", Transform{1, 0, 0, 1, 72, 640}, 3);
  return page.save();
}

struct Seen {
  std::string extracted, pictures, drawn, raw;
};

Seen seen(const Bytes& pdf) {
  return {test::pdftotext(pdf), pdf::test::ocr_of_pictures(pdf), pdf::test::ocr_of_pages(pdf),
          pdf::test::raw_and_uncompressed(pdf)};
}

TEST_F(PicturesOnTextPages, TheNameInAPictureIsFoundMaskedAndGoneForEveryReader) {
  struct Case {
    const char* why;
    Bytes pdf;
    const char* control_extracted;  // text of the text layer that stays
    const char* control_seen;       // pixels of the page that stay
    const char* gone_extracted = kName;
  };
  const Case cases[] = {
      {"a scan under a text footer used to get no OCR at all", scan_under_a_footer(), "Page 1 / 1", "Loyer mensuel"},
      {"a signature naming the man the text names", letter_with_a_signature(), "Fait a Bordeaux", "Signature"},
      {"a searchable scan whose invisible text lies aside from the pixels", searchable_scan_aside(), "Adresse du bien",
       "Adresse du bien"},
      {"a searchable scan whose invisible text splits the name", searchable_scan_split(), "Adresse du bien",
       "Adresse du bien", "meersch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const LoadedDocument document = test::pdf_document(c.pdf);
    const records::Analysis analysis = analyse_naming(document);
    ASSERT_TRUE(std::ranges::any_of(analysis.detections, [](const auto& d) { return d.text == kName; }));
    const BuildOutput output = build(document, analysis.detections, test::ticked_ids(analysis));
    EXPECT_TRUE(output.verification.ok)
        << (output.verification.problems.empty() ? "" : output.verification.problems.front());
    EXPECT_GE(output.report.images_modified, 1u);

    const Seen out = seen(output.bytes);
    EXPECT_FALSE(holds(out.extracted, c.gone_extracted)) << out.extracted;
    EXPECT_FALSE(holds(out.pictures, kName)) << out.pictures;
    EXPECT_FALSE(holds(out.drawn, kName)) << out.drawn;
    EXPECT_FALSE(holds(out.raw, kName));
    EXPECT_TRUE(holds(out.extracted, c.control_extracted)) << out.extracted;
    EXPECT_TRUE(holds(out.drawn, c.control_seen)) << out.drawn;
  }
}

// Where the invisible text lies aside, the cover must reach the name's
// pixels whole, not only the box of the text: every pixel where the scan
// drew the name in ink comes out black.
TEST_F(PicturesOnTextPages, TheNameAsideFromItsInvisibleTextIsBlackedWhereThePixelsShowIt) {
  const LoadedDocument document = test::pdf_document(searchable_scan_aside());
  const records::Analysis analysis = analyse_naming(document);
  const BuildOutput output = build(document, analysis.detections, test::ticked_ids(analysis));
  auto drawn_words = pdf::page_word_rects(pdf::test::session(), pdf::test::text_page(kA4Width, kA4Height, kScanLines), 0);
  ASSERT_TRUE(drawn_words.has_value()) << drawn_words.error();
  ASSERT_EQ(drawn_words->size(), 9u);
  auto image = pdf::render_page_rgb(pdf::test::session(), output.bytes, 0, 595);
  ASSERT_TRUE(image.has_value()) << image.error();
  auto source = pdf::render_page_rgb(pdf::test::session(), document.bytes, 0, 595);
  ASSERT_TRUE(source.has_value()) << source.error();
  const auto brightness = [](const pdf::RgbImage& picture, int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * picture.width + static_cast<std::size_t>(x)) * 3;
    return picture.pixels[at] + picture.pixels[at + 1] + picture.pixels[at + 2];
  };
  for (const std::size_t word : {1u, 6u}) {  // the name on the first line and on the last
    const records::ViewRect& r = (*drawn_words)[word];
    int ink = 0, lit = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.h); ++y)
      for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.w); ++x) {
        if (brightness(*source, x, y) > 600) continue;
        ++ink;
        if (brightness(*image, x, y) > 150) ++lit;
      }
    EXPECT_GT(ink, 50) << "word " << word;
    EXPECT_EQ(lit, 0) << "word " << word << " at x " << r.x << " w " << r.w;
  }
}

// The verification reads the output's pictures by OCR: an output whose
// signature still shows the name (its picture boxes taken away by hand, so
// that the writer only removes the text) is refused.
TEST_F(PicturesOnTextPages, TheVerificationReadsThePicturesOfAPageWithFindings) {
  const LoadedDocument document = test::pdf_document(letter_with_a_signature());
  const records::Analysis analysis = analyse_naming(document);
  std::vector<records::Detection> text_only;
  for (const records::Detection& d : analysis.detections) {
    if (d.ocr) continue;
    text_only.push_back(d);
    text_only.back().boxes.clear();
  }
  ASSERT_FALSE(text_only.empty());
  std::unordered_set<std::string> selected;
  for (const auto& d : text_only) selected.insert(d.id);
  const BuildOutput output = build(document, text_only, selected);
  EXPECT_FALSE(output.verification.ok);
  EXPECT_NE(std::ranges::find(output.verification.problems, "« vandermeersch » est encore lisible (OCR) sur la page 1."),
            output.verification.problems.end());
}

}  // namespace
}  // namespace vq::pipeline
