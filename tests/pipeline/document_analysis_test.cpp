// The dispatch of a loaded document to its analysis, with the engine and a
// scripted recogniser for the images.
#include "vq/pipeline/document_analysis.h"

#include <gtest/gtest.h>

#include <memory>

#include "image_fixtures.h"
#include "memory_env.h"
#include "test_support.h"
#include "package_fixtures.h"
#include "vq/office/office_analysis.h"
#include "vq/pdf/pdf_analysis.h"

namespace vq::pipeline {
namespace {

// Ignores the image and returns the same lines for whatever page it is given, so a test decides
// what OCR reads without running a real recogniser.
class ScriptedLines : public pdf::TextRecogniser {
 public:
  explicit ScriptedLines(std::vector<pdf::OcrLine> lines) : lines_(std::move(lines)) {}
  std::expected<std::vector<pdf::OcrLine>, std::string> recognise(const pdf::PageImage&) override { return lines_; }

 private:
  std::vector<pdf::OcrLine> lines_;
};

class DocumentAnalysis : public ::testing::Test {
 protected:
  void SetUp() override { engine_ = &pdf::test::engine(); }
  // The engine is shared beyond one test, so the scripted recogniser is taken off again; gtest
  // runs this even after a failed ASSERT, and the next test does not inherit the lines.
  void TearDown() override { engine_->use_recogniser(nullptr); }

  // Goes through load_document over an in-memory file, so the tests analyse what the loader really
  // produces for an image rather than a document filled in by hand.
  LoadedDocument load_image(image::test::Bytes png) {
    test::MemoryEnv env;
    env.files["/img/capture.png"] = std::move(png);
    auto loaded = load_document(pdf::test::session(), "/img/capture.png", env);
    EXPECT_TRUE(loaded) << loaded.error();
    // ASSERT cannot be used in a function that returns a value, so a failed load is reported by
    // the EXPECT above and an empty document is returned.
    return loaded ? std::move(*loaded) : LoadedDocument{};
  }

