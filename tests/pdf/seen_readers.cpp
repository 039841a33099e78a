/*
 * Hands PDF bytes to command-line programs through a temporary folder and turns what they print or
 * write into strings that tests can search. A program that fails raises std::runtime_error, so a
 * broken tool is not mistaken for a file in which nothing was found. every_reading gathers the
 * text extractors, the raw bytes, the decoded names and the OCR in one folded list, and
 * expect_read_by_none checks a value and its control words against that list. grey_text_picture
 * stands apart: it draws within the process, through PDFium, and runs no program.
 */
#include "seen_readers.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "vq/test/files.h"
#include "vq/text/unicode.h"
#include "vq/test/programs.h"
#include "vq/test/temporary_folder.h"

namespace vq::pdf::test {
namespace {

namespace fs = std::filesystem;

// The "-" sends the text to standard output; messages go to a separate file, so they cannot mix
// with the words read and can still be quoted on failure.
std::string tesseract(const fs::path& picture, const fs::path& folder) {
  // One thread: the tests run side by side, each reading a page or two.
  const auto run = vq::test::run_program_keeping(
      {"env", "OMP_THREAD_LIMIT=1", "tesseract", picture.string(), "-", "-l", "fra+eng"},
      {folder / "ocr.txt", folder / "ocr.err"});
  if (run.status != 0) throw std::runtime_error("tesseract failed: " + run.errors);
  return run.output;
}

std::vector<fs::path> files_ending(const fs::path& folder, std::string_view extension) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == extension) files.push_back(entry.path());
  // A directory is listed in no particular order. The programs number their pictures with leading
  // zeros, so sorting by name restores page order.
  std::ranges::sort(files);
  return files;
}

}  // namespace

std::string ocr_of_pages(const Bytes& pdf) {
  vq::test::TemporaryFolder dir;
  vq::test::write_file(dir.path() / "in.pdf", pdf);
  // The last argument is a prefix to which pdftoppm adds the page number and ".png"; in.pdf in the
  // same folder is passed over by its extension.
  if (vq::test::run_program({"pdftoppm", "-r", "200", "-png", (dir.path() / "in.pdf").string(),
                             (dir.path() / "page").string()}) != 0)
    throw std::runtime_error("pdftoppm failed");
  std::string text;
  // The added line break keeps the last word of a page from running into the first of the next.
  for (const fs::path& page : files_ending(dir.path(), ".png")) text += tesseract(page, dir.path()) + "\n";
  return text;
}

std::string ocr_of_pictures(const Bytes& pdf) {
  vq::test::TemporaryFolder dir;
  vq::test::write_file(dir.path() / "in.pdf", pdf);
  if (vq::test::run_program({"pdfimages", "-q", "-png", (dir.path() / "in.pdf").string(),
                             (dir.path() / "img").string()}) != 0)
    throw std::runtime_error("pdfimages failed");
  std::string text;
  // A file without pictures leaves no .png behind, so the result is an empty string and not an
  // error.
  for (const fs::path& picture : files_ending(dir.path(), ".png")) text += tesseract(picture, dir.path()) + "\n";
  return text;
}

std::string raw_and_uncompressed(const Bytes& pdf) {
  vq::test::TemporaryFolder dir;
  vq::test::write_file(dir.path() / "in.pdf", pdf);
  // qpdf exits with 3 on warnings, which a damaged fixture may give.
  const int status = vq::test::run_program({"qpdf", "--qdf", "--object-streams=disable", "--decode-level=all",
                                            (dir.path() / "in.pdf").string(), (dir.path() / "out.pdf").string()});
  if (status != 0 && status != 3) throw std::runtime_error("qpdf failed");
  // The original bytes are kept as well because qpdf writes only objects still in use: text left
  // in an object that nothing refers to would be missing from its output.
  std::string text(reinterpret_cast<const char*>(pdf.data()), pdf.size());
  return text + vq::test::read_file(dir.path() / "out.pdf");
}

