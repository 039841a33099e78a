#include "image_analysis.h"

#include <gtest/gtest.h>

namespace vq::pipeline {
namespace {

constexpr const char* kOcrNote =
    "Page(s) lue(s) par OCR : 1. La lecture d'une image peut manquer ou mal lire une donnée : relisez chaque page "
    "et tracez un cadre sur ce qui manque. Sur ces pages, le masquage noircit l'image et ne peut pas être annulé.";
constexpr const char* kNoTextNote =
    "Aucun texte n'a été lu dans cette image. Tracez un cadre sur ce qui doit être masqué (visage, signature…).";

TEST(AdaptToImage, WarningsSpeakOfAnImage) {
  struct Case {
    const char* why;
    std::vector<std::string> warnings;
    std::vector<std::uint16_t> ocr_pages;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"text read by OCR: no warning left", {kOcrNote}, {0}, {}},
      {"nothing recognised: the page warning, reworded",
       {kOcrNote, "Page(s) sans texte lisible : 1. Aucun texte n'y a été reconnu : tracez des zones à la main si "
                  "besoin."},
       {0},
       {"Image sans texte lisible : 1. Aucun texte n'y a été reconnu : tracez des zones à la main si besoin."}},
      {"every occurrence is reworded", {"Page(s) sans texte lisible, Page(s) sans texte lisible"}, {0},
       {"Image sans texte lisible, Image sans texte lisible"}},
      {"not read by OCR at all: the note comes last", {"Autre remarque."}, {}, {"Autre remarque.", kNoTextNote}},
  };
  for (const Case& c : cases) {
    records::Analysis analysis;
    analysis.format = "pdf";
    analysis.warnings = c.warnings;
    analysis.ocr_pages = c.ocr_pages;
    adapt_to_image(analysis);
    EXPECT_EQ(analysis.format, "image") << c.why;
    EXPECT_EQ(analysis.warnings, c.expected) << c.why;
  }
}

}  // namespace
}  // namespace vq::pipeline
