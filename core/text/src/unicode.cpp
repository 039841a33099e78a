/*
 * Gives text operations their Unicode meaning by asking ICU for properties, normalization and case
 * mappings. Text comes in and goes out as UTF-8 and is mostly walked one code point at a time;
 * only the case mappings pass through UTF-16. fold_text decomposes, drops combining marks, turns
 * the right single quote into an apostrophe and lowers the rest, and match_key keeps just the
 * alphanumeric characters of that result. The sole state shared between calls is ICU's NFD
 * instance, fetched on first use.
 */
#include "vq/text/unicode.h"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>

namespace vq::text {
namespace {

constexpr char32_t kRightSingleQuote = U'\u2019';

const icu::Normalizer2& nfd() {
  // ICU hands out one immutable, thread-safe instance per process.
  static const icu::Normalizer2* instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status) || n == nullptr) std::abort();  // ICU data missing: nothing works
    return n;
  }();
  return *instance;
}

std::string decompose(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  // ICU takes lengths as int32_t, so the text must stay below 2 GiB.
  const icu::StringPiece piece(text.data(), static_cast<int32_t>(text.size()));
  // Text already in NFD, as pure ASCII is, is copied without running the normalizer.
  if (nfd().isNormalizedUTF8(piece, status) && U_SUCCESS(status)) return std::string(text);
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  icu::StringByteSink<std::string> sink(&out);
  // ICU functions return at once when handed a failed status, so an error from the check above
  // must not reach the next call.
  status = U_ZERO_ERROR;
  nfd().normalizeUTF8(0, piece, sink, nullptr, status);
  assert(U_SUCCESS(status));
  return out;
}

// Full lower-case mapping of one code point, without context: the caller
// folds character by character, so a final sigma is never special.
void append_lower(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c));
    return;
  }
  char16_t src[U16_MAX_LENGTH];
  std::int32_t length = 0;
  U16_APPEND_UNSAFE(src, length, c);
  // Lowering can lengthen: U+0130 becomes two code units, 'i' and U+0307.
  char16_t dst[8];
  UErrorCode status = U_ZERO_ERROR;
  const std::int32_t n = u_strToLower(dst, 8, src, length, "", &status);
  // A character ICU cannot map is kept as it stands rather than lost.
  if (U_FAILURE(status)) {
    append_utf8(out, c);
    return;
  }
  out += utf16_to_utf8(std::u16string_view(dst, static_cast<std::size_t>(n)));
}

// A whole-text case mapping of ICU (u_strToUpper, u_strToLower), which needs
// a second call when the mapped text outgrows the first guess.
using CaseMapping = std::int32_t (*)(UChar*, std::int32_t, const UChar*, std::int32_t, const char*, UErrorCode*);

std::string case_mapped(std::string_view text, CaseMapping map) {
  const std::u16string wide = utf8_to_utf16(text);
  // Eight spare units absorb small growth. Nine 'ß' in upper case need 18 units against 9 + 8 =
  // 17, which takes the second call.
  std::u16string mapped(wide.size() + 8, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  std::int32_t n = map(mapped.data(), static_cast<std::int32_t>(mapped.size()), wide.data(),
                       static_cast<std::int32_t>(wide.size()), "", &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    // On overflow n holds the full length needed, so the second buffer fits exactly. The missing
    // room for a terminating zero gives only a warning.
    mapped.assign(static_cast<std::size_t>(n), u'\0');
    status = U_ZERO_ERROR;
    n = map(mapped.data(), n, wide.data(), static_cast<std::int32_t>(wide.size()), "", &status);
  }
  // The clamp keeps a negative length from turning into a huge size_t.
  mapped.resize(static_cast<std::size_t>(std::max(n, 0)));
  return utf16_to_utf8(mapped);
}

bool is_number_category(char32_t c) {
  const int8_t t = u_charType(static_cast<UChar32>(c));
  return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}

}  // namespace

