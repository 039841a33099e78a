// User-defined fields and STRING_INTERNER.
#include "vq/detect/user_fields.h"

#include <memory>
#include <mutex>
#include <set>

#include "letters.h"
#include "vq/text/regex.h"
#include "vq/text/unicode.h"

namespace vq::detect {
namespace {

// Turns the user terms that begin with the field key into fields holding a label, an upper-case
// code and the words to look for; other terms are passed over. Such words can be made into a
// regular expression, and a text can be interned so that a view of it outlives the caller's
// string. The interner is the only state shared between calls, and its mutex guards it.
constexpr std::string_view kFieldKey = "champ\x1f";
constexpr std::size_t kMaxCodeLength = 16;

// Stored texts never move: each lives in its own heap block, found through a
// set ordered by content.
struct StringInterner {
  std::mutex mutex;
  struct Less {
    using is_transparent = void;
    bool operator()(const std::unique_ptr<const std::string>& a, const std::unique_ptr<const std::string>& b) const {
      return *a < *b;
    }
    bool operator()(const std::unique_ptr<const std::string>& a, std::string_view b) const { return *a < b; }
    bool operator()(std::string_view a, const std::unique_ptr<const std::string>& b) const { return a < *b; }
  };
  std::set<std::unique_ptr<const std::string>, Less> texts;
};

StringInterner& STRING_INTERNER() {
  static StringInterner interner;
  return interner;
}

}  // namespace

std::vector<UserField> user_field_entries(const TermList& terms) {
  std::vector<UserField> out;
  for (const std::string& term : terms) {
    if (!std::string_view(term).starts_with(kFieldKey)) continue;
    const std::string_view field = std::string_view(term).substr(kFieldKey.size());
    // The first bar splits the field: 'Ville|Lyon|Paris' gives the label 'Ville' and the words
    // 'Lyon|Paris'.
    const std::size_t bar = field.find('|');
    if (bar == std::string_view::npos) continue;
    const std::string_view label = text::trim(field.substr(0, bar));
    const std::string_view words = text::trim(field.substr(bar + 1));
    if (label.empty() || words.empty() || !detail::has_at_least(words, 2, detail::is_letter_or_digit)) continue;
    out.push_back(UserField{std::string(label), user_field_code(label), std::string(words)});
  }
  return out;
}

std::string user_field_code(std::string_view label) {
  const std::string upper = text::to_upper(text::fold_text(label));
  std::string code;
  bool in_run = false;
  for (const char c : upper) {
    // Anything but A to Z, digits included, only parts the runs: 'Lot 12 bis' gives 'LOT_BIS', and
    // '12' gives 'CHAMP'.
    if (c >= 'A' && c <= 'Z') {
      if (!in_run && !code.empty()) code += '_';
      code += c;
      in_run = true;
    } else {
      in_run = false;
    }
    if (code.size() >= kMaxCodeLength) break;
  }
  // One step can add '_' and a letter, taking 15 characters to 17; the cut to 16 then ends on '_',
  // which is dropped, leaving 15.
  if (code.size() > kMaxCodeLength) code.resize(kMaxCodeLength);
  while (!code.empty() && code.back() == '_') code.pop_back();
  if (code.empty()) return "CHAMP";
  return code;
}

std::string user_field_pattern(std::string_view words) {
  std::string out;
  for (const std::string_view word : detail::white_space_words(words)) {
    // Spaces alone may part the words in a match, in any number, but not a tab or a line feed.
    if (!out.empty()) out += "[ ]+";
    out += text::regex_escape(word);
  }
  return out;
}

std::string_view intern_pattern(std::string_view text) {
  StringInterner& interner = STRING_INTERNER();
  const std::lock_guard lock(interner.mutex);
  // The view returned points into the stored string, not into the argument; nothing here erases
  // entries, so it holds until static destruction.
  if (const auto it = interner.texts.find(text); it != interner.texts.end()) return **it;
  const auto [it, inserted] = interner.texts.insert(std::make_unique<const std::string>(text));
  return **it;
}

}  // namespace vq::detect
