// Field expressions and FIELD_REGEX_CACHE.
#include <map>
#include <memory>
#include <mutex>

#include "field_expression_parts.h"
#include "vq/detect/catalogue.h"
#include "vq/detect/fields.h"
#include "vq/detect/patterns.h"
#include "vq/text/errors.h"

namespace vq::detect {
namespace {

using detail::kLabelEnd;
using detail::kLabelPrefix;
using detail::kSeparator;
using detail::kWeakConnector;
using detail::kWeakTail;

// Compiled expressions by key; nullptr records an expression too large for
// the engine, so that it is not compiled again at every analysis. Entries are
// never removed, so the Regex objects never move or die.
struct FieldRegexCache {
  std::mutex mutex;
  std::map<std::string, std::unique_ptr<const text::Regex>, std::less<>> entries;
};

FieldRegexCache& FIELD_REGEX_CACHE() {
  static FieldRegexCache cache;
  return cache;
}

struct Lookup {
  const text::Regex* regex;
  std::string error;
};

Lookup cached_field_regex(std::string_view pattern, bool strong) {
  std::string key = strong ? "true|" : "false|";
  key += pattern;
  FieldRegexCache& cache = FIELD_REGEX_CACHE();
  // Held during compilation, so that one expression is compiled once even
  // when several analyses ask for it at the same time.
  const std::lock_guard lock(cache.mutex);
  if (const auto it = cache.entries.find(key); it != cache.entries.end()) return {it->second.get(), {}};
  auto compiled = text::Regex::compile(profile_field_expression(pattern, strong));
  std::unique_ptr<const text::Regex> regex;
  std::string error;
  if (compiled) {
    regex = std::make_unique<const text::Regex>(std::move(compiled).value());
  } else {
    error = compiled.error();
  }
  const text::Regex* result = regex.get();
  cache.entries.emplace(std::move(key), std::move(regex));
  return {result, std::move(error)};
}

}  // namespace

std::string profile_field_expression(std::string_view pattern, bool strong) {
  std::string out;
  out.reserve(2 * pattern.size() + 3 * kLabelPrefix.size() + 128);
  if (strong) {
    out += R"re((?i)\b(?:)re";
    out += kLabelPrefix;
    out += R"re([ ]+(?:de[ ]+|d'|d’|du[ ]+|des[ ]+)?)?(?:)re";
    out += pattern;
    out += ')';
    out += kLabelEnd;
    out += R"re((?:[ ]*,?[ ]*(?:compte[ ]+)?)re";
    out += kLabelPrefix;
    out += ")?";
  } else {
    out += R"re((?i)(?:\b)re";
    out += kLabelPrefix;
    out += kWeakConnector;
    out += "(?:";
    out += pattern;
    out += ')';
    out += kLabelEnd;
    out += R"re(|\b(?:)re";
    out += pattern;
    out += ')';
    out += kWeakTail;
    out += kLabelPrefix;
    out += ")";
  }
  out += kSeparator;
  return out;
}

const text::Regex& profile_field_regex(const ProfileField& field) {
  const Lookup found = cached_field_regex(field.pattern, field.strong);
  if (found.regex == nullptr) {
    text::fatal_error(text::step_error("champ de profil « " + std::string(field.code) + " »",
                                       found.error.empty() ? "expression refusée" : found.error));
  }
  return *found.regex;
}

const text::Regex* user_field_regex(std::string_view pattern) { return cached_field_regex(pattern, true).regex; }

std::size_t field_regex_cache_size() {
  FieldRegexCache& cache = FIELD_REGEX_CACHE();
  const std::lock_guard lock(cache.mutex);
  return cache.entries.size();
}

std::optional<text::ByteSpan> find_numeric_date(std::string_view value) {
  const auto m = DETECTION_REGEXES().numeric_date.find(value);
  if (!m) return std::nullopt;
  return m->span();
}

}  // namespace vq::detect
