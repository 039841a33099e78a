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
