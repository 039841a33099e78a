// The raw text of a written PDF as the export verification reads it: the
// pieces of the raw content with ill-formed UTF-8 replaced.
#include "raw_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vq/test/bytes.h"
#include "vq/test/deflate.h"

namespace vq::pipeline {
namespace {

using vq::test::bytes_of;
using vq::test::deflated;

// The pieces joined with "\n", as one text.
std::string pdf_raw_text(std::span<const std::byte> file) {
  std::string raw;
  visit_pdf_raw_text(file, [&](std::string_view piece) {
    if (!raw.empty()) raw += '\n';
    raw += piece;
  });
  return raw;
}

TEST(PdfRawText, CarriesTheFileThenEachInflatedStreamInBothReadings) {
  const std::string utf16 = std::string("\0M\0a\0r\0l\0i\0n\0e", 16);
  const std::string file = "%PDF head\xFF\nstream\n" + deflated("Zorbec") + "endstream\nstream\n" + deflated(utf16) +
                           "endstream\n";
  const std::string raw = pdf_raw_text(bytes_of(file));
  EXPECT_TRUE(raw.starts_with("%PDF head\uFFFD\n")) << "invalid UTF-8 replaced";
  EXPECT_NE(raw.find("\nZorbec\n"), std::string::npos);
  EXPECT_NE(raw.find("\nMarline"), std::string::npos) << "UTF-16 big-endian reading of the second stream";
}

// The replacement runs over the joined pieces; a sequence cut at the end of
// one piece must not swallow the "\n" or the next piece.
TEST(PdfRawText, ACutSequenceEndsWithItsPiece) {
  const std::string file = "stream\n" + deflated("Zorbec\xC3") + "endstream\n\xE2\x82";
  const std::string raw = pdf_raw_text(bytes_of(file));
  EXPECT_NE(raw.find("\nZorbec\uFFFD\n"), std::string::npos) << "the stream's own reading";
  EXPECT_NE(raw.find("endstream\n\uFFFD\n"), std::string::npos) << "the file's cut last sequence";
}

}  // namespace
}  // namespace vq::pipeline
