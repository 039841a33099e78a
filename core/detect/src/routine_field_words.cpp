#include "routine_field_words.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "field_expression_parts.h"
#include "vq/text/errors.h"
#include "vq/text/regex.h"
#include "vq/text/unicode.h"

namespace vq::detect::routine {
namespace {

// The callout numbers a pattern may carry are 1 to 255: 1 to 254 name a
// field whose label words were just read, 255 says that what the field's
// expression needs after them followed.
constexpr std::size_t kCalloutsPerReading = 254;
constexpr std::uint32_t kConfirmed = 255;

struct FieldWords {
  text::Regex alone;
  // Index of the field among the distinct fields (words and template) of
  // every profile, or npos when its words may start with something other
  // than a letter: it is then never ruled out by the one reading.
  std::size_t index = std::string::npos;
};

struct FieldWordTable {
  std::unordered_map<const ProfileField*, FieldWords> fields;
  std::size_t distinct = 0;
  // Each reading covers up to 254 distinct fields; field `i` is callout
  // i % 254 + 1 of reading i / 254.
  std::vector<text::Regex> readings;
};

// Letters of the Latin blocks: word characters, and so are all the
// characters that match them without regard to case.
bool is_latin_letter(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7);
}

char32_t lower_ascii(char32_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

using Letters = std::set<char32_t>;

// The letters a match of `pattern` may start with (ASCII in lower case), when
// every match starts with a letter: each alternative opens on a letter or a
// class of letters that is not optional, or on an optional group that does,
// followed by what does. Nullopt for anything else: such words are kept out
// of the one reading.
std::optional<Letters> first_letters(std::string_view pattern) {
  if (pattern.starts_with("(?:")) {
    const std::size_t close = pattern.find(")?");
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view group = pattern.substr(3, close - 3);
    if (group.find('(') != std::string_view::npos) return std::nullopt;
    auto inside = first_letters(group);
    auto after = first_letters(pattern.substr(close + 2));
    if (!inside || !after) return std::nullopt;
    inside->insert(after->begin(), after->end());
    return inside;
  }
  Letters out;
  std::size_t depth = 0;
  bool at_start = true;
  std::size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    if (at_start) {
      std::size_t next = i;
      if (c == '[') {
        const std::size_t close = pattern.find(']', i + 1);
        if (close == std::string_view::npos || close == i + 1) return std::nullopt;
        for (std::size_t j = i + 1; j < close;) {
          const char32_t l = text::next_code_point(pattern, j);
          if (!is_latin_letter(l)) return std::nullopt;
          out.insert(lower_ascii(l));
        }
        next = close + 1;
      } else {
        const char32_t l = text::next_code_point(pattern, next);
        if (!is_latin_letter(l)) return std::nullopt;
        out.insert(lower_ascii(l));
      }
      // A first letter that may be left out does not start every match.
      if (next < pattern.size() && (pattern[next] == '?' || pattern[next] == '*' || pattern[next] == '{')) {
        return std::nullopt;
      }
      at_start = false;
      i = next;
      continue;
    }
    if (c == '\\') {
      i += 2;
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')' && depth > 0) --depth;
    if (c == '|' && depth == 0) at_start = true;
    ++i;
  }
  if (at_start) return std::nullopt;
  return out;
}

// The words of groups [from, to), each under its letter, reached through a
// balanced tree of look-aheads: a character meets a few of them, not one per
// letter.
std::string letter_tree(const std::vector<std::pair<char32_t, std::string>>& groups, std::size_t from,
                        std::size_t to) {
  std::string out = "(?=[";
  for (std::size_t i = from; i < to; ++i) text::append_utf8(out, groups[i].first);
  out += "])(?:";
  if (to - from == 1) {
    out += groups[from].second;
  } else {
    const std::size_t middle = from + (to - from) / 2;
    out += letter_tree(groups, from, middle) + '|' + letter_tree(groups, middle, to);
  }
  out += ')';
  return out;
}

FieldWordTable build_field_word_table() {
  FieldWordTable table;
  std::map<std::pair<std::string_view, bool>, std::size_t> index_of;
  std::vector<const ProfileField*> distinct;
  std::vector<Letters> first;
  for (const Profile& profile : PROFILES) {
    for (const ProfileField& field : profile.fields) {
      // The same case rule as the full expression, which is case-insensitive
      // as a whole.
      std::string pattern = "(?i)(?:";
      pattern += field.pattern;
      pattern += ')';
      auto compiled = text::Regex::compile(pattern);
      if (!compiled) {
        text::fatal_error(text::step_error("mots du champ « " + std::string(field.code) + " »", compiled.error()));
      }
      std::size_t index = std::string::npos;
      if (std::optional<Letters> letters = first_letters(field.pattern)) {
        const auto [it, fresh] = index_of.try_emplace(std::pair(field.pattern, field.strong), distinct.size());
        if (fresh) {
          distinct.push_back(&field);
          first.push_back(std::move(*letters));
        }
        index = it->second;
      }
      table.fields.emplace(&field, FieldWords{std::move(compiled).value(), index});
    }
  }
  table.distinct = distinct.size();
  for (std::size_t from = 0; from < distinct.size(); from += kCalloutsPerReading) {
    const std::size_t to = std::min(distinct.size(), from + kCalloutsPerReading);
    // Under each possible first letter, only the fields whose words may start
    // with it: a word start is then tried against a few, not all of them.
    std::map<char32_t, std::string> strong;
    std::map<char32_t, std::string> weak;
    for (std::size_t i = from; i < to; ++i) {
      const ProfileField& field = *distinct[i];
      const std::string entry = "(?:" + std::string(field.pattern) + ")(?C" + std::to_string(i - from + 1) + ")";
      for (const char32_t letter : first[i]) {
        std::string& words = (field.strong ? strong : weak)[letter];
        if (!words.empty()) words += '|';
        words += entry;
      }
    }
    const std::vector<std::pair<char32_t, std::string>> strong_groups(strong.begin(), strong.end());
    const std::vector<std::pair<char32_t, std::string>> weak_groups(weak.begin(), weak.end());
    const std::string confirmed = "(?C" + std::to_string(kConfirmed) + ")";
    // The start of the text or a character that is not a word character,
    // read rather than looked behind at: the engine then skips the letters
    // inside words without trying them. Then, as the two templates of a
    // field's expression read: a strong field's words and their end; a weak
    // field's words, then number words; number words, then a weak field's
    // words and their end.
    std::string pattern = "(?i)(?:\\A|[^\\p{Alphabetic}\\p{M}\\p{Nd}\\p{Pc}\\p{Join_Control}])(?:(*FAIL)";
    if (!strong_groups.empty()) {
      pattern += '|' + letter_tree(strong_groups, 0, strong_groups.size()) + std::string(detail::kLabelEnd) + confirmed;
    }
    if (!weak_groups.empty()) {
      const std::string words = letter_tree(weak_groups, 0, weak_groups.size());
      pattern += '|' + words + std::string(detail::kWeakTail) + std::string(detail::kLabelPrefix) + confirmed;
      pattern += '|' + std::string(detail::kLabelPrefix) + std::string(detail::kWeakConnector) + words +
                 std::string(detail::kLabelEnd) + confirmed;
    }
    pattern += ")(*FAIL)";
    auto compiled = text::Regex::compile(pattern);
    if (!compiled) text::fatal_error(text::step_error("mots des champs de profil", compiled.error()));
    table.readings.push_back(std::move(compiled).value());
  }
  return table;
}

const FieldWordTable& field_word_table() {
  static const FieldWordTable table = build_field_word_table();
  return table;
}

}  // namespace

