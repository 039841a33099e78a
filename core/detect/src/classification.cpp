// Automatic choice of the document type (keywords in the folded text) and of
// the profession profile (occurrences of its fields), settled in the
// document's options.
#include "vq/detect/classification.h"

#include <span>
#include <unordered_map>

#include "keyword_search.h"
#include "routine_field_words.h"
#include "vq/detect/catalogue.h"
#include "vq/detect/fields.h"
#include "vq/text/regex.h"
#include "vq/text/unicode.h"

namespace vq::detect {
namespace {

// Keywords near the top of a document say more about its type than the
// same words further down.
constexpr std::size_t kPrefixChars = 700;
constexpr unsigned kPrefixKeywordScore = 5;
constexpr unsigned kBodyKeywordScore = 2;
constexpr unsigned kMinTypeScore = 5;
constexpr unsigned kMaxMatchesPerField = 3;
constexpr unsigned kMinProfileScore = 2;

// Every keyword of every type, in catalogue order, searched for in one
// reading of the folded text.
struct TypeKeywords {
  std::vector<std::string_view> all;
  detail::KeywordSearch search;
};

std::vector<std::string_view> catalogue_keywords() {
  std::vector<std::string_view> all;
  for (const DocFamily& family : DOC_FAMILIES) {
    for (const DocType& type : family.types) all.insert(all.end(), type.keywords.begin(), type.keywords.end());
  }
  return all;
}

const TypeKeywords& type_keywords() {
  static const TypeKeywords table = [] {
    std::vector<std::string_view> all = catalogue_keywords();
    detail::KeywordSearch search(all);
    return TypeKeywords{std::move(all), std::move(search)};
  }();
  return table;
}

// The bytes of the first `chars` code points of `text`.
std::string_view first_chars(std::string_view text, std::size_t chars) {
  std::size_t pos = 0;
  // The character itself is not needed, only the move past it.
  for (std::size_t n = 0; n < chars && pos < text.size(); ++n) (void)text::next_code_point(text, pos);
  return text.substr(0, pos);
}

// `first` holds the first occurrence of each of the type's keywords, in the
// order of its list. A keyword lies in the prefix when its first occurrence
// ends there.
unsigned type_score(const DocFamily& family, std::span<const std::size_t> first,
                    std::span<const std::string_view> keywords, std::size_t prefix_size) {
  unsigned score = 0;
  for (std::size_t k = 0; k < keywords.size(); ++k) {
    if (first[k] == detail::KeywordSearch::npos) continue;
    score += first[k] + keywords[k].size() <= prefix_size ? kPrefixKeywordScore : kBodyKeywordScore;
  }
  // Letter formulas turn up in documents of every kind.
  if (family.id == "correspondance") score /= 2;
  return score;
}

std::optional<DocTypeEntry> choose_type(std::string_view text) {
  const std::string folded = text::fold_text(text);
  const std::size_t prefix_size = first_chars(folded, kPrefixChars).size();
  const std::vector<std::size_t> first = type_keywords().search.first_occurrences(folded);
  std::optional<DocTypeEntry> best;
  unsigned best_score = 0;
  std::size_t at = 0;
  for (const DocFamily& family : DOC_FAMILIES) {
    for (const DocType& type : family.types) {
      const unsigned score =
          type_score(family, std::span(first).subspan(at, type.keywords.size()), type.keywords, prefix_size);
      at += type.keywords.size();
      if (!best || score > best_score) {
        best = DocTypeEntry{&family, &type};
        best_score = score;
      }
    }
  }
  if (best_score < kMinTypeScore) return std::nullopt;
  return best;
}

// Matches of `re` in `text`, counted up to the cap: past it the count
// cannot change the score.
unsigned capped_match_count(const text::Regex& re, std::string_view text) {
  return static_cast<unsigned>(re.find_first(text, kMaxMatchesPerField).size());
}

const Profile* choose_profile(std::string_view text) {
  // Several profiles share fields (URSSAF, facture, sinistre…), and equal
  // fields share one cached expression: each is counted once per document.
  std::unordered_map<const text::Regex*, unsigned> counted;
  const text::RegexSubjectScope scope(text);
  const routine::FieldsInText fields = routine::fields_in(text);
  const Profile* best = nullptr;
  unsigned best_score = 0;
  for (const Profile& profile : PROFILES) {
    unsigned score = 0;
    // Switched-off fields count too: they say what the document is about.
    for (const ProfileField& field : profile.fields) {
      const text::Regex& re = profile_field_regex(field);
      const auto [it, fresh] = counted.try_emplace(&re, 0);
      if (fresh && fields.may_match(field)) it->second = capped_match_count(re, text);
      score += it->second;
    }
    if (best == nullptr || score > best_score) {
      best = &profile;
      best_score = score;
    }
  }
  return best_score >= kMinProfileScore ? best : nullptr;
}

}  // namespace

ResolvedClassification resolve_doctype_and_profile(std::string_view text, const TermList& terms) {
  ResolvedClassification out;
  out.options = read_detection_options(terms);
  DetectionOptions& options = out.options;
  DocClassification& c = out.classification;

  std::optional<DocTypeEntry> type;
  if (options.doctype_setting) {
    if (*options.doctype_setting == "auto") {
      c.auto_type = true;
      type = choose_type(text);
    } else {
      type = doctype_by_id(*options.doctype_setting);
    }
  }

  const Profile* profile = nullptr;
  if (options.profile_setting) {
    if (*options.profile_setting == "auto") {
      c.auto_profil = true;
      profile = choose_profile(text);
      if (profile == nullptr && type && type->type->profile) profile = profile_by_id(*type->type->profile);
    } else {
      profile = profile_by_id(*options.profile_setting);
    }
  }

  // Only the first "doctype" and "profil" settings count for a document:
  // the later ones are dropped with them.
  options.doctype = type ? type->type : nullptr;
  options.profiles.clear();
  if (type) {
    c.type_id = std::string(type->family->id);
    c.type_label = std::string(type->family->label);
    c.sous_type = std::string(type->type->id);
    c.sous_type_label = std::string(type->type->label);
    c.resume = std::string(type->type->summary);
  }
  if (profile != nullptr) {
    options.profiles.push_back(profile);
    c.profil = std::string(profile->id);
    c.profil_label = std::string(profile->label);
  }
  return out;
}

}  // namespace vq::detect
