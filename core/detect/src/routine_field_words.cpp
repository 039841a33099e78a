#include "routine_field_words.h"

#include <string>
#include <unordered_map>

#include "vq/text/errors.h"
#include "vq/text/regex.h"

namespace vq::detect::routine {
namespace {

using FieldWordTable = std::unordered_map<const ProfileField*, text::Regex>;

FieldWordTable build_field_word_table() {
  FieldWordTable table;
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
      table.emplace(&field, std::move(compiled).value());
    }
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
  const auto it = table.find(&field);
  if (it == table.end()) return true;
  return it->second.is_match(text);
}

}  // namespace vq::detect::routine
