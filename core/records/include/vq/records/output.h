// Records passed between the output builder, the writers of an output and
// the verification that reads the output back.
//
// Plain values without behaviour; safe to copy between threads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vq::records {

// One treated finding as a writer sees it.
struct ReplacementItem {
  std::vector<std::array<float, 4>> boxes;  // left, bottom, right, top
  std::optional<std::string> pseudonym;     // pseudonymisation without a generalised value
  std::optional<std::string> cell;
  std::optional<std::string> general;
  std::optional<std::uint32_t> block;
  std::size_t start = 0;  // 0 for findings read by OCR
  std::size_t end = 0;
  std::optional<std::array<float, 4>> area;
  std::uint16_t page = 0;

  bool operator==(const ReplacementItem&) const = default;
};

// What a writer reports.
struct ExportReport {
  std::size_t zones = 0;
  std::size_t text_objects_rewritten = 0;
  std::size_t images_modified = 0;
  std::size_t annotations_removed = 0;
  std::vector<std::string> warnings;

  bool operator==(const ExportReport&) const = default;
};

// The verdict of reading the output back.
struct Verification {
  bool ok = true;
  std::size_t checked_values = 0;
  std::vector<std::string> problems;  // one French sentence per value found

  bool operator==(const Verification&) const = default;
};

}  // namespace vq::records
