// The ZIP writer (APPNOTE 6.3): local header and deflated data per entry,
// then the central directory and its end record. Every size and offset must
// fit the 32-bit fields; ZIP64 is not written, Office has no need of it.
#include <zlib.h>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "package/package_writing.h"
#include "vq/detect/parallel.h"

namespace vq::office {
namespace {

constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint16_t kVersionNeeded = 20;               // deflate
constexpr std::uint16_t kVersionMadeBy = (3 << 8) | 20;    // Unix, so that the permissions are read
constexpr std::uint16_t kUtf8Flag = 1 << 11;
constexpr std::uint16_t kDeflate = 8;
constexpr std::uint16_t kDosTime = 0;                      // 00:00:00
constexpr std::uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01
constexpr std::uint32_t kRegularFile0644 = 0100644u << 16;
constexpr std::uint64_t kMax32 = std::numeric_limits<std::uint32_t>::max();
// 0xFFFF in the end record's counts announces ZIP64.
constexpr std::size_t kMaxEntries = 0xFFFE;

struct CentralRecord {
  std::string_view name;
  std::uint16_t flags = 0;
  std::uint32_t crc = 0;
  std::uint32_t compressed = 0;
  std::uint32_t size = 0;
  std::uint32_t offset = 0;
};

class Output {
 public:
  void u16(std::uint16_t value) {
    bytes_.push_back(static_cast<std::byte>(value & 0xFF));
    bytes_.push_back(static_cast<std::byte>(value >> 8));
  }
  void u32(std::uint32_t value) {
    u16(static_cast<std::uint16_t>(value & 0xFFFF));
    u16(static_cast<std::uint16_t>(value >> 16));
  }
  void text(std::string_view text) {
    for (const char c : text) bytes_.push_back(static_cast<std::byte>(c));
  }
  std::vector<std::byte>& bytes() { return bytes_; }

 private:
  std::vector<std::byte> bytes_;
};

bool is_ascii(std::string_view name) {
  for (const char c : name) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

std::string_view as_text(const std::vector<std::byte>& data) {
  return {reinterpret_cast<const char*>(data.data()), data.size()};
}

std::string too_large(std::string_view name) {
  return "Archive : l'entrée « " + std::string(name) +
         " » dépasse 4 Gio, ce qu'une archive sans extension ZIP64 ne peut pas décrire";
}

std::string compression_failure(std::string_view name) {
  return "Archive : compression impossible de l'entrée « " + std::string(name) + " »";
}

// A raw deflate stream fed piece by piece, appending what it makes to the
// caller's bytes.
class Deflation {
 public:
  Deflation()
      : started_(deflateInit2(&stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) ==
                 Z_OK) {}
  ~Deflation() {
    if (started_) deflateEnd(&stream_);
  }
  Deflation(const Deflation&) = delete;
  Deflation& operator=(const Deflation&) = delete;

  // False once the stream has failed. Requires: the piece is shorter than
  // 4 GiB; nothing is fed after the last.
  bool feed(std::string_view piece, bool last, std::vector<std::byte>& out) {
    if (!started_ || status_ == Z_STREAM_ERROR) return false;
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
    stream_.avail_in = static_cast<uInt>(piece.size());
    const int flush = last ? Z_FINISH : Z_NO_FLUSH;
    // Through a small buffer, so that the archive never takes the room of a
    // whole uncompressed entry: a worksheet shrinks several times over.
    do {
      stream_.next_out = reinterpret_cast<Bytef*>(chunk_.data());
      stream_.avail_out = static_cast<uInt>(chunk_.size());
      status_ = deflate(&stream_, flush);
      if (status_ == Z_STREAM_ERROR) return false;
      out.insert(out.end(), chunk_.begin(), chunk_.end() - stream_.avail_out);
    } while (stream_.avail_out == 0);
    return true;
  }

  [[nodiscard]] bool finished() const { return started_ && status_ == Z_STREAM_END; }
  // The most that `length` bytes can take deflated.
  [[nodiscard]] std::size_t bound(std::size_t length) {
    return started_ ? deflateBound(&stream_, static_cast<uLong>(std::min<std::size_t>(length, kMax32))) : 0;
  }
  [[nodiscard]] std::uint64_t total_out() const { return stream_.total_out; }

 private:
  z_stream stream_{};
  bool started_ = false;
  int status_ = Z_OK;
  std::array<std::byte, 1 << 16> chunk_;
};

// Raw deflate of the pieces, one after the other, appended to `out`; the
// compressed length. Requires: each piece is shorter than 4 GiB.
std::expected<std::uint64_t, std::string> deflate_into(std::vector<std::byte>& out,
                                                       std::span<const std::string_view> pieces,
                                                       std::string_view name) {
  Deflation deflation;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    if (!deflation.feed(pieces[k], k + 1 == pieces.size(), out)) break;
  }
  if (!deflation.finished()) return std::unexpected(compression_failure(name));
  return deflation.total_out();
}

}  // namespace

// The pieces past the first are deflated on a thread of the deflater's own
// while the caller writes the next ones, where the process may run on more
// than one core (on one, the thread would only hold more pieces at a time).
// The pieces go to the compressor in the same order and with the same
// flushes, so the bytes are those of one thread. One waits at most: a writer
// faster than the compressor waits for it rather than queue a part whole.
struct EntryDeflater::State {
  static constexpr std::size_t kMostWaiting = 1;

