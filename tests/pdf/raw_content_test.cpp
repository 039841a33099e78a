// The raw content of a PDF file: the stream scan, partial inflation and the
// UTF-16 reading of inflated bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "raw_streams.h"
#include "vq/test/bytes.h"
#include "vq/test/deflate.h"

namespace vq::pdf {
namespace {

using vq::test::bytes_of;
using vq::test::deflated;

std::string text_of(std::span<const std::byte> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

TEST(PdfStreamData, Table) {
  struct Case {
    std::string file;
    std::vector<std::string> streams;
    const char* why;
  };
  const std::vector<Case> cases = {
      {"<<>>stream\r\nabc\r\nendstream", {"abc\r\n"}, "CR LF after the keyword left out, the rest kept"},
      {"stream\nabcdefghij endstream x stream\rXYZendstream", {"abcdefghij ", "XYZ"}, "two streams, LF then CR alone"},
      {"stream\nabc", {}, "fewer than 9 bytes after the keyword: the scan stops"},
      {"stream\nabcdefghijkl", {}, "no endstream: the scan stops"},
      {"no keyword here", {}, "nothing"},
  };
  for (const auto& c : cases) {
    const auto file = bytes_of(c.file);
    std::vector<std::string> got;
    for (const auto data : pdf_stream_data(file)) got.push_back(text_of(data));
    EXPECT_EQ(got, c.streams) << c.why << ": " << c.file;
  }
}

TEST(InflatePartially, WholeTruncatedAndJunk) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += std::to_string(i * 7919 % 10007) + ' ';
  const std::string packed = deflated("Zorbec " + text);
  EXPECT_EQ(text_of(inflate_partially(bytes_of(packed))), "Zorbec " + text);
  // A stream cut short still gives what it inflated before the cut.
  const std::string cut = packed.substr(0, packed.size() / 2);
  EXPECT_TRUE(text_of(inflate_partially(bytes_of(cut))).starts_with("Zorbec "));
  EXPECT_TRUE(inflate_partially(bytes_of("not zlib at all")).empty());
}

TEST(Utf16beText, PairsSurrogatesAndOddByte) {
  EXPECT_EQ(utf16be_text(bytes_of(std::string("\0Z\0o\0r", 6))), "Zor");
  EXPECT_EQ(utf16be_text(bytes_of(std::string("\xD8\x3D\xDE\x00", 4))), "\U0001F600");
  EXPECT_EQ(utf16be_text(bytes_of(std::string("\xD8\x3D\0A", 4))), "\uFFFDA") << "unpaired high surrogate";
  EXPECT_EQ(utf16be_text(bytes_of(std::string("\xDC\x00", 2))), "\uFFFD") << "lone low surrogate";
  EXPECT_EQ(utf16be_text(bytes_of(std::string("\0A\0", 3))), "A") << "odd last byte ignored";
}

}  // namespace
}  // namespace vq::pdf
