// The street-address pass: a number and a type of street, carried on to the
// next line when that line holds only a short capitalised complement before
// its comma, and on to a town written in capitals after a comma.
#include "routine_passes.h"
#include "vq/text/unicode.h"

namespace vq::detect::routine {
namespace {

// A complement on the next line ('Bâtiment B') is short.
constexpr std::size_t kMinComplementChars = 2;
constexpr std::size_t kMaxComplementChars = 30;

// Whether the character at byte `pos` is an upper-case letter: A to Z, or a
// character with the Unicode Uppercase property (none lies in U+0080-U+00BF).
bool upper_case_at(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return false;
  return text::is_uppercase(text::next_code_point(text, pos));
}

// The offset after the line break that starts at `pos`, if one does.
std::optional<std::size_t> after_line_break(std::string_view text, std::size_t pos) {
  const std::string_view rest = text.substr(pos);
  if (rest.starts_with("\r\n")) return pos + 2;
  if (rest.starts_with('\n')) return pos + 1;
  return std::nullopt;
}

// The end of the address once the next line's complement is taken in: the
// first comma of the rest of the text, when 2 to 30 characters lie before it
// and the line starts with a capital. Past 30 characters the first comma can
// only be too far, so the search stops there.
std::size_t extend_to_next_line(std::string_view text, std::size_t end) {
  const std::optional<std::size_t> line = after_line_break(text, end);
  if (!line || !upper_case_at(text, *line)) return end;
  std::size_t pos = *line;
  for (std::size_t chars = 0; pos < text.size() && chars <= kMaxComplementChars; ++chars) {
    if (text[pos] == ',') {
      return chars >= kMinComplementChars ? pos : end;
    }
    (void)text::next_code_point(text, pos);  // only the move past it counts
  }
  return end;
}

// The part of text[pos..] that a tail can read: its comma, then blanks,
// capitals, apostrophes and hyphens, and the one character after them that
// ends the town (with the line feed of a CRLF). A tail cannot reach past it,
// and the scan stops at the next address's number, so the slices of all the
// addresses of a line add up to the line once: the engine checks the whole of
// every subject it is given.
std::string_view tail_slice(std::string_view text, std::size_t pos) {
  if (pos >= text.size() || text[pos] != ',') return {};
  std::size_t at = pos + 1;
  while (at < text.size()) {
    std::size_t next = at;
    const char32_t c = text::next_code_point(text, next);
    if (c != U' ' && c != U'\'' && c != U'’' && c != U'-' && !text::is_uppercase(c)) {
      if (c == U'\r' && next < text.size() && text[next] == '\n') ++next;
      return text.substr(pos, next - pos);
    }
    at = next;
  }
  return text.substr(pos);
}

}  // namespace

void street_address_pass(std::vector<Finding>& findings, std::string_view text, const DetectionRegexes& r) {
  for (const text::ByteSpan m : r.street_address.find_all(text)) {
    std::size_t end = extend_to_next_line(text, m.end);
    // The tail pattern anchors at the address's end, so it searches the
    // slice from there; handing the engine the whole rest of the line would
    // have it check all of it at every address.
    if (const auto tail = r.address_tail.find(tail_slice(text, end))) {
      if (const auto town = tail->group(1)) end += town->end;
    }
    add_finding(findings, text, m.start, end, Category::adresse, "Numéro suivi d'un type de voie");
  }
}

}  // namespace vq::detect::routine