  pdf::PdfEngine* engine_ = nullptr;
};

// A blank image holds nothing to read, so text found in the analysis can only come from the
// scripted lines.
image::test::Bytes white_png(std::uint32_t width, std::uint32_t height) {
  return image::test::encode_png(
      image::test::rgb_image(width, height, [](auto, auto) { return image::test::Rgb{255, 255, 255}; }));
}

TEST_F(DocumentAnalysis, PdfAnalysisIsPassedOnUnchanged) {
  pdf::test::PdfBuilder builder;
  builder.page(595, 842).text("Madame Camille DURAND", 72, 760);
  builder.page(595, 842);
  const LoadedDocument document{builder.save(), "pdf", SourceFormat{SourceFormat::Pdf{}}, false};
  auto direct = pdf::analyse_pdf(pdf::test::session(), document.bytes, {});
  auto dispatched = analyse_document(pdf::test::session(), document, {});
  ASSERT_TRUE(direct) << direct.error();
  ASSERT_TRUE(dispatched) << dispatched.error();
  // The whole result is compared with a direct call on the same bytes and options, so anything the
  // dispatch added, dropped or reordered would show. The second page is left blank to take a page
  // without text through the comparison as well.
  EXPECT_EQ(*dispatched, *direct);
  EXPECT_EQ(dispatched->format, "pdf");
}

TEST_F(DocumentAnalysis, ScreenshotWithTextReadByOcr) {
  const LoadedDocument document = load_image(white_png(400, 300));
  // One line of two words: both span 0.8 to 0.85 in height, and they sit side by side from 0.1 to
  // 0.3 and from 0.32 to 0.5.
  engine_->use_recogniser(std::make_shared<ScriptedLines>(std::vector<pdf::OcrLine>{
      {{{"Camille", 0.1f, 0.8f, 0.3f, 0.85f}, {"DURAND", 0.32f, 0.8f, 0.5f, 0.85f}}}}));
  auto analysis = analyse_document(pdf::test::session(), document, {});
  ASSERT_TRUE(analysis) << analysis.error();
  EXPECT_EQ(analysis->format, "image");
  EXPECT_EQ(analysis->ocr_pages, std::vector<std::uint16_t>{0});
  // gtest evaluates the streamed message only on failure, so front() is not called on an empty
  // list.
  EXPECT_TRUE(analysis->warnings.empty()) << analysis->warnings.front();
}

TEST_F(DocumentAnalysis, PhotographWithoutTextHasOneWarning) {
  const LoadedDocument document = load_image(white_png(300, 400));
  // The recogniser succeeds with no lines, which is not the same as returning an error; the result
  // is still an analysis, with a warning to the user.
  engine_->use_recogniser(std::make_shared<ScriptedLines>(std::vector<pdf::OcrLine>{}));
  auto analysis = analyse_document(pdf::test::session(), document, {});
  ASSERT_TRUE(analysis) << analysis.error();
  EXPECT_EQ(analysis->format, "image");
  EXPECT_EQ(analysis->warnings,
            std::vector<std::string>{"Image sans texte lisible : 1. Aucun texte n'y a été reconnu : tracez des zones "
                                     "à la main si besoin."});
  EXPECT_TRUE(analysis->detections.empty());
}

TEST_F(DocumentAnalysis, OfficeDocumentsGoToTheOfficeAnalysis) {
  const image::test::Bytes text = image::test::bytes_of("Madame Camille DURAND\nnom;ville\nGarnier;Lyon");
  // The same plain text is given as every kind, including those whose reader may refuse it. What
  // counts is that dispatch and direct call agree, on the result or on the error, so neither
  // outcome is fixed here.
  for (std::uint8_t kind = 0; kind <= 4; ++kind) {
    const LoadedDocument document{text, "txt", SourceFormat{SourceFormat::Office{kind}}, false};
    auto dispatched = analyse_document(pdf::test::session(), document, {});
    auto direct = office::analyse_office_document(document.bytes, kind, {});
    // Must hold before the branch below, since value and error are each read from both results.
    ASSERT_EQ(dispatched.has_value(), direct.has_value()) << "kind " << int{kind};
    if (direct) {
      EXPECT_EQ(*dispatched, *direct) << "kind " << int{kind};
    } else {
      EXPECT_EQ(dispatched.error(), direct.error()) << "kind " << int{kind} << ": the reader's message, unchanged";
    }
  }
  // The loop would pass even if every kind failed on both sides; this case requires a real
  // success, with the name in the text detected.
  const LoadedDocument csv{text, "csv", SourceFormat{SourceFormat::Office{4}}, false};
  auto analysis = analyse_document(pdf::test::session(), csv, {});
  ASSERT_TRUE(analysis) << analysis.error();
  EXPECT_EQ(analysis->format, "csv");
  EXPECT_FALSE(analysis->detections.empty());
}

// The conversion itself is the loader's; a document it would have made is
// built here by hand.
TEST_F(DocumentAnalysis, AConvertedWorkbookSaysWhatTheConversionKept) {
  const image::test::Bytes workbook = office::testing::workbook_package({{"<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is>"
                                                                   "<t>Nom</t></is></c></row>"}});
  // The two documents differ only in the `converted` flag, so a difference between their warnings
  // comes from that flag alone.
  const LoadedDocument converted{workbook, "xlsx", SourceFormat{SourceFormat::Office{1}}, true};
  const LoadedDocument direct{workbook, "xlsx", SourceFormat{SourceFormat::Office{1}}, false};
  auto with_note = analyse_document(pdf::test::session(), converted, {});
  auto without = analyse_document(pdf::test::session(), direct, {});
  ASSERT_TRUE(with_note) << with_note.error();
  ASSERT_TRUE(without) << without.error();
  ASSERT_FALSE(with_note->warnings.empty());
  EXPECT_EQ(with_note->warnings.front(),
            "Ce classeur (.xls ou .ods) a été converti en Excel .xlsx : les valeurs, les dates et les onglets sont "
            "gardés ; la mise en forme, les formules et les graphiques ne le sont pas. Le nouveau fichier sera un "
            ".xlsx.");
  // Guards both the index 1 below and the begin() + 2 of the last comparison, which need at least
  // two entries.
  ASSERT_GE(with_note->warnings.size(), 2u);
  EXPECT_EQ(with_note->warnings[1],
            "Les notes de cellule (commentaires) du classeur d'origine et le nom de leurs auteurs ne sont pas repris "
            "dans le fichier converti.")
      << "the notes the conversion drops are named";
  // With n warnings for the direct workbook, the converted one must have n + 2: the two conversion
  // notes first, then the same n.
  EXPECT_EQ(std::vector<std::string>(with_note->warnings.begin() + 2, with_note->warnings.end()), without->warnings)
      << "the analysis's own notes follow, in their order";

  const image::test::Bytes word = office::testing::word_package("<w:document><w:body><w:p><w:r><w:t>Texte</w:t></w:r></w:p>"
                                                         "</w:body></w:document>");
  // Also marked as converted, but of kind 0: the notes depend on the kind as well as on the flag.
  const LoadedDocument converted_word{word, "docx", SourceFormat{SourceFormat::Office{0}}, true};
  auto word_analysis = analyse_document(pdf::test::session(), converted_word, {});
  ASSERT_TRUE(word_analysis) << word_analysis.error();
  EXPECT_TRUE(word_analysis->warnings.empty()) << "a converted Word document gets no note";
}

TEST_F(DocumentAnalysis, ErrorsOfThePdfAnalysisPassUnchanged) {
  const LoadedDocument document{image::test::bytes_of("pas un PDF"), "pdf", SourceFormat{SourceFormat::Pdf{}}, false};
  auto dispatched = analyse_document(pdf::test::session(), document, {});
  auto direct = pdf::analyse_pdf(pdf::test::session(), document.bytes, {});
  // Both must have failed before the messages are compared, because error() may not be called on a
  // result that holds a value.
  ASSERT_FALSE(dispatched);
  ASSERT_FALSE(direct);
  EXPECT_EQ(dispatched.error(), direct.error());
}

}  // namespace
}  // namespace vq::pipeline
