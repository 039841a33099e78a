// The byte-level syntax of a PDF file that its readers share: the keywords
// around a stream's data and where that data begins. Pure; any thread.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace vq::pdf {

inline constexpr std::string_view kStreamKeyword = "stream";
inline constexpr std::string_view kEndStreamKeyword = "endstream";

// Where the data of a stream begins, `after_keyword` being one past its
// "stream" keyword: past the end-of-line marker, a CR and LF pair or a LF
// (ISO 32000-1, 7.3.8.1), and past a lone CR as well, which some writers put.
[[nodiscard]] inline std::size_t stream_data_start(std::span<const std::byte> file, std::size_t after_keyword) {
  std::size_t start = after_keyword;
  if (start < file.size() && file[start] == std::byte{'\r'}) ++start;
  if (start < file.size() && file[start] == std::byte{'\n'}) ++start;
  return start;
}

}  // namespace vq::pdf
