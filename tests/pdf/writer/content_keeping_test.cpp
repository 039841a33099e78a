// Content that the engine's regeneration cannot write back is not lost on a
// page with findings: the page is drawn as an image, zones blacked, under
// invisible text; what regeneration keeps is written as before.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/document.h"
#include "writer_fixtures.h"

namespace vq::pdf::test {
namespace {

const std::string kLines =
    "BT /F1 14 Tf 72 700 Td (Lettre de Jean Dupont) Tj ET\nBT /F1 14 Tf 72 650 Td (Rendez-vous mardi) Tj ET\n";

// The page drawn by the engine, as RGB at 72 dpi, rows from the top.
std::vector<std::uint8_t> drawn(const Bytes& pdf) {
  engine();
  const auto& api = fpdf::pdfium();
  auto document = open_pdf(pdf);
  auto page = document->load_page(0);
  BitmapHandle bitmap(api.FPDFBitmap_CreateEx(612, 792, fpdf::kBitmapBGRx, nullptr, 0));
  api.FPDFBitmap_FillRect(bitmap.get(), 0, 0, 612, 792, 0xFFFFFFFFul);
  api.FPDF_RenderPageBitmap(bitmap.get(), page->get(), 0, 0, 612, 792, 0, 0);
  const auto* p = static_cast<const std::uint8_t*>(api.FPDFBitmap_GetBuffer(bitmap.get()));
  return std::vector<std::uint8_t>(p, p + 612 * 792 * 4);
}

// Pixels clearly apart in the two drawings, below y = 592 (away from the
// text); a drawing lost counts by the ten thousand, one redrawn at 150 dpi by
// the hundred.
int changed_below_the_text(const Bytes& a, const Bytes& b) {
  const auto x = drawn(a), y = drawn(b);
  int changed = 0;
  for (std::size_t i = 4 * 612 * 200; i < x.size(); ++i) changed += std::abs(int{x[i]} - int{y[i]}) > 60 ? 1 : 0;
  return changed;
}

struct Drawing {
  const char* why;
  std::string content;
  std::string resources;
  std::vector<std::string> objects;
  std::string fonts;
  bool as_image;
};

std::vector<Drawing> drawings() {
  const std::string square = "1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f";
  const std::string cell = "1 0 0 rg 0 0 5 5 re f";
  return {
      {"a shading", "q 72 100 468 300 re W n /Sh1 sh Q", "/Shading << /Sh1 6 0 R >>",
       {"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [72 0 540 0] /Function << /FunctionType 2 /Domain [0 1] "
        "/C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>"},
       "", true},
      {"text in a Type 3 font", "BT /T3 48 Tf 100 200 Td (aaa) Tj ET", "",
       {"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << "
        "/a 7 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar 97 /LastChar 97 /Widths [1000] "
        "/Resources << >> >>",
        "<< /Length " + std::to_string(square.size()) + " >>\nstream\n" + square + "\nendstream"},
       "/T3 6 0 R", true},
      {"a clip made of text", "q BT 7 Tr /F1 96 Tf 72 300 Td (CLIP) Tj ET 0 0 1 rg 72 280 400 100 re f Q", "", {}, "",
       true},
      {"an inline image, which regeneration keeps",
       "q 100 0 0 100 300 300 cm BI /W 2 /H 2 /CS /RGB /BPC 8 ID \xff\x00\x00\x00\xff\x00\x00\x00\xff\x00\x00\x00 EI Q",
       "", {}, "", false},
      {"a path clip, which regeneration keeps", "q 72 300 300 80 re W n 0 0 1 rg 0 0 612 792 re f Q", "", {}, "",
       false},
  };
}

TEST(ContentKeeping, WhatRegenerationWouldLoseIsKeptAndTheNameStillGoes) {
  for (const Drawing& d : drawings()) {
    HandPage page;
    page.content = kLines + d.content;
    page.resources = d.resources;
    page.objects = d.objects;
    page.fonts = d.fonts;
    const Bytes source = one_page_pdf(page);
    const auto [start, end] = char_span(source, 0, "Jean Dupont");
    const records::RedactionOutput out = write(source, {text_item(start, end)});
    EXPECT_LT(changed_below_the_text(source, out.bytes), 3000) << d.why << ": the drawing changed";
    const bool warned = std::ranges::any_of(out.report.warnings, [](const std::string& w) {
      return w.find("remplacée par son image") != std::string::npos;
    });
    EXPECT_EQ(warned, d.as_image) << d.why;
    EXPECT_TRUE(qpdf_check(out.bytes)) << d.why;
    expect_gone_and_kept(out.bytes, "Dupont", {"Lettre", "Rendez-vous mardi"}, d.why);
  }
}

}  // namespace
}  // namespace vq::pdf::test
