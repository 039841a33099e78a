/*
 * Makes PDF fixtures in memory by two routes: PdfBuilder drives PDFium's editing calls, while
 * pdf_from_objects joins hand-written object strings and works out their cross-reference table. On
 * the first route, objects are inserted into the current page and become its content stream only
 * in finish_page, which runs before a new page, a render or a save. The scan helpers chain two
 * builders: the text page of one is rendered to a bitmap, which becomes the image on a page of the
 * other. Engine and session are function-local statics, made on first use and then returned again
 * by later calls.
 */
#include "test_support.h"

#include <cstdio>
#include <stdexcept>

#include "engine/document_saving.h"
#include "vq/test/deflate.h"
#include "vq/text/unicode.h"

namespace vq::pdf::test {
namespace {

// FPDFText_SetText takes a pointer without a length, so the copy adds the terminating zero that a
// view does not promise.
std::vector<unsigned short> wide(std::u16string_view text) {
  std::vector<unsigned short> out(text.begin(), text.end());
  out.push_back(0);
  return out;
}

// The loop has no increment: next_code_point moves pos forward. Code points from 0x10000 up need a
// surrogate pair: U+1F600 less 0x10000 is 0xF600, whose upper bits 0x3D give D83D and lower ten
// bits 0x200 give DE00.
std::u16string utf16(std::string_view utf8) {
  std::u16string out;
  for (std::size_t pos = 0; pos < utf8.size();) {
    char32_t c = text::next_code_point(utf8, pos);
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

}  // namespace

PdfEngine& engine() {
  // A failed load throws out of the initialiser, which leaves the static unset, so the next call
  // tries to load again.
  static PdfEngine loaded = [] {
    auto e = load_pdf_engine(VQ_PDFIUM_DIR);
    if (!e) throw std::runtime_error(e.error());
    return std::move(*e);
  }();
  return loaded;
}

EngineSession& session() {
  // Calling engine() here completes its static before this one. Statics are destroyed in reverse
  // order, so the session is released before its engine goes.
  static EngineSession held = engine().lock();
  return held;
}

PdfBuilder::PdfBuilder() {
  // Called for its effect: the engine is loaded before the constructor makes its first PDFium
  // call.
  engine();
  document_.reset(fpdf::pdfium().FPDF_CreateNewDocument());
}

// Pages and fonts belong to the document. This body runs before the members are destroyed, so they
// are closed while document_ is still open.
PdfBuilder::~PdfBuilder() {
  pages_.clear();
  fonts_.clear();
}

// Looking at the last page alone is enough, because page() calls this before it adds another. The
// flag saves regenerating a page to which nothing was added since.
void PdfBuilder::finish_page() {
  if (dirty_ && !pages_.empty()) fpdf::pdfium().FPDFPage_GenerateContent(pages_.back().get());
  dirty_ = false;
}

PdfBuilder& PdfBuilder::page(double width, double height) {
  finish_page();
  // The page count is also the index after the last page, so new pages go at the end.
  const int index = static_cast<int>(pages_.size());
  pages_.emplace_back(fpdf::pdfium().FPDFPage_New(document_.get(), index, width, height));
  return *this;
}

PdfBuilder& PdfBuilder::text(std::string_view font, float size, std::u16string_view content, Transform where,
                             int render_mode) {
  const auto& api = fpdf::pdfium();
  // Each call loads its own font and keeps the handle in fonts_, since the text object goes on
  // using it after this method returns. The std::string supplies the terminating zero.
  fonts_.emplace_back(api.FPDFText_LoadStandardFont(document_.get(), std::string(font).c_str()));
  fpdf::PAGEOBJECT object = api.FPDFPageObj_CreateTextObj(document_.get(), fonts_.back().get(), size);
  auto chars = wide(content);
  api.FPDFText_SetText(object, chars.data());
  // Mode 0 is plain filled text, which a new text object already has.
  if (render_mode != 0) api.FPDFTextObj_SetTextRenderMode(object, render_mode);
  api.FPDFPageObj_Transform(object, where.a, where.b, where.c, where.d, where.e, where.f);
  // The page takes ownership of the object here, so no handle is kept for it. A page must have
  // been added first, as back() on an empty vector is undefined.
  api.FPDFPage_InsertObject(pages_.back().get(), object);
  dirty_ = true;
  return *this;
}

PdfBuilder& PdfBuilder::text(std::string_view content, double x, double y, float size) {
  return text("Helvetica", size, utf16(content), Transform{1, 0, 0, 1, x, y});
}

PdfBuilder& PdfBuilder::image(fpdf::BITMAP bitmap, Transform where) {
  const auto& api = fpdf::pdfium();
  fpdf::PAGEOBJECT object = api.FPDFPageObj_NewImageObj(document_.get());
  fpdf::PAGE page = pages_.back().get();
  // The call expects an array of pages, hence the address of a single handle and the count 1.
  api.FPDFImageObj_SetBitmap(&page, 1, object, bitmap);
  api.FPDFPageObj_Transform(object, where.a, where.b, where.c, where.d, where.e, where.f);
  api.FPDFPage_InsertObject(page, object);
  dirty_ = true;
  return *this;
}

// Rotation is an entry of the page dictionary, not page content, so dirty_ stays as it is;
// media_box works the same way.
PdfBuilder& PdfBuilder::rotate(int quarter_turns) {
  fpdf::pdfium().FPDFPage_SetRotation(pages_.back().get(), quarter_turns);
  return *this;
}

PdfBuilder& PdfBuilder::media_box(float left, float bottom, float right, float top) {
  fpdf::pdfium().FPDFPage_SetMediaBox(pages_.back().get(), left, bottom, right, top);
  return *this;
}

BitmapHandle PdfBuilder::render(int width, int height) {
  finish_page();
  const auto& api = fpdf::pdfium();
  // A null buffer with stride 0 lets PDFium allocate the pixels itself.
  BitmapHandle bitmap(api.FPDFBitmap_CreateEx(width, height, fpdf::kBitmapBGRx, nullptr, 0));
  // Rendering paints over what the bitmap holds, so the white ground has to be laid first.
  api.FPDFBitmap_FillRect(bitmap.get(), 0, 0, width, height, 0xFFFFFFFFul);
  api.FPDF_RenderPageBitmap(bitmap.get(), pages_.back().get(), 0, 0, width, height, 0, 0);
  return bitmap;
}

Bytes PdfBuilder::save() {
  finish_page();
  auto out = saved_bytes(document_.get());
  if (!out) throw std::runtime_error("save failed");
  return std::move(*out);
}

Bytes text_page(double width, double height, const PlacedText& lines, float size) {
  PdfBuilder page;
  page.page(width, height);
  for (const auto& [content, at] : lines) page.text(content, at.first, at.second, size);
  return page.save();
}

Bytes scanned_page(double width, double height, const PlacedText& lines, float size,
                   const std::function<void(fpdf::BITMAP)>& mark) {
  PdfBuilder source;
  source.page(width, height);
  for (const auto& [content, at] : lines) source.text(content, at.first, at.second, size);
  // Points become pixels at 200/72, and the cast drops fractions: 612 points give 1700 pixels, 595
  // give 1652.
  BitmapHandle bitmap = source.render(static_cast<int>(width / 72 * 200), static_cast<int>(height / 72 * 200));
  // Marks have to be drawn before the bitmap goes into the image object below. An empty function
  // tests false and is skipped.
  if (mark) mark(bitmap.get());
  PdfBuilder scan;
  scan.page(width, height).image(bitmap.get(), Transform{width, 0, 0, height, 0, 0});
  return scan.save();
}

Bytes scanned_pages(double width, double height, const std::vector<PlacedText>& pages, float size) {
  PdfBuilder scan;
  for (const PlacedText& lines : pages) {
    // Each source lives for one round, while `scan` gathers the images of the whole list.
    PdfBuilder source;
    source.page(width, height);
    for (const auto& [content, at] : lines) source.text(content, at.first, at.second, size);
    BitmapHandle bitmap = source.render(static_cast<int>(width / 72 * 200), static_cast<int>(height / 72 * 200));
    scan.page(width, height).image(bitmap.get(), Transform{width, 0, 0, height, 0, 0});
  }
  return scan.save();
}

Bytes handmade_pdf(const std::vector<FontLine>& lines) {
  std::vector<std::string> objects;  // object i + 1
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  objects.push_back("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  std::string fonts, content;
  // Objects 1 to 4 are the catalog, page tree, page and content. A font with a descriptor takes
  // two numbers, so numbers follow font_objects.size() and not i: with a descriptor on the second
  // of three lines, the fonts are 5, 6 and 8.
  const std::size_t first_font = 5;
  std::vector<std::string> font_objects;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::size_t number = first_font + font_objects.size();
    fonts += "/F" + std::to_string(i) + " " + std::to_string(number) + " 0 R ";
    content += "BT /F" + std::to_string(i) + " 12 Tf 20 " + std::to_string(760 - 30 * static_cast<int>(i)) +
               " Td (" + lines[i].text + ") Tj ET\n";
    std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /" + lines[i].base_font;
    if (lines[i].descriptor_flags) {
      std::string widths;
      // One width for each code from FirstChar to LastChar, 95 in all; a change to the range must
      // change both.
      for (int c = 32; c <= 126; ++c) widths += "600 ";
      font += " /FirstChar 32 /LastChar 126 /Widths [" + widths + "] /FontDescriptor " +
              std::to_string(number + 1) + " 0 R";
      font_objects.push_back(font + " >>");
      font_objects.push_back("<< /Type /FontDescriptor /FontName /" + lines[i].base_font + " /Flags " +
                             std::to_string(*lines[i].descriptor_flags) +
                             " /FontBBox [0 -200 1000 900] /ItalicAngle 0 /Ascent 900 /Descent -200"
                             " /CapHeight 700 /StemV 80 >>");
    } else {
      font_objects.push_back(font + " >>");
    }
  }
  // Added after the loop because it needs the finished font list. The order of these pushes is
  // what makes the page object 3 and the content object 4.
  objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << " + fonts +
                    ">> >> /Contents 4 0 R >>");
  objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
  objects.insert(objects.end(), font_objects.begin(), font_objects.end());

  return pdf_from_objects(objects);
}

Bytes pdf_from_objects(const std::vector<std::string>& objects, std::string_view trailer_keys) {
  std::string file = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // Taken before the object's text is appended, so it points at the object number. The first is
    // 9, the length of the header line.
    offsets.push_back(file.size());
    file += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = file.size();
  // Entry 0 heads the list of free objects, which is why the counts here and in /Size are one more
  // than the objects.
  file += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    char entry[32];
    // A cross-reference entry must be exactly 20 bytes, because readers find entries by
    // multiplying; the space before the newline makes up the last byte.
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    file += entry;
  }
  file += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R " + std::string(trailer_keys) +
          (trailer_keys.empty() ? "" : " ") + ">>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return bytes_of(file);
}

Bytes pdf_with_lines_pdfium_cannot_read(std::string_view title, const std::vector<std::string>& lines,
                                        bool damaged) {
  const std::string head = "BT /F1 14 Tf 72 780 Td (" + std::string(title) + ") Tj ET\n";
  std::string body;
  int y = 740;
  for (const auto& line : lines) {
    body += "BT /F1 12 Tf 72 " + std::to_string(y) + " Td (" + line + ") Tj ET\n";
    y -= 20;
  }
  // /Length has to count the packed bytes, not the text. They may include zeros, which std::string
  // carries through the joins below.
  const std::string packed = vq::test::deflated(body);
  return pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 5 0 R >> >>"
      " /Contents [4 0 R 6 0 R] >>",
      "<< /Length " + std::to_string(head.size()) + " >>\nstream\n" + head + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Length " + std::to_string(packed.size()) + " /Filter /FlateDecode" +
          (damaged ? " /DecodeParms << /Predictor 12 /Columns 0 >>" : "") + " >>\nstream\n" + packed +
          "\nendstream",
  });
}

}  // namespace vq::pdf::test
