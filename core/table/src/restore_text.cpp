#include "vq/table/restore.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "vq/detect/pseudonym.h"
#include "vq/text/errors.h"
#include "vq/text/regex.h"
#include "vq/text/unicode.h"

namespace vq::table {
namespace {

struct PseudonymKey {
  std::string prefix;  // upper case
  std::uint32_t number = 0;
};

// The lookup key of a prefix and a number: the prefix, a NUL, the number.
std::string make_key(std::string_view prefix, std::uint32_t number) {
  std::string key(prefix);
  key.push_back('\0');
  key += std::to_string(number);
  return key;
}

// ASCII digits only, within 32 bits.
std::optional<std::uint32_t> read_digits(std::string_view digits) {
  std::uint32_t value = 0;
  const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (r.ec != std::errc() || r.ptr != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// The prefix and number of a table pseudonym such as "[PERSONNE_1]". A table
// may have been edited by hand or written by another tool, so this reads
// more than the output builder writes: blanks and any brackets around, a
// prefix in any letter case, a "+" before the number; the number must fit
// 32 bits.
std::optional<PseudonymKey> key_of_pseudonym(std::string_view pseudonym) {
  if (!text::is_valid_utf8(pseudonym)) return std::nullopt;
  std::string_view p = text::trim(pseudonym);
  while (!p.empty() && p.front() == '[') p.remove_prefix(1);
  while (!p.empty() && p.back() == ']') p.remove_suffix(1);
  const auto parts = detect::split_pseudonym(p);
  if (!parts) return std::nullopt;
  std::string_view digits = parts->number;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  const auto number = read_digits(digits);
  if (!number) return std::nullopt;
  return PseudonymKey{text::to_upper(parts->prefix), *number};
}

// A bracketed form (groups 1, 2) that may hold a blank between prefix and
// number, and a bare form (groups 3, 4) that may not: in running text
// "numéro 2", "date 1" or "zone 3" are ordinary French, and reading them as
// pseudonyms would write someone's data into the sentence.
std::string restore_pattern(std::vector<std::string> prefixes) {
  std::stable_sort(prefixes.begin(), prefixes.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  std::string alternation;
  for (std::size_t i = 0; i < prefixes.size(); ++i) {
    if (i > 0) alternation.push_back('|');
    const std::string& prefix = prefixes[i];
    for (std::size_t pos = 0; pos < prefix.size();) alternation += accent_class(text::next_code_point(prefix, pos));
  }
  return R"((?i)\[\s*\b()" + alternation + R"()[ _\-]?(\d+)\s*\]|\b()" + alternation + R"()[_\-]?(\d+)\b)";
}

}  // namespace

std::string accent_class(char32_t c) {
  switch (c) {
    case U'A': return "[AÀÂ]";
    case U'E': return "[EÉÈÊË]";
    case U'I': return "[IÎÏ]";
    case U'O': return "[OÔ]";
    case U'U': return "[UÙÛÜ]";
    default: {
      std::string one;
      text::append_utf8(one, c);
      return text::regex_escape(one);
    }
  }
}

std::string longest_by_chars(std::span<const std::string> texts) {
  const std::string* best = nullptr;
  std::size_t best_count = 0;
  for (const std::string& t : texts) {
    const std::size_t n = text::char_count(t);
    if (best == nullptr || n >= best_count) {
      best = &t;
      best_count = n;
    }
  }
  return best == nullptr ? std::string() : *best;
}

std::expected<Restorer, std::string> Restorer::build(std::span<const Correspondence> entries) {
  Restorer restorer;
  restorer.values_ = std::make_shared<Values>();
  Values& values = *restorer.values_;
  values.reserve(entries.size());
  std::vector<std::string> prefixes;
  std::unordered_set<std::string> seen_prefixes;
  for (const Correspondence& entry : entries) {
    auto key = key_of_pseudonym(entry.pseudonym);
    if (!key) continue;
    if (seen_prefixes.insert(key->prefix).second) prefixes.push_back(key->prefix);
    values.insert_or_assign(make_key(key->prefix, key->number), longest_by_chars(entry.values));
  }
  if (prefixes.empty()) return restorer;
  auto pattern = text::Regex::compile(restore_pattern(std::move(prefixes)));
  if (!pattern) return std::unexpected(text::step_error("motif de restauration", pattern.error()));
  restorer.pattern_ = std::move(*pattern);
  return restorer;
}

std::vector<PseudonymMatch> Restorer::find(std::string_view input) const {
  std::vector<PseudonymMatch> found;
  if (!pattern_) return found;
  std::string probe;
  for (const text::RegexMatch& m : pattern_->captures_all(input)) {
    const bool bracketed = m.group(1) && m.group(2);
    const text::ByteSpan prefix = *m.group(bracketed ? 1 : 3);
    const text::ByteSpan digits = *m.group(bracketed ? 2 : 4);
    // Non-ASCII digits or an overflow read as 0.
    probe = make_key(text::to_upper(text::fold_text(prefix.in(input))), read_digits(digits.in(input)).value_or(0));
    const auto value = values_->find(probe);
    found.push_back({m.span().start, m.span().end, value == values_->end() ? nullptr : &value->second});
  }
  return found;
}

std::expected<RestoreOutcome, std::string> Restorer::restore(std::string_view input) const {
  if (!text::is_valid_utf8(input)) return std::unexpected("Le texte à restaurer n'est pas un texte UTF-8 valide.");
  RestoreOutcome outcome;
  if (!pattern_) {
    outcome.text = std::string(input);
    return outcome;
  }
  outcome.text.reserve(input.size());
  std::unordered_set<std::string_view> listed;
  std::size_t copied = 0;
  for (const PseudonymMatch& match : find(input)) {
    outcome.text.append(input.substr(copied, match.start - copied));
    copied = match.end;
    if (match.value != nullptr) {
      outcome.text.append(*match.value);
      ++outcome.replaced;
      continue;
    }
    const std::string_view as_written = input.substr(match.start, match.end - match.start);
    outcome.text.append(as_written);
    if (listed.insert(as_written).second) outcome.unknown.emplace_back(as_written);
  }
  outcome.text.append(input.substr(copied));
  return outcome;
}

std::expected<RestoreOutcome, std::string> restore_text(std::string_view input,
                                                        std::span<const Correspondence> entries) {
  if (!text::is_valid_utf8(input)) return std::unexpected("Le texte à restaurer n'est pas un texte UTF-8 valide.");
  auto restorer = Restorer::build(entries);
  if (!restorer) return std::unexpected(restorer.error());
  return restorer->restore(input);
}

}  // namespace vq::table
