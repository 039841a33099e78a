/*
 * Builds the small PDFs that the writer's tests start from, runs the writer on them and reads the
 * result back by several independent ways: the engine, command line tools, OCR and the bytes
 * themselves. Hand-written pages go through one_page_pdf, which fixes the numbers of the first
 * five objects. A word becomes an item for write by way of char_span and text_item, and
 * expect_gone_and_kept then puts the output before the different readers. Each outside tool works
 * in a temporary folder of its own. Tools and documents that fail to run or open mostly end in an
 * exception, so a failure is not taken for missing text.
 */
#include "writer_fixtures.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "engine/document.h"
#include "ocr/ocr.h"
#include "text_layer/page_chars.h"
#include "writer/redaction_steps.h"
#include "vq/test/files.h"
#include "vq/test/programs.h"
#include "vq/test/temporary_folder.h"
#include "vq/text/unicode.h"

namespace vq::pdf::test {
namespace {

namespace fs = std::filesystem;

using vq::test::read_file;
using vq::test::run_program;
using vq::test::TemporaryFolder;
using vq::test::write_file;

// P6 files of pdfimages: "P6\n<w> <h>\n255\n" then RGB rows.
Picture read_ppm(const std::string& data) {
  std::istringstream in(data);
  std::string magic;
  int width = 0, height = 0, max = 0;
  in >> magic >> width >> height >> max;
  // The numbers are followed by a single whitespace byte that >> leaves in the stream. Unless it
  // is skipped, every colour value is read one byte too early.
  in.get();
  if (magic != "P6" || max != 255) throw std::runtime_error("pdfimages wrote something other than an RGB PPM");
  Picture p{width, height, {}};
  p.pixels.resize(static_cast<std::size_t>(width * height));
  for (Rgb& px : p.pixels) {
    // Three statements rather than one expression, so that the bytes are taken in the order red,
    // green, blue.
    px.r = static_cast<std::uint8_t>(in.get());
    px.g = static_cast<std::uint8_t>(in.get());
    px.b = static_cast<std::uint8_t>(in.get());
  }
  return p;
}

std::string text_of(fpdf::PAGEOBJECT object, fpdf::TEXTPAGE text_page) {
  const auto& api = fpdf::pdfium();
  // The first call only asks for the length, which PDFium counts in bytes with the two-byte
  // terminator included. The second fills a buffer of that size.
  const unsigned long bytes = api.FPDFTextObj_GetText(object, text_page, nullptr, 0);
  if (bytes < 2) return {};
  std::vector<unsigned short> wide(bytes / 2);
  api.FPDFTextObj_GetText(object, text_page, wide.data(), bytes);
  std::string out;
  for (unsigned short c : wide) {
    if (c == 0) break;
    // Enough for the plain ASCII these tests compare: each UTF-16 unit from 0x80 up becomes a "?",
    // so a character outside the basic plane gives two.
    out += c < 0x80 ? static_cast<char>(c) : '?';
  }
  return out;
}

}  // namespace

// Counts exact matches only, so a pixel that a lossy filter shifted by one step is not included.
int Picture::count(Rgb colour) const { return static_cast<int>(std::ranges::count(pixels, colour)); }

// A mark is left, top, right, bottom in pixels, with right and bottom left out: {1, 0, 3, 2}
// colours columns 1 and 2 of rows 0 and 1. Later marks paint over earlier ones. Marks must lie
// inside the picture, as the index is not checked.
Picture picture(int width, int height, const std::vector<std::pair<std::array<int, 4>, Rgb>>& marks) {
  Picture p{width, height, std::vector<Rgb>(static_cast<std::size_t>(width * height), kWhite)};
  for (const auto& [r, colour] : marks)
    for (int y = r[1]; y < r[3]; ++y)
      for (int x = r[0]; x < r[2]; ++x) p.pixels[static_cast<std::size_t>(y * width + x)] = colour;
  return p;
}

// The samples are stored without a filter, three bytes a pixel, top row first; a picture of 2 by 2
// has a /Length of 12.
std::string image_object(const Picture& picture) {
  std::string data;
  for (const Rgb& px : picture.pixels) {
    data.push_back(static_cast<char>(px.r));
    data.push_back(static_cast<char>(px.g));
    data.push_back(static_cast<char>(px.b));
  }
  return "<< /Type /XObject /Subtype /Image /Width " + std::to_string(picture.width) + " /Height " +
         std::to_string(picture.height) + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Length " +
         std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// The order of this list is the numbering: catalog 1, page tree 2, page 3, content 4, Helvetica 5
// under the name /F1. The references are written out as numbers, so an object put in between would
// break them. The caller's own objects follow from 6.
Bytes one_page_pdf(const HandPage& page) {
  std::vector<std::string> objects{
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R " + page.fonts + " >> " + page.resources +
          " >> /Contents 4 0 R " + page.page_keys + " >>",
      "<< /Length " + std::to_string(page.content.size()) + " >>\nstream\n" + page.content + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
  };
  objects.insert(objects.end(), page.objects.begin(), page.objects.end());
  return pdf_from_objects(objects, page.trailer_keys);
}

Bytes text_pdf(std::string content) {
  HandPage page;
  page.content = std::move(content);
  return one_page_pdf(page);
}

// The names in xobjects must refer to the objects passed along, which are numbered from 6: "/I 6 0
// R" is the first of them.
Bytes xobject_pdf(std::string content, std::string xobjects, std::vector<std::string> objects, std::string page_keys) {
  HandPage page;
  page.content = std::move(content);
  page.resources = "/XObject << " + xobjects + " >>";
  page.objects = std::move(objects);
  page.page_keys = std::move(page_keys);
  return one_page_pdf(page);
}

std::string form_object(const std::string& content, const std::string& resources, float width, float height) {
  return "<< /Type /XObject /Subtype /Form /BBox [0 0 " + std::to_string(width) + " " + std::to_string(height) +
         "] /Resources << " + resources + " >> /Length " + std::to_string(content.size()) + " >>\nstream\n" +
         content + "\nendstream";
}

// The arguments after --encrypt are the user password, the owner password and the key length in
// bits. With a user password set, a reader needs one of the two to open the result.
Bytes encrypted(const Bytes& pdf) {
  TemporaryFolder dir;
  write_file(dir.path() / "in.pdf", pdf);
  // Only status 0 will do here, so a warning from qpdf counts as a failure as well.
  const int status = run_program({"qpdf", "--encrypt", "secret", "owner", "256", "--", (dir.path() / "in.pdf").string(),
                                  (dir.path() / "out.pdf").string()});
  if (status != 0) throw std::runtime_error("qpdf --encrypt failed");
  return bytes_of(read_file(dir.path() / "out.pdf"));
}

std::pair<std::size_t, std::size_t> char_span(const Bytes& pdf, int page, std::string_view needle) {
  engine();
  auto document = open_pdf(pdf);
  if (!document) throw std::runtime_error(document.error());
  auto loaded = document->load_page(page);
  if (!loaded) throw std::runtime_error(loaded.error());
  // Declared after the page, so it is closed before it; PDFium wants a text page closed while its
  // page is still open.
  TextPageHandle text_page(fpdf::pdfium().FPDFText_LoadPage(loaded->get()));
  const auto chars = extract_page_chars(text_page.get());
  const PageText text = page_text_with_offsets(chars);
  // The search is by bytes of UTF-8 and takes the first occurrence, so a word that stands twice on
  // the page needs a longer needle.
  const std::size_t at = text.text.find(needle);
  if (at == std::string::npos) throw std::runtime_error("not in the text layer: " + std::string(needle));
  // offsets holds the byte at which each character starts, and the search turns bytes back into
  // character indexes. In "Église" the É takes two bytes, so "glise" is found at byte 2, which is
  // character 1. The second index is one past the last character.
  const auto first = std::ranges::lower_bound(text.offsets, at) - text.offsets.begin();
  const auto last = std::ranges::lower_bound(text.offsets, at + needle.size()) - text.offsets.begin();
  return {static_cast<std::size_t>(first), static_cast<std::size_t>(last)};
}

std::vector<PageChar> source_chars(const Bytes& pdf, int page) {
  engine();
  auto document = open_pdf(pdf);
  if (!document) throw std::runtime_error(document.error());
  auto loaded = document->load_page(page);
  if (!loaded) throw std::runtime_error(loaded.error());
  auto text = read_page_text(loaded->get());
  if (!text) throw std::runtime_error(text.error());
  return std::move(text->chars);
}

// start and end form a half-open span as char_span returns it. For "Dupont" in "Jean Dupont Lyon"
// they are 5 and 11.
records::ReplacementItem text_item(std::size_t start, std::size_t end, std::uint16_t page) {
  records::ReplacementItem item;
  item.start = records::CharIndex{start};
  item.end = records::CharIndex{end};
  item.page = page;
  return item;
}

// The item names an area only: no character span is set, so the writer has just the box to go by.
records::ReplacementItem box_item(records::PageRect box, std::uint16_t page) {
  records::ReplacementItem item;
  item.boxes = {box};
  item.page = page;
  return item;
}

records::RedactionOutput write(const Bytes& pdf, const std::vector<records::ReplacementItem>& items,
                               records::ExportMode mode) {
  // An error from the writer becomes an exception, so a test that expects a refusal has to call
  // write_redacted_pdf itself or catch it.
  auto written = write_redacted_pdf(session(), pdf, items, mode);
  if (!written) throw std::runtime_error("write_redacted_pdf: " + written.error());
  return std::move(*written);
}

std::string pdftotext(const Bytes& pdf) {
  TemporaryFolder dir;
  write_file(dir.path() / "in.pdf", pdf);
  const int status =
      run_program({"pdftotext", "-q", (dir.path() / "in.pdf").string(), (dir.path() / "out.txt").string()});
  if (status != 0) throw std::runtime_error("pdftotext failed");
  // The text is read before the folder, destroyed at the end of the function, takes the file with
  // it.
  return read_file(dir.path() / "out.txt");
}

std::string rendered_ocr_text(const Bytes& pdf) {
  TemporaryFolder dir;
  write_file(dir.path() / "in.pdf", pdf);
  // With -singlefile the picture is called page.png, without a page number, so the next step knows
  // its name. At 200 dpi a page of 612 by 792 points gives 1700 by 2200 pixels.
  if (run_program({"pdftoppm", "-q", "-r", "200", "-gray", "-singlefile", "-png", (dir.path() / "in.pdf").string(),
                   (dir.path() / "page").string()}) != 0)
    throw std::runtime_error("pdftoppm failed");
  // Tesseract adds .txt to the output name by itself, hence "ocr" here and "ocr.txt" below.
  if (run_program({"tesseract", (dir.path() / "page.png").string(), (dir.path() / "ocr").string(), "-l", "fra+eng",
                   "quiet"}) != 0)
    throw std::runtime_error("tesseract failed");
  return read_file(dir.path() / "ocr.txt");
}

std::vector<Picture> pdfimages(const Bytes& pdf) {
  TemporaryFolder dir;
  write_file(dir.path() / "in.pdf", pdf);
  const int status = run_program({"pdfimages", "-q", (dir.path() / "in.pdf").string(), (dir.path() / "img").string()});
  if (status != 0) throw std::runtime_error("pdfimages failed");
  std::vector<fs::path> files;
  // The input PDF lies in the same folder, and pdfimages writes one-bit pictures as .pbm; only the
  // colour files that read_ppm understands are taken.
  for (const auto& entry : fs::directory_iterator(dir.path()))
    if (entry.path().extension() == ".ppm") files.push_back(entry.path());
  // A folder is listed in no fixed order. pdfimages numbers its files with leading zeros, so
  // sorting by name restores the order in which it found the pictures.
  std::ranges::sort(files);
  std::vector<Picture> pictures;
  for (const auto& file : files) pictures.push_back(read_ppm(read_file(file)));
  return pictures;
}

std::string qdf_text(const Bytes& pdf) {
  TemporaryFolder dir;
  write_file(dir.path() / "in.pdf", pdf);
  // Object streams are taken apart and stream data is uncompressed, so that a plain search finds
  // keys and text wherever the file kept them.
  const int status = run_program({"qpdf", "--qdf", "--object-streams=disable", "--stream-data=uncompress",
                                  (dir.path() / "in.pdf").string(), (dir.path() / "out.pdf").string()});
  // qpdf answers 3 for warnings it recovered from.
  if (status != 0 && status != 3) throw std::runtime_error("qpdf failed");
  return read_file(dir.path() / "out.pdf");
}

bool qpdf_check(const Bytes& pdf) {
  TemporaryFolder dir;
  write_file(dir.path() / "in.pdf", pdf);
  // Stricter than qdf_text: a file that qpdf reads with warnings, status 3, is not accepted.
  return run_program({"qpdf", "--check", (dir.path() / "in.pdf").string()}) == 0;
}

// Returns the data of each stream twice where it can be inflated, first as stored and then
// unpacked, so one search covers both. The file is scanned for the keywords without parsing its
// objects, which also finds streams that nothing refers to.
std::string all_stream_data(const Bytes& pdf) {
  const std::string_view file(reinterpret_cast<const char*>(pdf.data()), pdf.size());
  std::string out;
  for (std::size_t at = file.find("stream"); at != std::string_view::npos; at = file.find("stream", at + 1)) {
    // "endstream" contains "stream": when the match is preceded by "end", it closes a stream and
    // starts none.
    if (at >= 3 && file.substr(at - 3, 3) == "end") continue;
    std::size_t start = at + 6;
    // The data begins after the line end that follows the keyword, either CR LF or LF alone. A
    // byte left over in front would make zlib reject the data.
    if (start < file.size() && file[start] == '\r') ++start;
    if (start < file.size() && file[start] == '\n') ++start;
    const std::size_t end = file.find("endstream", start);
    if (end == std::string_view::npos) break;
    const std::string_view data = file.substr(start, end - start);
    out.append(data);
    z_stream z{};
    // Every stream is tried, whatever its dictionary says. Data without a zlib header fails at the
    // first inflate call and has then been added in its stored form only.
    if (inflateInit(&z) != Z_OK) continue;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    char buffer[4096];
    int status = Z_OK;
    // Runs until the end of the zlib data or an error. What was unpacked before an error stays in
    // the result, so damaged data is still searched as far as it goes.
    while (status == Z_OK) {
      z.next_out = reinterpret_cast<Bytef*>(buffer);
      z.avail_out = sizeof buffer;
      status = inflate(&z, Z_NO_FLUSH);
      // Only the part of the buffer that was filled is added: 5000 bytes come as 4096 and then
      // 904.
      out.append(buffer, sizeof buffer - z.avail_out);
    }
    inflateEnd(&z);
  }
  return out;
}

std::string seen_text(const Bytes& pdf, int page) {
  engine().use_recogniser(nullptr);  // Tesseract
  auto document = open_pdf(pdf);
  if (!document) throw std::runtime_error(document.error());
  auto loaded = document->load_page(page);
  if (!loaded) throw std::runtime_error(loaded.error());
  auto chars = ocr_page(engine(), document_key(pdf), *loaded, static_cast<std::uint16_t>(page));
  // Tesseract's models go before the process ends: its own static cache
  // complains of a leak when it goes first.
  engine().use_recogniser(nullptr);
  // Checked only now, so that the recogniser is let go even when the recognition failed.
  if (!chars) throw std::runtime_error(chars.error());
  // The text comes back folded, so what is looked for in it must go through fold_text as well.
  return text::fold_text(page_text_with_offsets(*chars).text);
}

void expect_gone_and_kept(const Bytes& output, std::string_view value, const std::vector<std::string>& controls,
                          std::string_view why) {
  // The two text readings are compared in folded form, while the bytes and streams are searched
  // for the value exactly as given.
  const std::string folded = text::fold_text(value);
  const std::string extracted = text::fold_text(pdftotext(output));
  const std::string seen = seen_text(output);
  const std::string raw(reinterpret_cast<const char*>(output.data()), output.size());
  const std::string streams = all_stream_data(output);
  EXPECT_EQ(extracted.find(folded), std::string::npos) << why << ": pdftotext reads " << value << " in\n" << extracted;
  EXPECT_EQ(seen.find(folded), std::string::npos) << why << ": OCR reads " << value << " in\n" << seen;
  // Finds the value where it stands uncompressed, in a title for example. Text drawn in pieces or
  // by glyph numbers would not show up in the bytes, which is what the two readings above are for.
  EXPECT_EQ(raw.find(value), std::string::npos) << why << ": " << value << " in the file's bytes";
  EXPECT_EQ(streams.find(value), std::string::npos) << why << ": " << value << " in the stream data";
  // Shows that the readers still work and the neighbouring text survived: an empty page would pass
  // all four checks above.
  for (const std::string& control : controls) {
    const std::string c = text::fold_text(control);
    EXPECT_NE(extracted.find(c), std::string::npos) << why << ": pdftotext lost " << control << " in\n" << extracted;
    EXPECT_NE(seen.find(c), std::string::npos) << why << ": OCR no longer sees " << control << " in\n" << seen;
  }
}

std::vector<ObjectInfo> page_objects(const Bytes& pdf, int page) {
  engine();
  const auto& api = fpdf::pdfium();
  auto document = open_pdf(pdf);
  if (!document) throw std::runtime_error(document.error());
  auto loaded = document->load_page(page);
  if (!loaded) throw std::runtime_error(loaded.error());
  TextPageHandle text_page(api.FPDFText_LoadPage(loaded->get()));
  std::vector<ObjectInfo> out;
  // Counts the objects of the page itself. A form is one object here, and the text inside it is
  // not listed.
  const int count = api.FPDFPage_CountObjects(loaded->get());
  for (int i = 0; i < count; ++i) {
    fpdf::PAGEOBJECT object = api.FPDFPage_GetObject(loaded->get(), i);
    ObjectInfo info;
    info.type = api.FPDFPageObj_GetType(object);
    api.FPDFPageObj_GetBounds(object, &info.bounds[0], &info.bounds[1], &info.bounds[2], &info.bounds[3]);
    api.FPDFPageObj_GetMatrix(object, &info.matrix);
    api.FPDFPageObj_GetFillColor(object, &info.fill[0], &info.fill[1], &info.fill[2], &info.fill[3]);
    // The text fields keep their defaults for other kinds of object, as PDFium's text calls are
    // meant for type 1 only.
    if (info.type == 1) {
      // The text is read through the text page, which has to be loaded from the same page as the
      // object.
      info.text = text_of(object, text_page.get());
      info.render_mode = api.FPDFTextObj_GetTextRenderMode(object);
      api.FPDFTextObj_GetFontSize(object, &info.font_size);
    }
    out.push_back(std::move(info));
  }
  return out;
}

int page_count(const Bytes& pdf) {
  engine();
  auto document = open_pdf(pdf);
  if (!document) throw std::runtime_error(document.error());
  return document->page_count();
}

int annotation_count(const Bytes& pdf, int page) {
  engine();
  auto document = open_pdf(pdf);
  if (!document) throw std::runtime_error(document.error());
  auto loaded = document->load_page(page);
  if (!loaded) throw std::runtime_error(loaded.error());
  return fpdf::pdfium().FPDFPage_GetAnnotCount(loaded->get());
}

}  // namespace vq::pdf::test