  std::string name;
  std::size_t expected_size = 0;
  // The compressor's side, bytes.size apart (the caller's count of every
  // piece given): the worker's while it runs, the caller's before it starts
  // and once it is joined.
  Deflation deflation;
  DeflatedBytes bytes;
  std::optional<std::string> held;
  bool failed = false;

  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::string> waiting;
  bool closing = false;
  std::exception_ptr error;  // what the worker threw, thrown again to the caller
  bool thread_tried = false;
  std::thread worker;  // once it runs, every piece goes to it

  void take(std::string piece) {
    if (failed) return;
    bytes.crc = static_cast<std::uint32_t>(
        crc32(bytes.crc, reinterpret_cast<const Bytef*>(piece.data()), static_cast<uInt>(piece.size())));
    if (held && !deflation.feed(*held, false, bytes.data)) failed = true;
    held = std::move(piece);
  }

  void work() {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return closing || !waiting.empty(); });
      if (waiting.empty()) return;
      std::string piece = std::move(waiting.front());
      waiting.pop_front();
      changed.notify_all();
      lock.unlock();
      try {
        take(std::move(piece));
      } catch (...) {
        lock.lock();
        error = std::current_exception();
        waiting.clear();
        changed.notify_all();
        return;
      }
      lock.lock();
    }
  }

  // Kept once thrown: the worker has ended, and every later call fails.
  void throw_worker_error() const {
    if (error) std::rethrow_exception(error);
  }

  void join() {
    if (!worker.joinable()) return;
    {
      std::lock_guard lock(mutex);
      closing = true;
    }
    changed.notify_all();
    worker.join();
  }
};

EntryDeflater::EntryDeflater(std::string_view name, std::size_t expected_size) : state_(std::make_unique<State>()) {
  state_->name = std::string(name);
  state_->expected_size = expected_size;
}

EntryDeflater::~EntryDeflater() { state_->join(); }

void EntryDeflater::add(std::string piece) {
  State& state = *state_;
  state.bytes.size += piece.size();
  // Past 4 GiB the archive refuses the entry (write_package says so); the
  // rest is only counted.
  if (state.bytes.size >= kMax32) return;
  static const bool several_cores = detect::thread_count_for(2, 1) > 1;
  if (several_cores && !state.thread_tried && state.held) {
    state.thread_tried = true;
    try {
      // The compressed bytes take their room here: grown on the worker,
      // they would stay in its own heap, beside the caller's.
      state.bytes.data.reserve(state.deflation.bound(state.expected_size));
    } catch (const std::bad_alloc&) {
      // Only room asked ahead: the bytes grow as they come.
    }
    try {
      state.worker = std::thread([&state] { state.work(); });
    } catch (const std::system_error&) {
      // No thread to be had: the caller deflates, as it did the first piece.
    }
  }
  if (!state.worker.joinable()) {
    state.take(std::move(piece));
    return;
  }
  std::unique_lock lock(state.mutex);
  state.changed.wait(lock, [&] { return state.error || state.waiting.size() < State::kMostWaiting; });
  state.throw_worker_error();
  state.waiting.push_back(std::move(piece));
  state.changed.notify_all();
}

std::expected<NewEntry, std::string> EntryDeflater::finish() {
  State& state = *state_;
  state.join();
  state.throw_worker_error();
  if (state.bytes.size < kMax32) {
    if (state.failed || !state.deflation.feed(state.held.value_or(std::string()), true, state.bytes.data) ||
        !state.deflation.finished()) {
      return std::unexpected(compression_failure(state.name));
    }
  }
  state.held.reset();
  return NewEntry(std::move(state.bytes));
}

