// The table of characters where the two word classes differ, and the scan of
// a subject against it.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "simple_forms.h"
#include "vq/text/errors.h"

namespace vq::text::detail {
namespace {

constexpr std::uint32_t kPlaneSize = 0x10000;
constexpr std::uint32_t kBlockSize = 1024;
constexpr std::uint32_t kBlockCount = kPlaneSize / kBlockSize;

struct CodeDeleter {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct DataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
using Code = std::unique_ptr<pcre2_code, CodeDeleter>;

Code compile_class(std::string_view pattern) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  Code code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                          PCRE2_UTF | PCRE2_UCP | PCRE2_ANCHORED, &error, &offset, nullptr));
  if (!code) fatal_error("classe de mots impossible à compiler : " + std::string(pattern));
  return code;
}

std::string utf8(std::uint32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// The characters of the plane where the forms differ, filled one block of
// code points at a time, when a subject first holds one of them: a text
// touches few blocks. The engine itself is asked, so that the table follows
// the Unicode version PCRE2 was built with.
class DifferTable {
 public:
  DifferTable()
      : ours_(compile_class("[\\p{Alphabetic}\\p{M}\\p{Nd}\\p{Pc}\\p{Join_Control}]")),
        word_(compile_class("\\w")),
        digit_(compile_class("\\d")),
        data_(pcre2_match_data_create(1, nullptr)) {
    if (!data_) fatal_error("classe de mots : mémoire insuffisante");
  }

  [[nodiscard]] bool differs(std::uint32_t cp) {
    const std::uint32_t block = cp / kBlockSize;
    if (!ready_[block].load(std::memory_order_acquire)) fill(block);
    return bits_[cp];
  }

 private:
  void fill(std::uint32_t block) {
    const std::lock_guard lock(mutex_);
    if (ready_[block].load(std::memory_order_relaxed)) return;
    for (std::uint32_t cp = block * kBlockSize; cp < (block + 1) * kBlockSize; ++cp) {
      if (cp >= 0xD800 && cp <= 0xDFFF) continue;  // surrogates never occur in UTF-8
      const std::string c = utf8(cp);
      // The same word class as the dialect's look-arounds, the one PCRE2's \b
      // reads under UCP, and the Unicode digits that [0-9] leaves out.
      if (is(ours_, c) != is(word_, c) || (cp >= 0x80 && is(digit_, c))) bits_.set(cp);
    }
    ready_[block].store(true, std::memory_order_release);
  }

  bool is(const Code& code, const std::string& c) {
    return pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(c.data()), c.size(), 0, 0, data_.get(), nullptr) > 0;
  }

  Code ours_;
  Code word_;
  Code digit_;
  std::unique_ptr<pcre2_match_data, DataDeleter> data_;  // used under mutex_ only
  std::mutex mutex_;
  std::array<std::atomic<bool>, kBlockCount> ready_{};
  // Each block's bits are written once, under mutex_, before its flag.
  std::bitset<kPlaneSize> bits_;
};

DifferTable& differ_table() {
  static DifferTable table;
  return table;
}

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

bool simple_forms_agree(std::string_view subject) {
  DifferTable& table = differ_table();
  const auto* p = reinterpret_cast<const unsigned char*>(subject.data());
  const std::size_t n = subject.size();
  std::size_t i = 0;
  while (i < n) {
    // ASCII is the same under both classes: skip it eight bytes at a time.
    while (i + 8 <= n) {
      std::uint64_t word = 0;
      std::memcpy(&word, p + i, sizeof word);
      if ((word & 0x8080808080808080ULL) != 0) break;
      i += 8;
    }
    if (i >= n) break;
    const unsigned char lead = p[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::uint32_t cp = 0;
    if ((lead & 0xE0) == 0xC0 && i + 1 < n && is_continuation(p[i + 1])) {
      cp = ((lead & 0x1Fu) << 6) | (p[i + 1] & 0x3Fu);
      i += 2;
    } else if ((lead & 0xF0) == 0xE0 && i + 2 < n && is_continuation(p[i + 1]) && is_continuation(p[i + 2])) {
      cp = ((lead & 0x0Fu) << 12) | ((p[i + 1] & 0x3Fu) << 6) | (p[i + 2] & 0x3Fu);
      i += 3;
    } else {
      return false;  // beyond the plane, or not UTF-8
    }
    if (table.differs(cp)) return false;
  }
  return true;
}

}  // namespace vq::text::detail
