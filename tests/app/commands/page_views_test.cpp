// The page picture, the page words and the sheet rows: sizes and bounds of
// the picture, its RGBA bytes, which documents each view reaches, and how
// the views meet the selections and the engine's OCR cache.
#include <png.h>

#include <gtest/gtest.h>

#include <chrono>

#include "base64.h"
#include "command_harness.h"
#include "package_fixtures.h"
#include "test_support.h"
#include "vq/image/encoding.h"
#include "vq/pdf/page_views.h"
#include "vq/test/files.h"
#include "vq/test/temporary_folder.h"

namespace vq::commands::test {
namespace {

using nlohmann::json;

// The inputs grow by one byte at a time, so each remainder modulo three comes up: one byte left
// over gives two padding signs ("f" becomes "Zg=="), two give one, none gives none.
TEST(Base64, EncodesTheStandardAlphabetWithPadding) {
  const struct {
    std::string_view in, out;
  } cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"}, {"\xfb\xff\xbf", "+/+/"},  // the two last letters of the alphabet
  };
  for (const auto& c : cases) EXPECT_EQ(base64(vq::test::bytes_of(c.in)), c.out) << c.in;
}

// Each size follows from the page and the asked width by a rule that can be checked by hand. For
// A4 at 800, 800 × 842 / 595 is 1132.1, so 1132. For 1000 by 8000 at 2400 the height would be
// 19,200, under the height limit, but the area would be 46,080,000. The square root of 40,000,000
// / 8 gives a width of 2236 and a height of 17,888, or 39,997,568 pixels.
TEST(ViewRenderSize, KeepsProportionsWithinTheLimits) {
  const struct {
    float page_width, page_height;
    std::uint32_t width;
    pdf::ImageSize size;
    const char* why;
  } cases[] = {
      {595, 842, 800, {800, 1132}, "A4 portrait"},
      {842, 595, 1000, {1000, 707}, "landscape: rounded proportional height"},
      {1, 14400, 2400, {1, 14400}, "a sliver: the width goes down to keep the height within 20,000"},
      {14400, 1, 2400, {2400, 1}, "a banner is at least one pixel high"},
      {1, 1e6f, 2400, {1, 20000}, "too narrow even for one pixel: the height is capped"},
      {1000, 8000, 2400, {2236, 17888}, "the area stays within 40 million pixels"},
  };
  for (const auto& c : cases) {
    const auto size = pdf::view_render_size(c.page_width, c.page_height, c.width);
    ASSERT_TRUE(size) << c.why;
    EXPECT_EQ(*size, c.size) << c.why;
    // One factor is widened first, so an oversized result cannot wrap around in 32 bits and pass
    // for a small one.
    EXPECT_LE(std::uint64_t{size->width} * size->height, pdf::kMaxRenderPixels) << c.why;
  }
  // Zero, negative, NaN and infinite sides must all be refused with an error, not clamped. NaN
  // needs its own case because every ordered comparison with it is false, so a plain "less than or
  // equal to zero" test would let it through.
  for (const auto& [w, h] : {std::pair{0.0f, 842.0f}, {595.0f, -1.0f}, {NAN, 842.0f}, {595.0f, INFINITY}}) {
    const auto size = pdf::view_render_size(w, h, 800);
    ASSERT_FALSE(size);
    EXPECT_EQ(size.error(), "Rendu : dimensions de page invalides");
  }
}

// A PNG decoded by libpng: its pixels as R, G, B, A.
struct Png {
  std::uint32_t width = 0, height = 0;
  bool rgba = false;
  std::vector<std::uint8_t> pixels;
};

// Failures here are recorded but not fatal: on bad PNG data the caller gets an empty `Png` with
// zero sizes, so a test that indexes the pixels should assert the size first.
Png decode_data_url(const std::string& url) {
  constexpr std::string_view kPrefix = "data:image/png;base64,";
  EXPECT_TRUE(url.starts_with(kPrefix));
  std::string bytes;
  // Decoded here by hand, independently of the encoder.
  static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // `bits` gathers six bits per letter and `count` says how many of its low bits are still to be
  // written.
  unsigned bits = 0;
  int count = 0;
  for (char c : url.substr(kPrefix.size())) {
    if (c == '=') break;
    bits = (bits << 6) | static_cast<unsigned>(kAlphabet.find(c));
    // A byte is taken out as soon as eight bits are there. For "Zg==", Z is 25 and g is 32: after
    // two letters `count` is 12, the top eight bits give 0x66, which is "f", and the four left
    // over are dropped at the padding sign.
    if ((count += 6) >= 8) bytes += static_cast<char>((bits >> (count -= 8)) & 0xFF);
  }
  Png out;
  png_image image{};
  // libpng's simplified reader wants a zeroed structure with its version set before the first
  // call, and refuses it otherwise.
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    ADD_FAILURE() << "not a PNG";
    return out;
  }
  out.width = image.width;
  out.height = image.height;
  // The stored format has to be read before the next assignment replaces it with the format wanted
  // for the output.
  out.rgba = image.format == PNG_FORMAT_RGBA;
  image.format = PNG_FORMAT_RGBA;
  // PNG_IMAGE_SIZE depends on the width, the height and the chosen format, so the buffer can only
  // be sized once the format is set.
  out.pixels.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means rows packed without gaps, which the pixel arithmetic of the tests
  // counts on.
  EXPECT_TRUE(png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr));
  return out;
}

