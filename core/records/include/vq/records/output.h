// Records passed between the output builder, the writers of an output and
// the verification that reads the output back, and what a restore returns.
//
// Plain values without behaviour; safe to copy between threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vq/records/boxed.h"
#include "vq/records/char_index.h"
#include "vq/records/page_rect.h"

namespace vq::records {

// What an export does with the treated values: black them out, or put a
// numbered pseudonym in their place. Chosen by the user for each export and
// carried unchanged down to the writers.
enum class ExportMode : std::uint8_t { mask, pseudonymise };

// One treated finding as a writer sees it; what few findings carry is boxed.
struct ReplacementItem {
  BoxedList<PageRect> boxes;
  std::optional<std::string> pseudonym;  // pseudonymisation without a generalised value
  Boxed<std::string> cell;
  Boxed<std::string> general;
  std::optional<std::uint32_t> block;
  CharIndex start;  // 0 for findings read by OCR
  CharIndex end;
  Boxed<PageRect> area;
  std::uint16_t page = 0;

  bool operator==(const ReplacementItem&) const = default;
};

// What a writer reports.
struct ExportReport {
  std::size_t zones = 0;
  std::size_t text_objects_rewritten = 0;
  std::size_t images_modified = 0;
  std::size_t annotations_removed = 0;
  std::vector<std::string> warnings;  // in the order they arose

  bool operator==(const ExportReport&) const = default;
};

// What a writer returns: the output file and its report.
struct RedactionOutput {
  std::vector<std::byte> bytes;
  ExportReport report;
};

// The verdict of reading the output back.
struct Verification {
  bool ok = true;
  std::size_t checked_values = 0;
  std::vector<std::string> problems;  // one French sentence per value found

  bool operator==(const Verification&) const = default;
};

// The problems of a verification one after another, `separator` between
// two, as the messages of an output left unwritten or forced quote them.
[[nodiscard]] std::string joined_problems(const Verification& verification, std::string_view separator = " ");

// A pseudonymised file turned back into a readable one.
struct RestoredDocument {
  std::vector<std::byte> bytes;
  std::vector<std::string> unknown;  // pseudonyms without a value, each once, in the order met
  std::size_t replaced = 0;          // pseudonyms replaced
};

}  // namespace vq::records
