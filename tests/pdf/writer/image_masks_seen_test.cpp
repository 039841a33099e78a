// Masked pictures that let the page show through them (soft masks, stencils,
// transparent photos) read back as a person and other programs read them:
// the name painted in the picture is gone, what the picture let through and
// the rest of the page still show.
#include <gtest/gtest.h>

#include "seen_readers.h"
#include "vq/pdf/page_image.h"
#include "writer_fixtures.h"

namespace vq::pdf::test {
namespace {

constexpr const char* kName = "Vandermeersch";
// The picture: 400 x 100 points at (72, 500), drawn at 200 dpi; the name on
// the upper line, the control word on the lower one.
constexpr double kLeft = 72, kBottom = 500, kWidth = 400, kHeight = 100;
const records::PageRect kNameBox{78, 552, 300, 584};

GreyPicture lettering() {
  return grey_text_picture(kWidth, kHeight, {{kName, {10, 60}}, {"Bordeaux", {10, 20}}}, 24, 200);
}

std::string stream(const std::string& dictionary, const std::string& data) {
  return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

std::string size_keys(const GreyPicture& p) {
  return "/Type /XObject /Subtype /Image /Width " + std::to_string(p.width) + " /Height " + std::to_string(p.height);
}

std::string page_content(const std::string& under) {
  return "BT /F1 14 Tf 72 740 Td (Contrat de bail) Tj ET " + under + " q 400 0 0 100 72 500 cm /Im1 Do Q";
}

// A scanner's compressed layer: one flat colour, the letters cut out by a soft mask.
Bytes soft_masked_lettering() {
  const GreyPicture p = lettering();
  std::string colour, alpha;
  for (std::uint8_t v : p.pixels) {
    colour += std::string{'\x00', '\x00', '\x80'};
    alpha += static_cast<char>(255 - v);
  }
  return xobject_pdf(page_content(""), "/Im1 6 0 R",
                     {stream(size_keys(p) + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask 7 0 R", colour),
                      stream(size_keys(p) + " /ColorSpace /DeviceGray /BitsPerComponent 8", alpha)});
}

// One bit a pixel, painted in the fill colour where a bit is 0.
Bytes stencil_lettering() {
  const GreyPicture p = lettering();
  std::string bits;
  for (int y = 0; y < p.height; ++y) {
    std::uint8_t byte = 0;
    int filled = 0;
    for (int x = 0; x < p.width; ++x) {
      const bool ink = p.pixels[static_cast<std::size_t>(y * p.width + x)] < 128;
      byte = static_cast<std::uint8_t>((byte << 1) | (ink ? 0 : 1));
      if (++filled == 8) {
        bits += static_cast<char>(byte);
        byte = 0;
        filled = 0;
      }
    }
    if (filled > 0) bits += static_cast<char>((byte << (8 - filled)) | ((1 << (8 - filled)) - 1));
  }
  return xobject_pdf(page_content("0 0 0.5 rg"), "/Im1 6 0 R",
                     {stream(size_keys(p) + " /ImageMask true /BitsPerComponent 1", bits)});
}

// A photo whose right part is see-through, over a red panel.
Bytes transparent_photo() {
  const GreyPicture p = lettering();
  std::string colour, alpha;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const auto v = static_cast<char>(p.pixels[static_cast<std::size_t>(y * p.width + x)]);
      colour += std::string{v, v, v};
      alpha += x < p.width * 7 / 10 ? '\xff' : '\x00';
    }
  return xobject_pdf(page_content("1 0 0 rg 72 500 400 100 re f"), "/Im1 6 0 R",
                     {stream(size_keys(p) + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask 7 0 R", colour),
                      stream(size_keys(p) + " /ColorSpace /DeviceGray /BitsPerComponent 8", alpha)});
}

struct Rgb8 {
  int r, g, b;
};

// The page drawn by the engine at one pixel a point; (x, y) in page space.
Rgb8 drawn_at(const Bytes& pdf, int x, int y) {
  auto image = render_page_rgb(session(), pdf, 0, 612);
  if (!image) throw std::runtime_error(image.error());
  const std::size_t at = (static_cast<std::size_t>(792 - y) * image->width + static_cast<std::size_t>(x)) * 3;
  return {image->pixels[at], image->pixels[at + 1], image->pixels[at + 2]};
}

TEST(MaskedPicturesAsSeen, TheNameGoesAndWhatThePictureLetThroughStays) {
  struct Case {
    const char* why;
    Bytes pdf;
    std::vector<std::string> kinds_after;
    Rgb8 beside_the_letters;  // a point of the picture with no letter: what shows there
  };
  const Case cases[] = {
      {"soft-masked flat colour: losing the mask turned the whole picture into a dark block",
       soft_masked_lettering(), {"image rgb", "smask gray"}, {255, 255, 255}},
      {"stencil: its bits written as an opaque picture showed a negative", stencil_lettering(),
       {"image rgb", "smask gray"}, {255, 255, 255}},
      {"photo with a see-through part: the panel under it must still show", transparent_photo(),
       {"image rgb", "smask gray"}, {255, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const records::RedactionOutput out = write(c.pdf, {box_item(kNameBox)});
    EXPECT_EQ(out.report.images_modified, 1u);
    EXPECT_TRUE(out.report.warnings.empty());
    EXPECT_EQ(picture_kinds(out.bytes), c.kinds_after);

    const std::string text = pdftotext(out.bytes);
    EXPECT_TRUE(holds(text, "Contrat de bail")) << text;
    EXPECT_FALSE(holds(text, kName));
    EXPECT_FALSE(holds(ocr_of_pictures(out.bytes), kName));
    EXPECT_FALSE(holds(raw_and_uncompressed(out.bytes), kName));
    const std::string seen = ocr_of_pages(out.bytes);
    EXPECT_FALSE(holds(seen, kName)) << seen;
    EXPECT_TRUE(holds(seen, "Contrat de bail")) << seen;
    EXPECT_TRUE(holds(seen, "Bordeaux")) << seen;

    const Rgb8 beside = drawn_at(out.bytes, 452, 590);
    EXPECT_EQ(beside.r, c.beside_the_letters.r);
    EXPECT_EQ(beside.g, c.beside_the_letters.g);
    EXPECT_EQ(beside.b, c.beside_the_letters.b);
    const Rgb8 masked = drawn_at(out.bytes, 150, 568);
    EXPECT_EQ(masked.r + masked.g + masked.b, 0) << "the cover is black";
  }
}

// Grey pictures stay one component of eight bits; the engine writes them
// with an indexed grey palette rather than DeviceGray.
TEST(MaskedPicturesAsSeen, AGreyScanStaysGreyAndGetsNoSoftMask) {
  const GreyPicture p = lettering();
  std::string grey(p.pixels.begin(), p.pixels.end());
  const Bytes pdf = xobject_pdf(page_content(""), "/Im1 6 0 R",
                                {stream(size_keys(p) + " /ColorSpace /DeviceGray /BitsPerComponent 8", grey)});
  const records::RedactionOutput out = write(pdf, {box_item(kNameBox)});
  EXPECT_EQ(out.report.images_modified, 1u);
  EXPECT_EQ(picture_kinds(out.bytes), std::vector<std::string>{"image index"});
  EXPECT_FALSE(holds(ocr_of_pictures(out.bytes), kName));
  EXPECT_TRUE(holds(ocr_of_pictures(out.bytes), "Bordeaux"));
}

}  // namespace
}  // namespace vq::pdf::test
