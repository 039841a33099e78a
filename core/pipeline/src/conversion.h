// Conversion of word-processing files (.doc, .rtf, .odt, …) into a Word
// package by LibreOffice headless, and the system Env that uses it.
//
// Each conversion runs in a private folder of its own (profile and output),
// created fresh and removed afterwards, so conversions may run on several
// threads at once.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "vq/pipeline/env.h"
#include "xls_reading.h"

namespace vq::pipeline {

struct ConverterSettings {
  std::filesystem::path program = "/usr/bin/soffice";
  // A document that LibreOffice has not converted by then is given up.
  std::chrono::milliseconds timeout = std::chrono::minutes(2);
  // Address space of each of its processes, in bytes. A page of text takes
  // soffice.bin under 512 MiB; a document that needs more than this much is
  // given up rather than let grow until the machine runs out.
  std::uint64_t address_space_limit = std::uint64_t{4} << 30;
};

// The .docx that `settings.program` makes of `source`. Failed when the
// program ends with a status other than 0, by a signal or by the time limit,
// or leaves no output; CannotStart with not_regular_message when `source`
// names a device, a FIFO or a folder, which the program is not given.
[[nodiscard]] std::expected<std::vector<std::byte>, ConversionFailure> convert_with_libreoffice(
    const std::filesystem::path& source, const ConverterSettings& settings);

// No file the pipeline reads comes near this size: scans of a few hundred
// pages stay under a few hundred megabytes.
inline constexpr std::uint64_t kMaxReadBytes = std::uint64_t{1} << 30;

// The whole regular file, through POSIX, the open never waiting on a FIFO;
// the error is strerror's text, not_regular_message for anything but a
// regular file, or "« {nom} » est trop volumineux : plus de 1 Go." past
// kMaxReadBytes, checked before reading and while reading.
[[nodiscard]] std::expected<std::vector<std::byte>, std::string> read_whole_file(const std::filesystem::path& path);

// "« {nom} » n'est pas un fichier ordinaire.", with the path's last name.
[[nodiscard]] std::string not_regular_message(const std::filesystem::path& path);

// The system Env with its converter and its .xls reader set as given (tests
// point them elsewhere).
[[nodiscard]] std::unique_ptr<Env> make_system_env(ConverterSettings settings, XlsReaderSettings xls_reader = {});

}  // namespace vq::pipeline
