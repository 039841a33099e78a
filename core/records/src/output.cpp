/*
 * Joins a verification's problems in order, with the separator between them; no problems give an
 * empty text.
 */
#include "vq/records/output.h"

namespace vq::records {

std::string joined_problems(const Verification& verification, std::string_view separator) {
  std::string text;
  for (const std::string& problem : verification.problems) {
    if (!text.empty()) text += separator;
    text += problem;
  }
  return text;
}

}  // namespace vq::records
