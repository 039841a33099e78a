/*
 * Spells out page numbers for the notes' sentences.
 */
#include "analysis/number_list.h"

namespace vq::pdf {

std::string join_numbers(std::span<const std::uint32_t> numbers) {
  std::string out;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    // Separators go before later items only, so none trails.
    if (i > 0) out += ", ";
    out += std::to_string(numbers[i]);
  }
  return out;
}

}  // namespace vq::pdf