// The folder is declared before the harness, so it is destroyed after it and the files outlast the
// documents opened from them.
class PageViews : public ::testing::Test {
 protected:
  vq::test::TemporaryFolder folder;
  Harness h;

  // Returns the id that the open command gave, which is what `render` needs: pictures are asked
  // for by document id, while the words and sheet commands name no document.
  std::uint32_t open_bytes(std::string_view name, const std::vector<std::byte>& bytes) {
    const auto path = folder.path() / name;
    vq::test::write_file(path, bytes);
    return h.open(path).at("id");
  }
  Png render(std::uint32_t doc, std::uint32_t page, std::uint32_t width) {
    const json answer = h.ok("rendu_page", json{{"doc", doc}, {"page", page}, {"largeur", width}}.dump());
    return decode_data_url(answer.get<std::string>());
  }
};

// A width out of range is brought to the nearest limit and is not an error: 0 gives 200 and 10000
// gives 2400, while 201 passes unchanged. The height follows the width really used, so 200 gives
// 842 × 200 / 595, or 283.
TEST_F(PageViews, TheWidthIsHeldBetween200And2400) {
  const auto doc = open_bytes("a.pdf", pdf::test::text_page(595, 842, {{"Kestrel", {60, 780}}}));
  for (const auto& [asked, width] : {std::pair{0u, 200u}, {10000u, 2400u}, {201u, 201u}}) {
    const Png png = render(doc, 0, asked);
    EXPECT_TRUE(png.rgba) << asked;
    EXPECT_EQ(png.width, width) << asked;
    EXPECT_EQ(png.height, static_cast<std::uint32_t>(std::lround(842.0 * width / 595.0))) << asked;
  }
  const auto landscape = open_bytes("b.pdf", pdf::test::text_page(842, 595, {{"Kestrel", {60, 500}}}));
  const Png wide = render(landscape, 0, 1000);
  EXPECT_EQ(wide.width, 1000u);
  EXPECT_EQ(wide.height, 707u);
}

TEST_F(PageViews, ThePictureIsRgbaOnOpaqueWhite) {
  pdf::test::PdfBuilder builder;
  builder.page(200, 200);
  const auto& api = pdf::fpdf::pdfium();
  // The source bitmap keeps blue first in memory, while the fill colour is written as alpha, red,
  // green, blue. A swap of channels on the way to the PNG would turn the square blue.
  pdf::BitmapHandle red(api.FPDFBitmap_CreateEx(4, 4, pdf::fpdf::kBitmapBGRx, nullptr, 0));
  ASSERT_TRUE(api.FPDFBitmap_FillRect(red.get(), 0, 0, 4, 4, 0xFFFF0000ul));
  // PDF heights run upwards from the bottom, so a square of 100 points moved up by 100 lands in
  // the upper half. At 200 pixels for 200 points, one point is one pixel.
  builder.image(red.get(), pdf::test::Transform{100, 0, 0, 100, 0, 100});  // the top-left quarter
  const auto doc = open_bytes("red.pdf", builder.save());
  const Png png = render(doc, 0, 200);
  ASSERT_EQ(png.width, 200u);
  const auto pixel = [&](std::uint32_t x, std::uint32_t y) {
    // Four bytes per pixel, rows from the top. The width asserted above is what makes this index
    // valid.
    const std::uint8_t* p = &png.pixels[(std::size_t{y} * png.width + x) * 4];
    return std::vector<int>{p[0], p[1], p[2], p[3]};
  };
  EXPECT_EQ(pixel(50, 50), (std::vector<int>{255, 0, 0, 255}));      // red, not blue
  EXPECT_EQ(pixel(150, 150), (std::vector<int>{255, 255, 255, 255}));  // white, opaque
}