std::expected<std::vector<std::byte>, std::string> write_package(std::span<const PackageEntry> entries,
                                                                 const NewEntries& new_entries) {
  if (entries.size() > kMaxEntries) {
    return std::unexpected("Archive : " + std::to_string(entries.size()) +
                           " entrées, plus qu'une archive sans extension ZIP64 n'en peut compter");
  }
  Output out;
  std::vector<CentralRecord> central;
  central.reserve(entries.size());
  for (const PackageEntry& entry : entries) {
    if (entry.name.size() > 0xFFFF) {
      return std::unexpected("Archive : nom d'entrée trop long (" + std::to_string(entry.name.size()) + " octets)");
    }
    const auto replaced = new_entries.find(entry.name);
    const DeflatedBytes* deflated =
        replaced != new_entries.end() && replaced->second.deflated ? &*replaced->second.deflated : nullptr;
    std::vector<std::string_view> pieces;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    if (deflated) {
      size = deflated->size;
      crc = deflated->crc;
      if (size >= kMax32) return std::unexpected(too_large(entry.name));
    } else {
      if (replaced != new_entries.end()) {
        pieces.assign(replaced->second.pieces.begin(), replaced->second.pieces.end());
      }
      if (pieces.empty()) pieces.push_back(replaced != new_entries.end() ? std::string_view() : as_text(entry.data));
      for (const std::string_view piece : pieces) {
        size += piece.size();
        // deflate and crc32 take their input length as a 32-bit count.
        if (size >= kMax32) return std::unexpected(too_large(entry.name));
        crc = static_cast<std::uint32_t>(
            crc32(crc, reinterpret_cast<const Bytef*>(piece.data()), static_cast<uInt>(piece.size())));
      }
    }
    const std::uint64_t offset = out.bytes().size();
    if (offset >= kMax32) return std::unexpected(too_large(entry.name));
    CentralRecord record;
    record.name = entry.name;
    record.flags = is_ascii(entry.name) ? 0 : kUtf8Flag;
    record.crc = crc;
    record.size = static_cast<std::uint32_t>(size);
    record.offset = static_cast<std::uint32_t>(offset);

    out.u32(kLocalSignature);
    out.u16(kVersionNeeded);
    out.u16(record.flags);
    out.u16(kDeflate);
    out.u16(kDosTime);
    out.u16(kDosDate);
    out.u32(record.crc);
    const std::size_t compressed_field = out.bytes().size();
    out.u32(0);
    out.u32(record.size);
    out.u16(static_cast<std::uint16_t>(entry.name.size()));
    out.u16(0);
    out.text(entry.name);
    std::expected<std::uint64_t, std::string> compressed = std::uint64_t{0};
    if (deflated) {
      out.bytes().insert(out.bytes().end(), deflated->data.begin(), deflated->data.end());
      compressed = deflated->data.size();
    } else {
      compressed = deflate_into(out.bytes(), pieces, entry.name);
    }
    if (!compressed) return std::unexpected(compressed.error());
    if (*compressed >= kMax32) return std::unexpected(too_large(entry.name));
    record.compressed = static_cast<std::uint32_t>(*compressed);
    for (std::size_t i = 0; i < 4; ++i) {
      out.bytes()[compressed_field + i] = static_cast<std::byte>((record.compressed >> (8 * i)) & 0xFF);
    }
    central.push_back(record);
  }

  const std::uint64_t directory_start = out.bytes().size();
  for (const CentralRecord& record : central) {
    out.u32(kCentralSignature);
    out.u16(kVersionMadeBy);
    out.u16(kVersionNeeded);
    out.u16(record.flags);
    out.u16(kDeflate);
    out.u16(kDosTime);
    out.u16(kDosDate);
    out.u32(record.crc);
    out.u32(record.compressed);
    out.u32(record.size);
    out.u16(static_cast<std::uint16_t>(record.name.size()));
    out.u16(0);  // extra field
    out.u16(0);  // comment
    out.u16(0);  // disk
    out.u16(0);  // internal attributes
    out.u32(kRegularFile0644);
    out.u32(record.offset);
    out.text(record.name);
  }
  const std::uint64_t directory_size = out.bytes().size() - directory_start;
  if (directory_start >= kMax32 || directory_size >= kMax32) {
    return std::unexpected(
        std::string("Archive : plus de 4 Gio, ce qu'une archive sans extension ZIP64 ne peut pas décrire"));
  }
  out.u32(kEndSignature);
  out.u16(0);
  out.u16(0);
  out.u16(static_cast<std::uint16_t>(central.size()));
  out.u16(static_cast<std::uint16_t>(central.size()));
  out.u32(static_cast<std::uint32_t>(directory_size));
  out.u32(static_cast<std::uint32_t>(directory_start));
  out.u16(0);  // comment
  return std::move(out.bytes());
}

}  // namespace vq::office
