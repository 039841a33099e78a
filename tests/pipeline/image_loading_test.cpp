// Images loaded end to end: decoded, laid on a page of the right size and
// saved as a one-page PDF, then read back through the engine.
#include <gtest/gtest.h>

#include <string>

#include "engine/document.h"
#include "image_fixtures.h"
#include "memory_env.h"
#include "engine/pdfium_api.h"
#include "test_support.h"
#include "vq/pipeline/document_loading.h"

namespace vq::pipeline {
namespace {

using image::test::Bytes;
using test::MemoryEnv;
using image::test::Pixels;

constexpr int kPageObjectImage = 3;  // FPDF_PAGEOBJ_IMAGE

// What read_back found in the wrapped PDF. Fields it could not reach stay at zero, so a page
// without an image fails the later size checks.
struct WrappedPage {
  float page_width = 0, page_height = 0;
  int objects = 0;
  int first_type = 0;
  float left = 0, bottom = 0, right = 0, top = 0;  // bounds of the first object
  int bitmap_width = 0, bitmap_height = 0;
  image::test::Rgb first_pixel{};
};

// Opens the saved PDF again and measures its first object. It returns a value, so it cannot use
// GoogleTest's ASSERT macros, which need a void function; each EXPECT is followed by an early
// return instead.
WrappedPage read_back(const Bytes& pdf_bytes) {
  WrappedPage out;
  auto document = pdf::open_pdf(pdf_bytes);
  EXPECT_TRUE(document) << document.error();
  if (!document) return out;
  EXPECT_EQ(document->page_count(), 1);
  auto page = document->load_page(0);
  EXPECT_TRUE(page) << page.error();
  if (!page) return out;
  const auto& api = pdf::fpdf::pdfium();
  out.page_width = api.FPDF_GetPageWidthF(page->get());
  out.page_height = api.FPDF_GetPageHeightF(page->get());
  out.objects = api.FPDFPage_CountObjects(page->get());
  // Object 0 does not exist on an empty page, so the reading stops before asking for it.
  if (out.objects < 1) return out;
  auto* object = api.FPDFPage_GetObject(page->get(), 0);
  out.first_type = api.FPDFPageObj_GetType(object);
  api.FPDFPageObj_GetBounds(object, &out.left, &out.bottom, &out.right, &out.top);
  // The page keeps ownership of its object, but PDFium gives this bitmap to the caller, who must
  // release it. The handle does so on each return.
  pdf::BitmapHandle bitmap(api.FPDFImageObj_GetBitmap(object));
  if (!bitmap) return out;
  out.bitmap_width = api.FPDFBitmap_GetWidth(bitmap.get());
  out.bitmap_height = api.FPDFBitmap_GetHeight(bitmap.get());
  const auto* pixel = static_cast<const std::uint8_t*>(api.FPDFBitmap_GetBuffer(bitmap.get()));
  // Format 1 is PDFium's grey bitmap with one byte for each pixel, so that byte stands for all
  // three channels.
  if (api.FPDFBitmap_GetFormat(bitmap.get()) == 1) {
    out.first_pixel = {pixel[0], pixel[0], pixel[0]};
  } else {
    // PDFium stores colour pixels as blue, green, red, so the order is reversed to get red first.
    out.first_pixel = {pixel[2], pixel[1], pixel[0]};
  }
  return out;
}

class ImageLoading : public ::testing::Test {
 protected:
  // read_back calls PDFium's functions directly, so the engine is requested before each test.
  void SetUp() override { pdf::test::engine(); }
};

// The colour function ignores the coordinates it is given, so every pixel is the same.
Pixels flat(std::uint32_t width, std::uint32_t height, image::test::Rgb colour) {
  return image::test::rgb_image(width, height, [colour](auto, auto) { return colour; });
}

TEST_F(ImageLoading, ContentDecidesTheDecoderAndTheExtensionTheOutput) {
  const Pixels small = flat(20, 10, {200, 100, 50});
  struct Case {
    const char* path;
    Bytes file;
    const char* out_ext;
    const char* why;
  };
  // The name and the content each decide one thing. A PNG called scan.jpg is decoded by its
  // content but still gives jpg as the output extension; formats that are not written back, such
  // as WebP or TIFF, give png.
  const Case cases[] = {
      {"/img/scan.jpg", image::test::encode_png(small), "jpg", "a PNG named .jpg is decoded as PNG and keeps jpg"},
      {"/img/Scan.PNG", image::test::encode_png(small), "png", "upper-case extension"},
      {"/img/photo.JPEG", image::test::encode_jpeg(small), "jpeg", "jpeg is kept"},
      {"/img/scan.webp", image::test::encode_webp(small), "png", "WebP comes out as PNG"},
      {"/img/scan.tif", image::test::encode_tiff(small), "png", "TIFF comes out as PNG"},
      {"/img/scan.tiff", image::test::encode_tiff(small), "png", "long TIFF extension"},
      {"/img/dessin.bmp", image::test::encode_bmp(small), "png", "BMP comes out as PNG"},
  };
  for (const Case& c : cases) {
    MemoryEnv env;
    env.files[c.path] = c.file;
    auto loaded = load_document(pdf::test::session(), c.path, env);
    ASSERT_TRUE(loaded) << c.path << ": " << loaded.error();
    EXPECT_EQ(loaded->out_ext, c.out_ext) << c.path << ": " << c.why;
    // The number is the image's width in pixels, 20 here.
    EXPECT_EQ(loaded->source_format, SourceFormat{SourceFormat::Image{20}}) << c.path;
    EXPECT_FALSE(loaded->converted) << c.path;
    const WrappedPage page = read_back(loaded->bytes);
    EXPECT_EQ(page.objects, 1) << c.path;
    EXPECT_EQ(page.first_type, kPageObjectImage) << c.path;
    // 0.48 is 72 points divided by 150 pixels per inch, so 20 pixels give 9.6 points and 10 pixels
    // give 4.8.
    EXPECT_NEAR(page.right - page.left, 9.6f, 1e-3) << c.path << ": 0.48 point per pixel";
    EXPECT_NEAR(page.top - page.bottom, 4.8f, 1e-3) << c.path;
  }
}

TEST_F(ImageLoading, PageTakesAStandardPaperOrTheImageSize) {
  struct Case {
    std::uint32_t width, height;
    float page_width, page_height;
    const char* why;
  };
  // 1241 pixels make 595.68 points, or 210.14 mm, which counts as the 210 mm of A4. 1240 pixels
  // make 595.2 points, or 209.97 mm: cut to 209 it is not A4, although rounding would have made it
  // so.
  const Case cases[] = {
      {1241, 1754, 595.2756f, 841.8898f, "A4 portrait"},
      {1754, 1241, 841.8898f, 595.2756f, "A4 landscape"},
      {1240, 1754, 595.2f, 841.92f, "209 mm wide: the image's own size"},
  };
  for (const Case& c : cases) {
    MemoryEnv env;
    env.files["/img/page.png"] = image::test::encode_png(flat(c.width, c.height, {255, 255, 255}));
    auto loaded = load_document(pdf::test::session(), "/img/page.png", env);
    ASSERT_TRUE(loaded) << c.why << ": " << loaded.error();
    const WrappedPage page = read_back(loaded->bytes);
    EXPECT_NEAR(page.page_width, c.page_width, 1e-2) << c.why;
    EXPECT_NEAR(page.page_height, c.page_height, 1e-2) << c.why;
    // Whatever the page, the image covers its own size from the lower-left corner.
    EXPECT_NEAR(page.left, 0, 1e-3) << c.why;
    EXPECT_NEAR(page.bottom, 0, 1e-3) << c.why;
    // The image is not scaled to fit the paper. At 1241 pixels it is 595.68 points wide on a page
    // of 595.28, so it passes the edge by about 0.4 point.
    EXPECT_NEAR(page.right, static_cast<float>(c.width) * 0.48f, 1e-2) << c.why;
    EXPECT_NEAR(page.top, static_cast<float>(c.height) * 0.48f, 1e-2) << c.why;
  }
}

TEST_F(ImageLoading, TransparentPngBecomesWhiteInThePdf) {
  MemoryEnv env;
  // Four channels, all zero: black pixels that are fully transparent. Dropping the alpha channel
  // would leave black, so reading white back shows that the image was laid over a white ground.
  Pixels transparent{4, 4, 4, std::vector<std::uint8_t>(4 * 4 * 4, 0)};
  env.files["/img/logo.png"] = image::test::encode_png(transparent);
  auto loaded = load_document(pdf::test::session(), "/img/logo.png", env);
  ASSERT_TRUE(loaded) << loaded.error();
  const WrappedPage page = read_back(loaded->bytes);
  EXPECT_EQ(page.bitmap_width, 4);
  EXPECT_EQ((std::vector<int>{page.first_pixel[0], page.first_pixel[1], page.first_pixel[2]}),
            (std::vector<int>{255, 255, 255}));
}

TEST_F(ImageLoading, GreyImageKeepsItsShade) {
  MemoryEnv env;
  // A single channel. read_back returns three equal values whether PDFium gives a grey bitmap or a
  // colour one, so the test checks the shade and not the storage.
  env.files["/img/gris.png"] = image::test::encode_png(Pixels{2, 2, 1, {200, 200, 200, 200}});
  auto loaded = load_document(pdf::test::session(), "/img/gris.png", env);
  ASSERT_TRUE(loaded) << loaded.error();
  const WrappedPage page = read_back(loaded->bytes);
  EXPECT_EQ((std::vector<int>{page.first_pixel[0], page.first_pixel[1], page.first_pixel[2]}),
            (std::vector<int>{200, 200, 200}));
}

TEST_F(ImageLoading, QuarterTurnGivesTheUprightWidth) {
  MemoryEnv env;
  // Stored as 64 by 32, with the last argument asking for a quarter turn. Upright it is 32 by 64.
  env.files["/img/photo.jpg"] = image::test::encode_jpeg(flat(64, 32, {0, 0, 255}), 6);
  auto loaded = load_document(pdf::test::session(), "/img/photo.jpg", env);
  ASSERT_TRUE(loaded) << loaded.error();
  // The width recorded is the one after the turn, 32 and not 64, so it agrees with the bitmap in
  // the PDF.
  EXPECT_EQ(loaded->source_format, SourceFormat{SourceFormat::Image{32}});
  const WrappedPage page = read_back(loaded->bytes);
  EXPECT_EQ(page.bitmap_width, 32);
  EXPECT_EQ(page.bitmap_height, 64);
}

}  // namespace
}  // namespace vq::pipeline
