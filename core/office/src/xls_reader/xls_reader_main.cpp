// vq-xls-reader: reads the .xls workbook on its standard input with FreeXL
// and writes the reader's answer (core/office/doc/xls_answer_format.md) on
// its standard output. The application runs it as a child process under a
// memory and a time limit, so that a hostile workbook that makes FreeXL read
// out of bounds, crash or grow ends this process only.
//
// Exit status: 0 once the answer is written (a workbook FreeXL cannot open
// is an answer too), 1 when the input cannot be read or the answer cannot
// be written, 3 when memory runs out outside FreeXL.
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <new>
#include <string_view>
#include <vector>

#include "vq/office/spreadsheet_conversion.h"

namespace {

constexpr int kInputOrOutputFailed = 1;
constexpr int kOutOfMemory = 3;

bool read_input(std::vector<std::byte>& bytes) {
  std::byte chunk[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
}

bool write_output(std::string_view piece) {
  while (!piece.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, piece.data(), piece.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    piece.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

int main() {
  try {
    std::vector<std::byte> bytes;
    if (!read_input(bytes)) return kInputOrOutputFailed;
    return vq::office::write_xls_answer(bytes, write_output) ? 0 : kInputOrOutputFailed;
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
}
