// The spread occurrence's reason, built from the beginning the other code
// recognises.
#include "vq/detect/reasons.h"

#include <fmt/core.h>

namespace vq::detect {

std::string spread_reason(Category category, std::string_view source_value) {
  return fmt::format("{}{} que « {} »", kSpreadReasonStart, category_noun(category), source_value);
}

}  // namespace vq::detect
