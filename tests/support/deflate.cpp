/*
 * Compresses a text with zlib in one call, for tests that need compressed input.
 */
#include "vq/test/deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace vq::test {

std::string deflated(std::string_view text) {
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  std::string out(size, '\0');
  EXPECT_EQ(compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                     static_cast<uLong>(text.size())),
            Z_OK);
  // compress() has set size to the length actually written.
  out.resize(size);
  return out;
}

}  // namespace vq::test
