// What a PDF file holds beside its pages' text, for the export
// verification: the file's bytes, then the inflated data of every stream
// that can carry text, found by a plain byte scan, each also read as
// big-endian UTF-16; then the strings of the objects and of those streams,
// escapes and hex undone, each read in every encoding a PDF string may use;
// the application segments of JPEG images and the XMP packets' character
// references. This catches what no page text shows (metadata, hidden or
// unreferenced objects, text drawn too thin to be read) as long as it is
// stored in the clear or Flate-compressed; the scan needs no well-formed
// file.
//
// The content is handed out in pieces of bounded size, one stream inflated
// at a time and nothing kept once its pieces are visited, so a small file
// that inflates to gigabytes costs time, not memory. Image streams are
// passed over: their pixels hold no text that a byte search could find.
//
// Pure; any thread; no engine. Nothing touches the disk.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>

namespace vq::pdf {

// At most this many bytes in a piece.
inline constexpr std::size_t kRawPieceBytes = std::size_t{4} << 20;
// Consecutive pieces of one reading share at least this many bytes, so that
// a run of text shorter than it lies whole in one piece.
inline constexpr std::size_t kRawPieceOverlap = std::size_t{16} << 10;

// Visits, in order: the file's bytes; then for each stream that is not an
// image, its inflated bytes and, from 2 bytes on, their UTF-16 reading as
// UTF-8; and, as they are found, the readings of the strings (those of the
// objects between the streams first, then stream by stream those of every
// stream that is neither an image nor a font program, with the readings of
// their names that hold escapes or words run together), of the JPEG
// segments and of the XMP packets. A reading longer than kRawPieceBytes comes in overlapping pieces,
// cut just after a line break where one lies near (so the cut falls where
// the text breaks anyway), else on a UTF-8 sequence boundary. Pieces keep
// the file's and the streams' own bytes, so they need not be valid UTF-8.
void visit_raw_content(std::span<const std::byte> file, const std::function<void(std::string_view)>& visit);

}  // namespace vq::pdf
