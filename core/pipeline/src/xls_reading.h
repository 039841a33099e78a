// The reading of .xls workbooks in a child process: FreeXL reads
// out of bounds, crashes or grows without bound on hostile bytes, so it runs
// in a helper program of ours (vq-xls-reader) under a memory and a time
// limit, and only its answer comes back to this process.
//
// Any thread: each reading has its own child and its own in-memory file.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace vq::pipeline {

inline constexpr std::string_view kXlsReaderName = "vq-xls-reader";

// A build with AddressSanitizer (the fuzzing builds) reserves terabytes of
// address space for its shadow memory as it starts: its helper cannot run
// under an address-space limit, and goes without one.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizerBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizerBuild = true;
#else
inline constexpr bool kAddressSanitizerBuild = false;
#endif
#else
inline constexpr bool kAddressSanitizerBuild = false;
#endif

// The folder of the helper programs when the caller names none: the running
// program's own folder when it holds the .xls reader, else
// ../lib/velmorandique from it when that does, else the build's folder.
[[nodiscard]] std::filesystem::path default_helper_folder();

struct XlsReaderSettings {
  std::filesystem::path program = default_helper_folder() / kXlsReaderName;
  // A workbook of the largest size the format allows reads in seconds.
  std::chrono::milliseconds timeout = std::chrono::minutes(2);
  // FreeXL keeps every cell of a sheet in memory: a full sheet of .xls
  // (65,536 rows of 256 cells) takes it a few hundred megabytes.
  std::uint64_t address_space_limit = kAddressSanitizerBuild ? 0 : std::uint64_t{2} << 30;
  // The answer comes to this process whole.
  std::size_t answer_limit = std::size_t{1} << 30;
};

// The reader's answer for the .xls bytes, or why there is none, in French,
// for the parentheses of "Ce classeur ne peut pas être lu (…)": the reader
// missing or not executable, stopped by a signal, past its memory or time,
// or its answer too large.
[[nodiscard]] std::expected<std::string, std::string> read_xls_in_child(std::span<const std::byte> xls,
                                                                       const XlsReaderSettings& settings);

}  // namespace vq::pipeline
