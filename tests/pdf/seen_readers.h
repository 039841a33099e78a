// What a person or another program reads in a PDF, with tools independent of
// PDFium: poppler draws the pages and pulls the pictures out, the Tesseract
// command reads them, qpdf writes every stream uncompressed. Each call works
// in a fresh temporary folder.
//
// Safe from any thread; each call waits for its own programs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "test_support.h"

namespace vq::pdf::test {

// Every page drawn by pdftoppm at 200 dpi, read by the tesseract command.
std::string ocr_of_pages(const Bytes& pdf);

// Every picture that pdfimages pulls out of the file (soft masks included),
// read by the tesseract command.
std::string ocr_of_pictures(const Bytes& pdf);

// The file's bytes followed by qpdf's rewriting of it with every stream
// uncompressed and no object streams.
std::string raw_and_uncompressed(const Bytes& pdf);

// What every reader independent of PDFium makes of a file, each folded
// (no accents, lower case): pdftotext in its default layout and with -raw,
// mutool's text, the file's bytes with qpdf's uncompressed rewriting and
// every name object's #xx escapes decoded, and a 200-dpi render read by
// the tesseract command. Each reading is named in `readers`.
struct Readings {
  std::vector<std::pair<std::string, std::string>> readers;  // name, folded text
};
Readings every_reading(const Bytes& pdf);

// The value, folded, is read by none of every_reading's readers, and each
// control word by pdftotext and by OCR of the render. Failures name the
// reader and carry `why`.
void expect_read_by_none(const Bytes& pdf, std::string_view value, const std::vector<std::string>& controls,
                         std::string_view why);

// `haystack` holds `needle`, ASCII letters compared without case.
bool holds(std::string_view haystack, std::string_view needle);

// pdfimages -list: one line per picture, its type (image, smask, stencil…)
// then its colour space.
std::vector<std::string> picture_kinds(const Bytes& pdf);

// A grey picture of Helvetica lines drawn by the engine on a white page of
// the given size in points, at `dots_per_inch`; rows from the top.
struct GreyPicture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
};
GreyPicture grey_text_picture(double width, double height, const PlacedText& lines, float size, int dots_per_inch);

}  // namespace vq::pdf::test