bool field_words_may_occur(const ProfileField& field, std::string_view text) {
  const FieldWordTable& table = field_word_table();
  const auto it = table.fields.find(&field);
  if (it == table.fields.end()) return true;
  return it->second.alone.is_match(text);
}

bool FieldsInText::may_match(const ProfileField& field) const {
  const FieldWordTable& table = field_word_table();
  const auto it = table.fields.find(&field);
  if (it == table.fields.end()) return true;
  if (present_.empty() || it->second.index == std::string::npos) return it->second.alone.is_match(text_);
  return present_[it->second.index];
}

FieldsInText fields_in(std::string_view text) {
  const FieldWordTable& table = field_word_table();
  FieldsInText out;
  out.text_ = text;
  std::vector<bool> present(table.distinct, false);
  for (std::size_t r = 0; r < table.readings.size(); ++r) {
    // The field callout last reached is the one on the path that reaches the
    // confirmation: the parts after the label words hold no field callout.
    std::uint32_t last = 0;
    const bool whole = table.readings[r].each_callout(text, [&](std::uint32_t n) {
      if (n != kConfirmed) {
        last = n;
      } else if (last > 0) {
        present[r * kCalloutsPerReading + last - 1] = true;
      }
    });
    if (!whole) return out;  // each field is asked on its own
  }
  out.present_ = std::move(present);
  return out;
}

}  // namespace vq::detect::routine
