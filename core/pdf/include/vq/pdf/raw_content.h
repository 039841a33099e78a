// What a PDF file holds beside its pages' text, for the export
// verification: the file's bytes, then the inflated data of every stream
// found by a plain byte scan, each also read as big-endian UTF-16. This
// catches what no page text shows (metadata, hidden or unreferenced objects)
// as long as it is stored in the clear or Flate-compressed; the scan needs no
// well-formed file.
//
// Pure; any thread; no engine. Everything is held in memory, nothing touches
// the disk.
#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace vq::pdf {

// The file's bytes, then for each stream its inflated bytes and, from 2
// bytes on, their UTF-16 reading as UTF-8, joined with "\n". The file's and
// the streams' own bytes are kept as they are, so the result need not be
// valid UTF-8.
[[nodiscard]] std::string pdf_raw_content(std::span<const std::byte> file);

}  // namespace vq::pdf
