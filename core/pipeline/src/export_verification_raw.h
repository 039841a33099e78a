// The raw text of a PDF file for the export verification: the file's bytes
// as text, then the inflated content of every stream found by a plain byte
// scan, each as UTF-8 and as big-endian UTF-16. This catches what no page
// text shows (metadata, hidden or unreferenced objects) as long as it is
// stored in the clear or Flate-compressed.
//
// Pure; any thread. Everything is held in memory, nothing touches the disk.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace vq::pipeline {

// The data of every "stream … endstream" of the file, in file order; each
// stream's leading CR and LF after the keyword are left out.
std::vector<std::span<const std::byte>> pdf_stream_data(std::span<const std::byte> file);

// The bytes that a zlib stream (with its header) inflates to; when inflating
// fails part-way, what came out before the failure.
std::vector<std::byte> inflate_partially(std::span<const std::byte> data);

// Big-endian UTF-16 pairs as UTF-8; an odd last byte is ignored and unpaired
// surrogates become U+FFFD.
std::string utf16be_text(std::span<const std::byte> bytes);

// The file as text, then each stream's inflated text (UTF-8, and UTF-16 from
// 2 bytes on), joined with "\n"; ill-formed UTF-8 is replaced by U+FFFD.
std::string pdf_raw_text(std::span<const std::byte> file);

}  // namespace vq::pipeline