namespace {

std::string program_output(const std::vector<std::string>& argv, const fs::path& folder) {
  const auto run = vq::test::run_program_keeping(argv, {folder / "out.txt", folder / "out.err"});
  if (run.status != 0) throw std::runtime_error(argv[0] + " failed: " + run.errors);
  return run.output;
}

// Returns -1 for anything but a hex digit, which lets decoded_names test a character before using
// its value.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Every name object (from a '/' to the next delimiter) with its #xx escapes
// decoded, one per line.
std::string decoded_names(std::string_view text) {
  std::string names;
  const auto delimiter = [](char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0' || c == '/' || c == '[' ||
           c == ']' || c == '<' || c == '>' || c == '(' || c == ')' || c == '{' || c == '}' || c == '%';
  };
  // The inner loop stops on a delimiter without consuming it, so in "/A/B" the second solidus is
  // found by the next search and both names get a line. A stray solidus in compressed bytes adds a
  // junk line but cannot hide the name after it.
  for (std::size_t i = text.find('/'); i != std::string_view::npos; i = text.find('/', i)) {
    ++i;
    while (i < text.size() && !delimiter(text[i])) {
      // Both digits must lie inside the text. "#72" gives 7 * 16 + 2 = 114, the letter "r"; a "#"
      // without two hex digits is kept as it stands.
      if (text[i] == '#' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 && hex_digit(text[i + 2]) >= 0) {
        names += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
        i += 3;
      } else {
        names += text[i++];
      }
    }
    names += '\n';
  }
  return names;
}

}  // namespace

Readings every_reading(const Bytes& pdf) {
  vq::test::TemporaryFolder dir;
  const fs::path in = dir.path() / "in.pdf";
  vq::test::write_file(in, pdf);
  Readings out;
  const auto add = [&](std::string name, const std::string& text) {
    // The outputs may hold bytes that are not UTF-8, so they are made valid before folding.
    out.readers.emplace_back(std::move(name), text::fold_text(text::lossy_utf8(text)));
  };
  add("pdftotext", program_output({"pdftotext", "-q", in.string(), "-"}, dir.path()));
  add("pdftotext -raw", program_output({"pdftotext", "-q", "-raw", in.string(), "-"}, dir.path()));
  add("mutool", program_output({"mutool", "draw", "-q", "-F", "txt", "-o", "-", in.string()}, dir.path()));
  // Computed once and used for two readings, which saves a second run of qpdf.
  const std::string raw = raw_and_uncompressed(pdf);
  add("the file's bytes and streams", raw);
  add("name objects", decoded_names(raw));
  add("OCR of a render", ocr_of_pages(pdf));
  return out;
}

// The value must not fold to an empty string, as that would be found in every reading.
void expect_read_by_none(const Bytes& pdf, std::string_view value, const std::vector<std::string>& controls,
                         std::string_view why) {
  const Readings readings = every_reading(pdf);
  // The value is folded in the same way as the readings; otherwise an accent or a capital would
  // hide a match and the check would pass wrongly.
  const std::string folded = text::fold_text(value);
  for (const auto& [reader, text] : readings.readers)
    EXPECT_EQ(text.find(folded), std::string::npos) << why << ": " << reader << " reads " << value << " in\n" << text;
  for (const std::string& control : controls) {
    const std::string c = text::fold_text(control);
    for (const auto& [reader, text] : readings.readers) {
      // The controls guard against a pass on a blank or damaged page, where no reader finds
      // anything. The names compared here must stay identical to those given in every_reading.
      if (reader != "pdftotext" && reader != "OCR of a render") continue;
      EXPECT_NE(text.find(c), std::string::npos) << why << ": " << reader << " lost " << control << " in\n" << text;
    }
  }
}

// Bytes other than A to Z are compared exactly, so "É" and "é" differ. An empty needle is found in
// any haystack except an empty one, where the start of the match equals the end.
bool holds(std::string_view haystack, std::string_view needle) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::ranges::search(haystack, needle, [&](char a, char b) { return lower(a) == lower(b); }).begin() !=
         haystack.end();
}

std::vector<std::string> picture_kinds(const Bytes& pdf) {
  vq::test::TemporaryFolder dir;
  vq::test::write_file(dir.path() / "in.pdf", pdf);
  const auto run = vq::test::run_program_keeping({"pdfimages", "-list", (dir.path() / "in.pdf").string()},
                                                 {dir.path() / "list.txt", dir.path() / "list.err"});
  if (run.status != 0) throw std::runtime_error("pdfimages -list failed");
  std::istringstream lines(run.output);
  std::vector<std::string> kinds;
  std::string line;
  // The listing opens with two lines, the column titles and a rule, which are not pictures.
  for (int skipped = 0; skipped < 2 && std::getline(lines, line); ++skipped) {
  }
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string page, number, type, width, height, colour;
    // A row starting "1 0 image 200 100 gray" gives "image gray"; a line with fewer than six
    // fields is left out.
    if (fields >> page >> number >> type >> width >> height >> colour) kinds.push_back(type + " " + colour);
  }
  return kinds;
}

GreyPicture grey_text_picture(double width, double height, const PlacedText& lines, float size, int dots_per_inch) {
  PdfBuilder source;
  source.page(width, height);
  for (const auto& [content, at] : lines) source.text(content, at.first, at.second, size);
  // Fractions of a pixel are dropped: 595 points at 200 dots per inch come to 1652.8 and give
  // 1652.
  const int w = static_cast<int>(width / 72 * dots_per_inch);
  const int h = static_cast<int>(height / 72 * dots_per_inch);
  BitmapHandle bitmap = source.render(w, h);
  const auto& api = fpdf::pdfium();
  const auto* pixels = static_cast<const std::uint8_t*>(api.FPDFBitmap_GetBuffer(bitmap.get()));
  const int stride = api.FPDFBitmap_GetStride(bitmap.get());
  GreyPicture out{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h))};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Rows are stepped by the stride, which may be wider than the pixels themselves, and each
      // pixel takes four bytes. The output has one byte per pixel and no padding.
      const std::uint8_t* p = pixels + static_cast<std::ptrdiff_t>(y) * stride + x * 4;
      // The sum of three bytes, at most 765, is formed as an int and cannot overflow. An even
      // average gives the same grey whichever order the colour channels come in.
      out.pixels[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint8_t>((p[0] + p[1] + p[2]) / 3);
    }
  return out;
}

}  // namespace vq::pdf::test
