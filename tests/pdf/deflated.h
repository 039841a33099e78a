// Flate-compressed bytes made by the tests themselves with zlib, so that the
// reading of compressed streams is checked against an independent writer.
#pragma once

#include <zlib.h>

#include <string>
#include <string_view>

namespace vq::pdf::test {

// `text` compressed as one zlib stream (what /FlateDecode holds).
inline std::string deflated(std::string_view text) {
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
           static_cast<uLong>(text.size()));
  out.resize(size);
  return out;
}

}  // namespace vq::pdf::test
