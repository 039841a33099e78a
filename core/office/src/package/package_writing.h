// Writing an Office package: a new ZIP archive, in memory, of the document's
// entries in their order, each with its own bytes or the new bytes an export
// or a restore gave it.
//
// The archive is written the same way whatever the source was, so that no
// date, permission, comment or extra field of the user's machine travels
// with the output: no directory entries, every entry deflated, dated
// 1980-01-01 00:00 with Unix permissions 0644, names in UTF-8 (flagged as
// such only when they are not plain ASCII), no comments, no extra fields.
// Entries of the same name are all written, in their order.
//
// Pure functions of their arguments; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vq/office/cell_values.h"
#include "vq/office/office_document.h"

namespace vq::office {

// An entry's new bytes already deflated (raw deflate, as the archive holds
// them), with the CRC-32 and the length of what was deflated.
struct DeflatedBytes {
  std::vector<std::byte> data;
  std::uint32_t crc = 0;
  std::uint64_t size = 0;
};

// An entry's new bytes: its pieces one after the other, or their deflated
// form. A large part is written in pieces, so that it never needs room for
// its whole length twice, as one growing string does.
struct NewEntry {
  std::vector<std::string> pieces;
  std::optional<DeflatedBytes> deflated;  // when set, `pieces` is empty

  NewEntry(std::string whole) { pieces.push_back(std::move(whole)); }  // NOLINT: one piece
  explicit NewEntry(std::vector<std::string> parts) : pieces(std::move(parts)) {}
  explicit NewEntry(DeflatedBytes bytes) : deflated(std::move(bytes)) {}
};

// Deflates an entry's new bytes piece by piece as they come, to the bytes
// write_package would make of the same pieces: a large part is then held
// compressed, never whole. One piece is held back, so that the last goes to
// the compressor with the end of the stream, as there. From the second piece
// on, the compressor runs on a thread of the deflater's own while the caller
// makes the next pieces (on the caller's where the process may use one core
// only, or where no thread can be started).
// One caller thread at a time; an exception the compressor throws comes out
// of the next add or of finish.
class EntryDeflater {
 public:
  // `expected_size`: about how long the entry's new bytes will be (the part
  // they replace), for the compressed bytes' room; a room never written to
  // takes no memory.
  explicit EntryDeflater(std::string_view name, std::size_t expected_size = 0);
  ~EntryDeflater();
  EntryDeflater(const EntryDeflater&) = delete;
  EntryDeflater& operator=(const EntryDeflater&) = delete;

  void add(std::string piece);

  // Fails with "Archive : compression impossible de l'entrée « {name} »".
  // Called once.
  [[nodiscard]] std::expected<NewEntry, std::string> finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Entry name -> the entry's new bytes; every entry of that name gets them.
using NewEntries = std::unordered_map<std::string, NewEntry, TextHash, std::equal_to<>>;

// The archive of `entries`, each written with its bytes in `new_entries`
// when it has some there, else with its own. Fails with "Archive : {detail}"
// where the archive would need ZIP64 (more than 65,535 entries, an entry or
// the archive past 4 GiB) or a name is longer than a header holds.
[[nodiscard]] std::expected<std::vector<std::byte>, std::string> write_package(std::span<const PackageEntry> entries,
                                                                 const NewEntries& new_entries);

}  // namespace vq::office
