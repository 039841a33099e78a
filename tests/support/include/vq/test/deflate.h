// Flate-compressed bytes made by the tests themselves with zlib, so that the
// reading of compressed streams is checked against an independent writer.
//
// Plain functions: safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace vq::test {

// `text` compressed as one zlib stream (what /FlateDecode holds); a failure
// of zlib fails the running test.
std::string deflated(std::string_view text);

}  // namespace vq::test
