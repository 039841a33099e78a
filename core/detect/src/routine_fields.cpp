// The field passes of the detection routine: the user's own fields and the
// fields of the active profession profiles, each finding keyed by its code.
#include <algorithm>

#include <fmt/core.h>

#include "routine_field_words.h"
#include "routine_passes.h"
#include "vq/detect/fields.h"
#include "vq/detect/user_fields.h"
#include "vq/text/unicode.h"

namespace vq::detect::routine {
namespace {

// Findings of a field share a key by the field's code, not by the category's
// prefix: two fields never mix their numbers.
void rekey_last(std::vector<Finding>& findings, std::size_t size_before, std::string_view code) {
  if (findings.size() == size_before) return;
  Finding& f = findings.back();
  f.key = fmt::format("{}:{}", code, text::match_key(f.value));
}

bool is_whole_numeric_date(std::string_view value) {
  const std::optional<text::ByteSpan> date = find_numeric_date(value);
  return date && date->start == 0 && date->end == value.size();
}

}  // namespace

void user_field_pass(std::vector<Finding>& findings, std::string_view text, std::span<const UserField> fields) {
  for (const UserField& field : fields) {
    const std::string_view pattern = intern_pattern(user_field_pattern(field.words));
    const text::Regex* re = user_field_regex(pattern);
    if (re == nullptr) continue;  // words too many for the engine: the field finds nothing
    const std::string reason = fmt::format("Mon champ : {}", field.label);
    for (const text::ByteSpan m : re->find_all(text)) {
      const std::optional<std::size_t> end = read_identifier_value(text, m.end);
      if (!end) continue;
      // Unlike a profile field, a field the user defined keeps a value that
      // is a date: the user named exactly what follows those words.
      const std::size_t before = findings.size();
      add_finding(findings, text, m.end, *end, Category::identifiant, reason);
      rekey_last(findings, before, field.code);
    }
  }
}

void profile_field_passes(std::vector<Finding>& findings, std::string_view text,
                          std::span<const Profile* const> profiles, std::span<const std::string> disabled) {
  if (profiles.empty()) return;
  // One reading of the text tells which fields may match at all.
  const FieldsInText may = fields_in(text);
  for (const Profile* profile : profiles) {
    for (const ProfileField& field : profile->fields) {
      if (std::find(disabled.begin(), disabled.end(), field.code) != disabled.end()) continue;
      if (!may.may_match(field)) continue;
      const std::string reason = fmt::format("Champ métier ({}) : {}", profile->label, field.label);
      for (const text::ByteSpan m : profile_field_regex(field).find_all(text)) {
        const std::optional<std::size_t> end = read_identifier_value(text, m.end);
        if (!end) continue;
        // A value that is wholly a numeric date is a date, not a number:
        // the date rules take it, with its ticking and partial masking.
        if (is_whole_numeric_date(text.substr(m.end, *end - m.end))) continue;
        const std::size_t before = findings.size();
        add_finding(findings, text, m.end, *end, Category::identifiant, reason);
        rekey_last(findings, before, field.code);
      }
    }
    if (profile->court_towns) {
      add_each_group(findings, text, COURT_TOWN_REGEX(), 1, Category::lieu, "Ville d'une juridiction");
    }
  }
}

void add_each(std::vector<Finding>& findings, std::string_view text, const text::Regex& re, Category category,
              std::string_view reason) {
  for (const text::ByteSpan m : re.find_all(text)) add_finding(findings, text, m.start, m.end, category, reason);
}

void add_each_group(std::vector<Finding>& findings, std::string_view text, const text::Regex& re,
                    std::size_t group, Category category, std::string_view reason) {
  for (const text::RegexMatch& m : re.captures_all(text)) {
    if (const std::optional<text::ByteSpan> g = m.group(group)) {
      add_finding(findings, text, g->start, g->end, category, reason);
    }
  }
}

}  // namespace vq::detect::routine
