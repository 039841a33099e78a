// Image pixels blacked out under the zones, read back with pdfimages.
#include <gtest/gtest.h>

#include "writer_fixtures.h"

namespace vq::pdf::test {
namespace {

// pdfimages lists an image before its soft mask.
Picture extracted(const Bytes& pdf) {
  auto pictures = pdfimages(pdf);
  // Calling front() on an empty vector is undefined; the exception makes the test fail with a
  // reason instead.
  if (pictures.empty()) throw std::runtime_error("no image extracted");
  return pictures.front();
}

// The placement is the six numbers of the cm matrix. With 200 0 0 10 0 500 a point is 10 pixels
// wide, so column numbers are ten times the page x.
Bytes white_strip(const std::string& placement) {
  return xobject_pdf("q " + placement + " cm /Im1 Do Q", "/Im1 6 0 R", {image_object(picture(2000, 4, {}))});
}

TEST(ImageMasking, AZoneBlacksTheColumnsUnderItWithItsMargin) {
  // 200 points and 2000 pixels wide at x 0: x 100..110 gives columns 994 to 1105.
  const records::RedactionOutput out = write(white_strip("200 0 0 10 0 500"), {box_item({100, 500, 110, 510})});
  EXPECT_EQ(out.report.images_modified, 1u);
  const Picture p = extracted(out.bytes);
  for (int y = 0; y < p.height; ++y) {
    EXPECT_EQ(p.at(993, y), kWhite) << "row " << y;
    EXPECT_EQ(p.at(994, y), kBlack) << "row " << y;
    EXPECT_EQ(p.at(1105, y), kBlack) << "row " << y;
    EXPECT_EQ(p.at(1106, y), kWhite) << "row " << y;
  }
  // The four columns above only check the edges; the total shows that nothing farther off was
  // blacked. Columns 994 to 1105 are 112, on each of 4 rows: 448 pixels.
  EXPECT_EQ(p.count(kBlack), 112 * 4);
}

TEST(ImageMasking, WhatTheZonesReach) {
  struct Case {
    const char* why;
    std::vector<records::PageRect> boxes;
    std::size_t modified;
    std::vector<int> black_columns, white_columns;
  };
  // The margin alone does not bring an image into reach: a zone ending at x 0 changes nothing. For
  // the two zones, x 10..20 blacks columns 94 to 205 and x 150..160 columns 1494 to 1605, six
  // pixels more on either side.
  const Case cases[] = {
      {"zone touching the left edge only", {{-20, 500, 0, 510}}, 0, {}, {0, 1, 1000}},
      {"zone larger than the image", {{-50, 400, 400, 600}}, 1, {0, 1000, 1999}, {}},
      {"two zones on one image count once", {{10, 500, 20, 510}, {150, 500, 160, 510}}, 1, {94, 205, 1494, 1605},
       {93, 1000, 1493}},
  };
  for (const Case& c : cases) {
    std::vector<records::ReplacementItem> items;
    for (const auto& box : c.boxes) items.push_back(box_item(box));
    const records::RedactionOutput out = write(white_strip("200 0 0 10 0 500"), items);
    EXPECT_EQ(out.report.images_modified, c.modified) << c.why;
    const Picture p = extracted(out.bytes);
    for (int x : c.black_columns) EXPECT_EQ(p.at(x, 2), kBlack) << c.why << ", column " << x;
    for (int x : c.white_columns) EXPECT_EQ(p.at(x, 2), kWhite) << c.why << ", column " << x;
    EXPECT_TRUE(out.report.warnings.empty()) << c.why;
  }
}

TEST(ImageMasking, ATurnedImageIsOnlyCoveredAndSaysSoNamingItsPageFromOne) {
  PdfBuilder builder;
  BitmapHandle bitmap(fpdf::pdfium().FPDFBitmap_CreateEx(200, 10, fpdf::kBitmapBGRx, nullptr, 0));
  fpdf::pdfium().FPDFBitmap_FillRect(bitmap.get(), 0, 0, 200, 10, 0xFFFFFFFFul);
  // The matrix sends the image's width up the page and its height to the left, so it fills x
  // 290..300 and y 300..500, and the box below lies on it.
  builder.page(612, 792).text("Bonjour", 72, 700).page(612, 792).image(bitmap.get(), Transform{0, 200, -10, 0, 300, 300});
  auto item = box_item({290, 350, 300, 360});
  // Page indexes count from 0, while the warning counts from 1.
  item.page = 1;
  const records::RedactionOutput out = write(builder.save(), {item});
  EXPECT_EQ(out.report.images_modified, 0u);
  EXPECT_EQ(out.report.warnings,
            std::vector<std::string>{"Page 2 : image pivotée non modifiée (seulement recouverte)."});
  // The zone still counts although no pixel was changed: the cover is drawn over the page.
  EXPECT_EQ(out.report.zones, 1u);
}

}  // namespace
}  // namespace vq::pdf::test
