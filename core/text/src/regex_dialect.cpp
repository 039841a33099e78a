#include "regex_dialect.h"

namespace vq::text::detail {
namespace {

// PCRE2's own \b, even in UCP mode, knows only letters, numbers and '_': it
// would cut a decomposed 'E' + U+0301 in two. These look-arounds carry the
// word class the patterns are written for.
constexpr std::string_view kWordClass = "[\\p{Alphabetic}\\p{M}\\p{Nd}\\p{Pc}\\p{Join_Control}]";

std::string boundary(bool negated) {
  const std::string w(kWordClass);
  if (negated) return "(?:(?<=" + w + ")(?=" + w + ")|(?<!" + w + ")(?!" + w + "))";
  return "(?:(?<=" + w + ")(?!" + w + ")|(?<!" + w + ")(?=" + w + "))";
}

}  // namespace

TranslatedPattern translate_dialect(std::string_view pattern, DialectForm form) {
  static const std::string kBoundary = boundary(false);
  static const std::string kNotBoundary = boundary(true);
  const bool simple = form == DialectForm::simple;

  TranslatedPattern translated;
  std::string& out = translated.text;
  out.reserve(pattern.size() + pattern.size() / 4);
  bool in_class = false;
  std::size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    if (c == '\\' && i + 1 < pattern.size()) {
      const char e = pattern[i + 1];
      if (e == 'Q') {
        // \Q...\E is literal text: copy it untouched.
        const std::size_t close = pattern.find("\\E", i + 2);
        const std::size_t stop = close == std::string_view::npos ? pattern.size() : close + 2;
        out.append(pattern.substr(i, stop - i));
        i = stop;
        continue;
      }
      if (e == 's') {
        out += "\\p{White_Space}";
      } else if (e == 'S') {
        out += "\\P{White_Space}";
      } else if (!in_class && e == 'b') {
        out += simple ? std::string_view("\\b") : std::string_view(kBoundary);
        translated.has_simple_form = true;
      } else if (!in_class && e == 'B') {
        out += simple ? std::string_view("\\B") : std::string_view(kNotBoundary);
        translated.has_simple_form = true;
      } else if (e == 'd') {
        // A Unicode digit costs a property look-up at every position and
        // spoils the engine's start-up scan; \D may stay as it is.
        if (simple) {
          out += in_class ? "0-9" : "[0-9]";
        } else {
          out += "\\d";
        }
        translated.has_simple_form = true;
      } else {
        out += c;
        out += e;
      }
      i += 2;
      continue;
    }
    if (!in_class && c == '[') {
      in_class = true;
      out += c;
      ++i;
      // A ']' right after '[' or '[^' is a literal member, not the end.
      if (i < pattern.size() && pattern[i] == '^') out += pattern[i++];
      if (i < pattern.size() && pattern[i] == ']') out += pattern[i++];
      continue;
    }
    if (in_class && c == '[' && i + 1 < pattern.size() && pattern[i + 1] == ':') {
      // POSIX class such as [:alpha:] inside a class: its ']' does not close.
      const std::size_t close = pattern.find(":]", i + 2);
      if (close != std::string_view::npos) {
        out.append(pattern.substr(i, close + 2 - i));
        i = close + 2;
        continue;
      }
    }
    if (in_class && c == ']') in_class = false;
    out += c;
    ++i;
  }
  return translated;
}

}  // namespace vq::text::detail
