// Fixtures of the writer's tests: small hand-written PDFs (text in standard
// fonts, raw RGB images, form objects, annotations, thumbnails), the items
// that treat them, and independent readers of the output (poppler's pdftotext
// and pdfimages, qpdf) beside the engine's own view of its objects.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "test_support.h"
#include "vq/pdf/page_char.h"
#include "vq/pdf/redacted_pdf.h"
#include "vq/records/output.h"

namespace vq::pdf::test {

struct Rgb {
  std::uint8_t r = 255, g = 255, b = 255;
  bool operator==(const Rgb&) const = default;
};

// Pixels in rows from the top.
struct Picture {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;
  Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
  int count(Rgb colour) const;
};

inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kRed{255, 0, 0};   // stands for the name's pixels
inline constexpr Rgb kBlue{0, 0, 255};  // pixels no zone touches

// White, with the given rectangles (x0, y0, x1, y1 in pixels from the top
// left, ends excluded) painted.
Picture picture(int width, int height, const std::vector<std::pair<std::array<int, 4>, Rgb>>& marks);

// The text of an image XObject holding the picture as raw RGB.
std::string image_object(const Picture& picture);

// A one-page PDF (612 x 792): object 1 catalog, 2 pages, 3 page, 4 content,
// 5 Helvetica (resource /F1), then `objects` from 6. `resources` is added to
// the page's resource dictionary, `page_keys` to the page dictionary,
// `trailer_keys` to the trailer and `fonts` to the page's font resources.
struct HandPage {
  std::string content;
  std::string resources;
  std::string page_keys;
  std::vector<std::string> objects;
  std::string trailer_keys;
  std::string fonts;
};
Bytes one_page_pdf(const HandPage& page);
// Only a content stream, with /F1.
Bytes text_pdf(std::string content);
// A content stream drawing XObjects: `xobjects` is the inside of the page's
// /XObject dictionary, `objects` numbered from 6.
Bytes xobject_pdf(std::string content, std::string xobjects, std::vector<std::string> objects,
                  std::string page_keys = "");

// A form XObject drawing `content`, with `resources` inside its resource dictionary.
std::string form_object(const std::string& content, const std::string& resources, float width = 400,
                        float height = 100);

// The document sealed by qpdf with a user password.
Bytes encrypted(const Bytes& pdf);

// A page's characters as the writer reads them.
std::vector<PageChar> source_chars(const Bytes& pdf, int page = 0);

// The character range of the first occurrence of `needle` in a page's text layer.
std::pair<std::size_t, std::size_t> char_span(const Bytes& pdf, int page, std::string_view needle);

records::ReplacementItem text_item(std::size_t start, std::size_t end, std::uint16_t page = 0);
records::ReplacementItem box_item(records::PageRect box, std::uint16_t page = 0);

records::RedactionOutput write(const Bytes& pdf, const std::vector<records::ReplacementItem>& items,
                               records::ExportMode mode = records::ExportMode::mask);

// poppler and qpdf, on a file written to a fresh temporary folder.
std::string pdftotext(const Bytes& pdf);
std::vector<Picture> pdfimages(const Bytes& pdf);
std::string rendered_ocr_text(const Bytes& pdf);  // the first page at 200 dpi, read by Tesseract
std::string qdf_text(const Bytes& pdf);  // every stream uncompressed
bool qpdf_check(const Bytes& pdf);       // no syntax or stream error
// Every stream's bytes as stored, and inflated where they inflate, objects
// that nothing refers to included (which qpdf leaves out).
std::string all_stream_data(const Bytes& pdf);

// What Tesseract reads on the page drawn as the OCR step draws it, folded
// (no accents, lower case) so that a test compares words, not OCR quirks.
std::string seen_text(const Bytes& pdf, int page = 0);

// What a person would check of an output: the value, folded, is read by
// none of pdftotext, a render + OCR and a search of the file's bytes and
// stream data; every control word, folded, is still extracted by pdftotext
// and still seen by OCR. Failures name the reader and carry `why`.
void expect_gone_and_kept(const Bytes& output, std::string_view value, const std::vector<std::string>& controls,
                          std::string_view why);

// The engine's view of one page's top-level objects.
struct ObjectInfo {
  int type = 0;  // 1 text, 2 path, 3 image, 5 form
  std::array<float, 4> bounds{};
  std::string text;  // text objects
  int render_mode = -1;
  float font_size = 0;
  fpdf::Matrix matrix{};
  std::array<unsigned, 4> fill{};
};
std::vector<ObjectInfo> page_objects(const Bytes& pdf, int page = 0);
int page_count(const Bytes& pdf);
int annotation_count(const Bytes& pdf, int page);

}  // namespace vq::pdf::test