TEST_F(PageViews, RendersAnyOpenDocumentButNoClosedOne) {
  const auto first = open_bytes("a.pdf", pdf::test::text_page(595, 842, {{"Kestrel", {60, 780}}}));
  const auto second = open_bytes("b.pdf", pdf::test::text_page(595, 842, {{"Zorbec", {60, 780}}}));
  EXPECT_EQ(render(first, 0, 400).width, 400u);  // not the current one
  // Pages count from 0, so page 1 of a one-page document is already past the end.
  EXPECT_TRUE(h.error("rendu_page", json{{"doc", second}, {"page", 1}, {"largeur", 400}}.dump())
                  .starts_with("Page introuvable : "));
  h.ok("fermer_document", json{{"id", first}}.dump());
  EXPECT_EQ(h.error("rendu_page", json{{"doc", first}, {"page", 0}, {"largeur", 400}}.dump()), "Document fermé.");
  // A width written 2.0, a page of 70000 and a missing width are all refused while the arguments
  // are read. The message then names the command, unlike the "Page introuvable" of a well-formed
  // number past the end.
  for (const char* bad : {R"({"doc":2,"page":0,"largeur":2.0})", R"({"doc":2,"page":70000,"largeur":400})",
                          R"({"doc":2,"page":0})"}) {
    EXPECT_TRUE(h.error("rendu_page", bad).starts_with("command `rendu_page`")) << bad;
  }
}

TEST_F(PageViews, AnImageRendersThroughItsOnePagePdf) {
  // Three bytes per pixel, all 128, for 60 by 40 pixels.
  std::vector<std::uint8_t> grey(60 * 40 * 3, 128);
  auto png = image::encode_png({grey, 60, 40});
  ASSERT_TRUE(png);
  const auto doc = open_bytes("photo.png", *png);
  EXPECT_EQ(render(doc, 0, 300).width, 300u);
  EXPECT_TRUE(h.error("rendu_page", json{{"doc", doc}, {"page", 1}, {"largeur", 300}}.dump())
                  .starts_with("Page introuvable : "));
}

TEST_F(PageViews, ASliverOfAPageGivesACappedPictureQuickly) {
  pdf::test::PdfBuilder builder;
  builder.page(1, 14400);
  const auto doc = open_bytes("sliver.pdf", builder.save());
  const auto start = std::chrono::steady_clock::now();
  const Png png = render(doc, 0, 2400);
  // The time covers the command and the decoding of its answer, so the limit is deliberately wide
  // for 14,400 pixels.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(png.width, 1u);
  EXPECT_EQ(png.height, 14400u);
}

TEST_F(PageViews, PageWordsOfAScanAndOfAnEmptyPage) {
  open_bytes("scan.pdf", pdf::test::scanned_page(595, 842, {{"Kestrel Zorbec", {80, 700}}}, 28));
  const json words = h.ok("mots_page", R"({"page":0})");
  ASSERT_EQ(words.size(), 2u) << words.dump();
  for (const auto& w : words) {
    ASSERT_EQ(w.size(), 4u);
    // Each word is an array of four numbers, the first two being its left and its top. The top is
    // measured down from the page's upper edge: a baseline at 700 on a page of 842, less about 20
    // for the letters, gives 122, give or take 15.
    EXPECT_NEAR(w[0].get<float>(), w == words[0] ? 80 : 200, 40) << words.dump();
    EXPECT_NEAR(w[1].get<float>(), 842 - 700 - 20, 15) << words.dump();
  }
  pdf::test::PdfBuilder empty;
  empty.page(595, 842);
  // The words command works on the current document, and opening this one makes it current.
  open_bytes("empty.pdf", empty.save());
  EXPECT_EQ(h.ok("mots_page", R"({"page":0})"), json::array());
  EXPECT_TRUE(h.error("mots_page", R"({"page":3})").starts_with("Page introuvable : "));
}

