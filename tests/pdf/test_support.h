// Shared helpers of the PDF tests: the process's one engine, and fixture
// documents made with PDFium's own creation functions or, for what PDFium
// cannot write, a tiny hand-made PDF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/handles.h"
#include "vq/pdf/engine.h"
#include "vq/pdf/recogniser.h"
#include "vq/test/bytes.h"

namespace vq::pdf::test {

using Bytes = std::vector<std::byte>;

// Bound once per test process from the build's PDFium folder.
PdfEngine& engine();

// A session on engine(), taken on first use and held until the process ends:
// a test process runs one document operation at a time. Never lock the
// engine again in a test.
EngineSession& session();

struct Transform {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

// Builds a document page by page; save() returns the file's bytes.
class PdfBuilder {
 public:
  PdfBuilder();
  ~PdfBuilder();

  // Adds a page and makes it the current one.
  PdfBuilder& page(double width, double height);
  // Text in one of the standard fonts; placed by the transform.
  PdfBuilder& text(std::string_view font, float size, std::u16string_view content, Transform where,
                   int render_mode = 0);
  PdfBuilder& text(std::string_view content, double x, double y, float size = 12);
  // An image covering the transform's unit square.
  PdfBuilder& image(fpdf::BITMAP bitmap, Transform where);
  PdfBuilder& rotate(int quarter_turns);
  PdfBuilder& media_box(float left, float bottom, float right, float top);

  // The current page drawn on white, BGRx.
  BitmapHandle render(int width, int height);
  Bytes save();

 private:
  void finish_page();
  DocumentHandle document_;
  std::vector<PageHandle> pages_;
  std::vector<FontHandle> fonts_;
  bool dirty_ = false;
};

// Text to draw at (x, y), the baseline's start in points.
using PlacedText = std::vector<std::pair<std::string, std::pair<double, double>>>;

// The page of Helvetica lines that a scan is made from.
Bytes text_page(double width, double height, const PlacedText& lines, float size = 14);

// A one-page "scan": the text drawn on a page of the given size, rendered at
// 200 dpi, marked by `mark` (rules, speckles) when given, and wrapped as the
// only object of a new page.
Bytes scanned_page(double width, double height, const PlacedText& lines, float size = 14,
                   const std::function<void(fpdf::BITMAP)>& mark = {});

// Several pages scanned as scanned_page scans one, one page per list of lines.
Bytes scanned_pages(double width, double height, const std::vector<PlacedText>& pages, float size = 14);

// A hand-written one-page PDF: each line drawn in its own Type 1 font (not
// embedded), with an optional font descriptor carrying the given flags.
struct FontLine {
  std::string base_font;
  std::optional<int> descriptor_flags;
  std::string text;
};
Bytes handmade_pdf(const std::vector<FontLine>& lines);

// A PDF file of the given objects, numbered from 1; object 1 is the catalog.
// `trailer_keys` are added to the trailer's dictionary.
Bytes pdf_from_objects(const std::vector<std::string>& objects, std::string_view trailer_keys = "");

// A one-page Helvetica PDF whose content comes in two streams: the title in
// the clear, then the lines, 20 points apart from y = 740 down, in a
// Flate stream whose decode parameters ask for a predictor over zero
// columns. PDFium refuses that stream and reads the title alone; poppler
// passes over the predictor and reads every line. With `damaged` false the
// parameters are left out and both read the whole page.
Bytes pdf_with_lines_pdfium_cannot_read(std::string_view title, const std::vector<std::string>& lines,
                                        bool damaged = true);

using vq::test::bytes_of;

// A scripted recogniser: answers the given lines and counts its calls.
class ScriptedRecogniser : public TextRecogniser {
 public:
  explicit ScriptedRecogniser(std::vector<OcrLine> lines) : lines_(std::move(lines)) {}
  std::expected<std::vector<OcrLine>, std::string> recognise(const PageImage& image) override {
    ++calls;
    last_width = image.width;
    last_height = image.height;
    last_stride = image.stride;
    last_pixels.assign(image.pixels.begin(), image.pixels.end());
    if (error) return std::unexpected(*error);
    return lines_;
  }
  int calls = 0;
  int last_width = 0;
  int last_height = 0;
  int last_stride = 0;
  std::vector<std::uint8_t> last_pixels;  // the page image of the last call
  std::optional<std::string> error;

 private:
  std::vector<OcrLine> lines_;
};

}  // namespace vq::pdf::test
