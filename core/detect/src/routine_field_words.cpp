#include "routine_field_words.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vq/text/errors.h"
#include "vq/text/regex.h"
#include "vq/text/unicode.h"

namespace vq::detect::routine {
namespace {

// The callout numbers a pattern may carry: 1 to 255.
constexpr std::size_t kCalloutsPerReading = 255;

struct FieldWords {
  text::Regex alone;
  // Index of the field's words among the distinct words of every field, or
  // npos when they may start with something other than a letter: they are
  // then never ruled out by the one reading.
  std::size_t index = std::string::npos;
};

struct FieldWordTable {
  std::unordered_map<const ProfileField*, FieldWords> fields;
  std::size_t distinct = 0;
  // Each reading covers up to 255 distinct words; word `i` is callout
  // i % 255 + 1 of reading i / 255.
  std::vector<text::Regex> readings;
};

// Whether every match of `pattern` starts with a letter: plain letters, a
// class of letters, or an optional group that does, then letters. Patterns
// this cannot tell are kept out of the one reading.
bool is_latin_letter(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7);
}

bool starts_with_letter(std::string_view pattern) {
  if (pattern.starts_with("(?:")) {
    // An optional group: its own start and what follows it both count.
    const std::size_t close = pattern.find(")?");
    if (close == std::string_view::npos) return false;
    const std::string_view group = pattern.substr(3, close - 3);
    if (group.find('(') != std::string_view::npos) return false;
    return starts_with_letter(group) && starts_with_letter(pattern.substr(close + 2));
  }
  // Every alternative must start with a letter or a class of letters.
  std::size_t depth = 0;
  bool at_start = true;
  std::size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    if (at_start) {
      if (c == '[') {
        const std::size_t close = pattern.find(']', i + 1);
        if (close == std::string_view::npos || close == i + 1) return false;
        for (std::size_t j = i + 1; j < close;) {
          if (!is_latin_letter(text::next_code_point(pattern, j))) return false;
        }
      } else if (std::size_t j = i; !is_latin_letter(text::next_code_point(pattern, j))) {
        return false;
      }
      at_start = false;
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
  return !at_start;
}

FieldWordTable build_field_word_table() {
  FieldWordTable table;
  std::unordered_map<std::string_view, std::size_t> index_of;
  std::vector<std::string_view> distinct;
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
      if (starts_with_letter(field.pattern)) {
        const auto [it, fresh] = index_of.try_emplace(field.pattern, distinct.size());
        if (fresh) distinct.push_back(field.pattern);
        index = it->second;
      }
      table.fields.emplace(&field, FieldWords{std::move(compiled).value(), index});
    }
  }
  table.distinct = distinct.size();
  for (std::size_t first = 0; first < distinct.size(); first += kCalloutsPerReading) {
    // \b before a letter: the previous character is not a word character.
    std::string pattern = "(?i)\\b(?:";
    for (std::size_t i = first; i < distinct.size() && i < first + kCalloutsPerReading; ++i) {
      if (i > first) pattern += '|';
      pattern += "(?:";
      pattern += distinct[i];
      pattern += ")(?C" + std::to_string(i - first + 1) + ")";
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

bool FieldWordsInText::may_occur(const ProfileField& field) const {
  const FieldWordTable& table = field_word_table();
  const auto it = table.fields.find(&field);
  if (it == table.fields.end()) return true;
  if (present_.empty() || it->second.index == std::string::npos) return it->second.alone.is_match(text_);
  return present_[it->second.index];
}

FieldWordsInText field_words_in(std::string_view text) {
  const FieldWordTable& table = field_word_table();
  FieldWordsInText out;
  out.text_ = text;
  std::vector<bool> present(table.distinct, false);
  for (std::size_t r = 0; r < table.readings.size(); ++r) {
    const auto reached = table.readings[r].callouts_reached(text);
    if (!reached) return out;  // each field is asked on its own
    for (const std::uint32_t n : *reached) {
      if (n > 0) present[r * kCalloutsPerReading + n - 1] = true;
    }
  }
  out.present_ = std::move(present);
  return out;
}

}  // namespace vq::detect::routine
