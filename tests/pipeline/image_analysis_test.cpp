/*
 * Checks that warnings about pages are adapted when the source is a picture. page_note_text words
 * a note for pages or for an image, and adapt_to_image then labels the analysis as an image and
 * adds a closing note if nothing was read by OCR.
 */
#include "image_analysis.h"

#include <gtest/gtest.h>

#include "vq/pdf/pdf_analysis.h"

namespace vq::pipeline {
namespace {

constexpr const char* kOcrNote =
    "Page(s) lue(s) par OCR : 1. La lecture d'une image peut manquer ou mal lire une donnée : relisez chaque page "
    "et tracez un cadre sur ce qui manque. Sur ces pages, le masquage noircit l'image et ne peut pas être annulé.";
constexpr const char* kNoTextNote =
    "Aucun texte n'a été lu dans cette image. Tracez un cadre sur ce qui doit être masqué (visage, signature…).";

TEST(AdaptToImage, WarningsSpeakOfAnImage) {
  using pdf::AnalysisWording;
  using pdf::PageNoteKind;
  struct Case {
    const char* why;
    pdf::PageNote note;
    AnalysisWording wording;
    // nullopt means that the note has no text in this wording, so no warning is to be shown.
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"a PDF names its pages read by OCR", {PageNoteKind::read_by_ocr, {1}}, AnalysisWording::pages, kOcrNote},
      {"text read by OCR: no warning left", {PageNoteKind::read_by_ocr, {1}}, AnalysisWording::image, std::nullopt},
      {"nothing recognised: the page warning, reworded",
       {PageNoteKind::no_readable_text, {1}},
       AnalysisWording::image,
       "Image sans texte lisible : 1. Aucun texte n'y a été reconnu : tracez des zones à la main si besoin."},
      {"a PDF's pages without text",
       {PageNoteKind::no_readable_text, {2, 3}},
       AnalysisWording::pages,
       "Page(s) sans texte lisible : 2, 3. Aucun texte n'y a été reconnu : tracez des zones à la main si besoin."},
  };
  for (const Case& c : cases) EXPECT_EQ(pdf::page_note_text(c.note, c.wording), c.expected) << c.why;
}

TEST(AdaptToImage, AnImageNotReadByOcrGetsTheNoteLast) {
  struct Case {
    const char* why;
    // Pages count from 0 here, so {0} is the picture's single page. The page notes above hold
    // numbers as the user sees them, from 1.
    std::vector<std::uint16_t> ocr_pages;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"read by OCR: nothing added", {0}, {"Autre remarque."}},
      {"not read by OCR at all: the note comes last", {}, {"Autre remarque.", kNoTextNote}},
  };
  for (const Case& c : cases) {
    records::Analysis analysis;
    // A picture is loaded as a one-page PDF, so its analysis arrives labelled "pdf" and has to be
    // relabelled.
    analysis.format = "pdf";
    analysis.warnings = {"Autre remarque."};
    analysis.ocr_pages = c.ocr_pages;
    adapt_to_image(analysis);
    EXPECT_EQ(analysis.format, "image") << c.why;
    // Comparing the whole list also checks the order: existing warnings stay first and are not
    // replaced.
    EXPECT_EQ(analysis.warnings, c.expected) << c.why;
  }
}

}  // namespace
}  // namespace vq::pipeline