TEST_F(PageViews, PageWordsFillTheOcrCacheForTheNextSelection) {
  auto recogniser = std::make_shared<pdf::test::ScriptedRecogniser>(
      std::vector<pdf::OcrLine>{{{{"Kestrel", 0.2f, 0.8f, 0.4f, 0.82f}}}});
  pdf::test::engine().use_recogniser(recogniser);
  open_bytes("scan.pdf", pdf::test::scanned_page(595, 842, {{"Kestrel", {119, 680}}}, 20, [](pdf::fpdf::BITMAP b) {
                   pdf::fpdf::pdfium().FPDFBitmap_FillRect(b, 3, 3, 2, 2, 0xFF000000ul);  // a document of its own
                 }));
  EXPECT_EQ(h.ok("mots_page", R"({"page":0})").size(), 1u);
  const json answer = h.ok("selection_manuelle", R"({"page":0,"x":100,"y":140,"w":200,"h":40})");
  // The engine is shared through `pdf::test::engine()`, so the scripted recogniser is taken off
  // before the checks and does not reach later tests.
  pdf::test::engine().use_recogniser(nullptr);
  // One call for two commands: the selection was served by what the page words had already
  // recognised.
  EXPECT_EQ(recogniser->calls, 1);
  EXPECT_EQ(answer[1].size(), 1u);
  EXPECT_EQ(answer[0]["detections"].back()["text"], "Kestrel");
}

TEST_F(PageViews, APictureWaitsForTheSelectionThatHoldsTheDocuments) {
  const auto doc = open_bytes("a.pdf", pdf::test::text_page(595, 842, {{"Kestrel", {60, 780}}}));
  std::future<Answer> selection;
  std::future<Answer> picture;
  {
    // Holding the engine from here stops the selection midway, after it has taken `documents`. The
    // picture then has to wait for `documents` itself. The block's end releases the engine and
    // lets both finish in turn.
    auto engine = h.state.pdfium.lock();
    selection = h.send("selection_manuelle", R"({"page":0,"x":100,"y":400,"w":50,"h":50})");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the selection holds `documents`
    picture = h.send("rendu_page", json{{"doc", doc}, {"page", 0}, {"largeur", 400}}.dump());
    EXPECT_EQ(picture.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  }
  ASSERT_EQ(picture.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  // The picture was made after the selection had added its zone.
  EXPECT_TRUE(picture.get());
  // The picture is done, so finding one zone here shows that the selection went first.
  EXPECT_EQ(h.state.documents.lock()->list.back().selections.size(), 1u);
  ASSERT_EQ(selection.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_TRUE(selection.get());
}

TEST_F(PageViews, SheetRowsComeByWindow) {
  const auto row = [](int r) {
    return "<c r=\"A" + std::to_string(r) + "\"><v>" + std::to_string(r) + "</v></c>";
  };
  open_bytes("a.xlsx", office::testing::workbook_package({.sheets = {row(1) + row(1500) + row(2500)}}));
  // Only row 1500 lies between 1001 and 2000; rows 1 and 2500 fall on either side.
  const json cells = h.ok("cellules_onglet", R"({"onglet":0,"debut":1001,"fin":2000})");
  ASSERT_EQ(cells.size(), 1u) << cells.dump();
  EXPECT_EQ(cells[0].at("row"), 1500u);
  EXPECT_EQ(h.error("cellules_onglet", R"({"onglet":1,"debut":1,"fin":1000})"), "Onglet introuvable");

  vq::test::write_file(folder.path() / "b.csv", std::string_view("Nom;Ville\nDupont;Lyon\n"));
  h.open(folder.path() / "b.csv");
  // A CSV file has no sheets, so sheet 9 is accepted. Both bounds are included, since 2 to 2 gives
  // one row. The offsets are those of the field in its line: in "Dupont;Lyon" the second field
  // runs from 7 to 11, in block 1 because blocks count from 0.
  const json csv = h.ok("cellules_onglet", R"({"onglet":9,"debut":2,"fin":2})");
  EXPECT_EQ(csv, json::parse(R"([{"row":2,"col":1,"text":"Dupont","block":1,"start":0,"end":6},
                                 {"row":2,"col":2,"text":"Lyon","block":1,"start":7,"end":11}])"));
  h.ok("fermer_document", R"({"id":2})");
  h.ok("fermer_document", R"({"id":1})");
  EXPECT_EQ(h.error("cellules_onglet", R"({"onglet":0,"debut":1,"fin":2})"), "Aucun document ouvert.");
  EXPECT_EQ(h.error("mots_page", R"({"page":0})"), "Aucun document ouvert.");
}

}  // namespace
}  // namespace vq::commands::test
