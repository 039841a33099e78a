// The pieces of pdf_raw_content: the stream scan, partial inflation and the
// UTF-16 reading of inflated bytes.
//
// Pure; any thread.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace vq::pdf {

// The data of every "stream … endstream" of the file, in file order; each
// stream's leading CR and LF after the keyword are left out.
[[nodiscard]] std::vector<std::span<const std::byte>> pdf_stream_data(std::span<const std::byte> file);

// The bytes that a zlib stream (with its header) inflates to; when inflating
// fails part-way, what came out before the failure.
[[nodiscard]] std::vector<std::byte> inflate_partially(std::span<const std::byte> data);

// Big-endian UTF-16 pairs as UTF-8; an odd last byte is ignored and unpaired
// surrogates become U+FFFD.
[[nodiscard]] std::string utf16be_text(std::span<const std::byte> bytes);

}  // namespace vq::pdf
