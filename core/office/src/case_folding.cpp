/*
 * Wraps ICU's u_foldCase: the text overload decodes each code point, folds it through the
 * single-character overload and appends it as UTF-8.
 */
#include "case_folding.h"

#include <unicode/uchar.h>

#include "vq/text/unicode.h"

namespace vq::office {

char32_t fold_case(char32_t c) {
  return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
}

std::string fold_case(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) text::append_utf8(out, fold_case(text::next_code_point(text, pos)));
  return out;
}

}  // namespace vq::office
