// The scan that tells whether saving would write a stream's dictionary anew.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "raw/indirect_stream_keys.h"

namespace vq::pdf::test {
namespace {

// The scan takes bytes, so the text is copied unchanged into a byte vector. The view is built from
// a literal and leaves out its closing zero, which means a case such as "<< /Length" really ends
// on the last letter of the key.
bool holds(std::string_view text) {
  const std::vector<std::byte> bytes(reinterpret_cast<const std::byte*>(text.data()),
                                     reinterpret_cast<const std::byte*>(text.data()) + text.size());
  return holds_indirect_stream_keys(bytes);
}

// The cases are fragments, most of them not even whole objects, because the scan works on raw text
// and does not need a parsed file. Names count once their escapes are decoded (#65 is "e", so
// /L#65ngth is /Length) and must match to the end, which keeps /Length1 out. Where the text does
// not settle the matter, as with a key cut off before its value or one inside a comment, the
// expected answer is true.
TEST(IndirectStreamKeys, FindsTheStreamKeysGivenByReference) {
  const struct {
    const char* why;
    std::string_view file;
    bool held;
  } cases[] = {
      {"direct length", "4 0 obj << /Length 12 >> stream\nBT ET\nendstream endobj", false},
      {"length by reference", "4 0 obj << /Length 5 0 R >> stream\nBT ET\nendstream endobj", true},
      {"reference without spaces around the key", "<</Length 5 0 R/Filter/FlateDecode>>", true},
      {"filter by reference", "<< /Filter 9 0 R /Length 3 >>", true},
      {"a reference inside the filters", "<< /Filter [/ASCIIHexDecode 9 0 R] /Length 3 >>", true},
      {"direct filters", "<< /Filter [/ASCIIHexDecode /FlateDecode] /Length 3 >>", false},
      {"parameters inside an array", "<< /DecodeParms [null << /Predictor 12 /Colors 7 0 R >>] >>", true},
      {"direct parameters", "<< /DecodeParms << /Predictor 12 /Columns 5 >> /Length 3 >>", false},
      {"escaped key", "<< /L#65ngth 5 0 R >>", true},
      {"a font program's own lengths", "<< /Length1 5 0 R /Length2 6 0 R /Length3 7 0 R /Length 40 >>", false},
      {"another key by reference", "<< /Resources 5 0 R /Contents 6 0 R /Length 40 >>", false},
      {"two numbers not a reference", "<< /Length 5 0 /Foo 1 >>", false},
      {"a key left without a value", "<< /Length", true},
      {"a key in a comment", "%PDF-1.7\n% /Length 1 0 R\n", true},
      {"no names at all", "%PDF-1.7 1 0 obj 12 endobj", false},
  };
  for (const auto& c : cases) EXPECT_EQ(holds(c.file), c.held) << c.why;
}

}  // namespace
}  // namespace vq::pdf::test