bool detail::is_white_space_above_ascii(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0; }

bool detail::is_alphabetic_above_ascii(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) != 0;
}

bool is_uppercase(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE) != 0;
}

bool is_lowercase(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE) != 0;
}

bool detail::is_alphanumeric_above_ascii(char32_t c) {
  return is_alphabetic_above_ascii(c) || is_number_category(c);
}

bool is_combining_mark(char32_t c) {
  if (c < 0x80) return false;
  const int8_t t = u_charType(static_cast<UChar32>(c));
  return t == U_NON_SPACING_MARK || t == U_COMBINING_SPACING_MARK || t == U_ENCLOSING_MARK;
}

// Gives -1 outside category Nd: '²' is a number but no decimal digit, while U+0663 gives 3.
int decimal_digit_value(char32_t c) {
  if (u_charType(static_cast<UChar32>(c)) != U_DECIMAL_DIGIT_NUMBER) return -1;
  return u_charDigitValue(static_cast<UChar32>(c));
}

// "L’Été" gives "l'ete": 'É' is decomposed into 'E' and U+0301, the mark is dropped and the letter
// lowered. Decomposing must come first, since a composed 'É' holds no separate mark to drop.
std::string fold_text(std::string_view text) {
  const std::string decomposed = decompose(text);
  std::string out;
  out.reserve(decomposed.size());
  for (std::size_t pos = 0; pos < decomposed.size();) {
    // ASCII is never a mark and lowers to ASCII: no property look-up.
    if (const auto b = static_cast<unsigned char>(decomposed[pos]); b < 0x80) {
      out.push_back(static_cast<char>(b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b));
      ++pos;
      continue;
    }
    const char32_t c = next_code_point(decomposed, pos);
    if (is_combining_mark(c)) continue;
    if (c == kRightSingleQuote) {
      out.push_back('\'');
      continue;
    }
    append_lower(out, c);
  }
  return out;
}

// "L’Été 2" gives "lete2"; a text of punctuation alone gives an empty key.
std::string match_key(std::string_view text) {
  const std::string folded = fold_text(text);
  std::string out;
  out.reserve(folded.size());
  for (std::size_t pos = 0; pos < folded.size();) {
    const std::size_t begin = pos;
    const char32_t c = next_code_point(folded, pos);
    if (is_alphanumeric(c)) out.append(folded, begin, pos - begin);
  }
  return out;
}

// Counts the bytes that start a character, without decoding. A composed 'é' counts as one, its
// decomposed form as two.
std::size_t char_count(std::string_view text) {
  std::size_t n = 0;
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

// The result is a view into the caller's text and must not outlive it.
std::string_view trim(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    if (!is_white_space(next_code_point(text, next))) break;
    begin = next;
  }
  std::size_t end = text.size();
  // Stopping at begin makes an all-blank text come out empty.
  while (end > begin) {
    std::size_t prev = end;
    if (!is_white_space(previous_code_point(text, prev))) break;
    end = prev;
  }
  return text.substr(begin, end - begin);
}

std::string single_spaced(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool pending_blank = false;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    if (is_white_space(next_code_point(text, pos))) {
      // A blank is only remembered here and written before the next visible character, so leading
      // and trailing blanks vanish: " a \t b " gives "a b".
      pending_blank = !out.empty();
      continue;
    }
    if (pending_blank) out += ' ';
    pending_blank = false;
    out.append(text.substr(start, pos - start));
  }
  return out;
}

std::string to_upper(std::string_view text) { return case_mapped(text, u_strToUpper); }

std::string to_lower(std::string_view text) { return case_mapped(text, u_strToLower); }

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

// Simple folding maps one code point to one, so 'ß' stays 'ß'.
char32_t fold_case(char32_t c) {
  return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
}

std::string fold_case(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) append_utf8(out, fold_case(next_code_point(text, pos)));
  return out;
}

}  // namespace vq::text
