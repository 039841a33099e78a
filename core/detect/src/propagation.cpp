// Spreading found values to their other occurrences in a text.
#include "vq/detect/propagation.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "block_detection.h"
#include "letters.h"
#include "name_lists.h"
#include "shared_search.h"
#include "vq/detect/patterns.h"
#include "vq/detect/reasons.h"
#include "vq/text/unicode.h"
#include "word_search.h"

namespace vq::detect {

const std::array<std::string_view, kUppercaseNonNameCount> UPPERCASE_NON_NAMES = {
    "CDI",    "CDD",   "SAS",   "SASU",  "SARL",  "EURL",    "SCI",   "SELARL", "SELAS", "SCP",
    "RCS",    "TVA",   "CPAM",  "CAF",   "URSSAF", "LRAR",   "IBAN",  "BIC",    "RIB",   "CFDT",
    "CGT",    "FO",    "CFTC",  "CFE",   "UNSA",  "SIRET",   "SIREN", "NIR",    "RG",    "PV",
    "CR",     "HT",    "TTC",   "CARPA", "MACIF", "MAIF",    "MAAF",  "GMF",    "AXA",   "RGPD",
    "CNIL",   "SNCF",  "EDF",   "TGI",   "TJ",    "CPH",     "CEDEX", "BP",     "CS",    "ZI",
    "ZA",     "ZAC",   "RPPS",  "IMEI",  "VIN",   "PDF",     "DPO",   "SA",     "SNC",   "EI",
    "CE",     "CSE",   "DRH",   "PDG",   "DG",    "UE",      "EU",    "USA",    "TOTAL", "NB",
    "PS",     "OK",    "TEL",   "FAX",   "ART",   "ANNEXE",  "ARTICLE", "ENTRE", "ET",   "LE",
    "LA",     "LES",   "DES",   "DU",    "DE",    "POUR",    "PAR",   "AVEC",   "SUR",   "SOUS",
};

bool is_uppercase_non_name(std::string_view word) {
  return std::find(UPPERCASE_NON_NAMES.begin(), UPPERCASE_NON_NAMES.end(), word) != UPPERCASE_NON_NAMES.end();
}

namespace {

using detail::has_at_least;
using detail::has_lower_case_letter;
using detail::is_ascii_digit;
using detail::is_letter;
using detail::is_letter_or_digit;
using detail::is_upper_case_letter;
using detail::join_words;
using text::single_spaced;
using detail::white_space_words;

bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

bool all_ascii_digits(std::string_view w) {
  return !w.empty() && std::all_of(w.begin(), w.end(), is_ascii_digit);
}

// The town of a place value: '75008 PARIS CEDEX 08' -> 'PARIS'.
std::string town_of(std::string_view value) {
  std::string_view v = text::trim(value);
  while (v.starts_with("F-")) v.remove_prefix(2);
  while (!v.empty() && is_ascii_digit(v.front())) v.remove_prefix(1);
  v = text::trim(v);
  if (const std::size_t paren = v.find(" ("); paren != std::string_view::npos) v = v.substr(0, paren);
  std::vector<std::string_view> words = white_space_words(v);
  while (!words.empty() && (ascii_iequals(words.back(), "cedex") || all_ascii_digits(words.back()))) words.pop_back();
  return join_words(words);
}

// The forms of a source value to look for, in the order they are searched.
std::vector<std::string> variants_of(const Finding& source, const detail::FirstNameKeys& first_name_keys) {
  std::vector<std::string> out;
  switch (source.category) {
    case Category::personne: {
      const std::string value = single_spaced(source.value);
      out.push_back(value);
      if (auto surname = pick_surname(value)) out.push_back(std::move(*surname));
      for (std::string& first : first_names_of(value)) {
        const auto it = first_name_keys.find(text::fold_text(first));
        // A first name shared by two known persons is never spread alone.
        if (it != first_name_keys.end() && it->second.size() == 1) out.push_back(std::move(first));
      }
      break;
    }
    case Category::lieu: {
      std::string town = town_of(source.value);
      if (text::char_count(town) >= 4) out.push_back(std::move(town));
      break;
    }
    case Category::societe: {
      const std::string value = single_spaced(source.value);
      out.push_back(value);
      const std::vector<std::string_view> words = white_space_words(value);
      if (words.size() > 1) {
        const std::string_view first = words.front();
        if (has_at_least(first, 6, is_letter) && !has_lower_case_letter(first) && !is_uppercase_non_name(first)) {
          out.emplace_back(first);
        }
      }
      break;
    }
    case Category::identifiant:
      if (has_at_least(source.value, 5, is_letter_or_digit)) out.push_back(source.value);
      break;
    default:
      break;
  }
  return out;
}

// The findings already in the list, as intervals that may overlap each other:
// sorted by start, with the largest end reached so far, so that one binary
// search tells whether a range meets any of them.
class TakenSpans {
 public:
  explicit TakenSpans(const std::vector<Finding>& findings) {
    spans_.reserve(findings.size());
    for (const Finding& f : findings) spans_.push_back({f.start, f.end});
    std::sort(spans_.begin(), spans_.end(), [](const text::ByteSpan& a, const text::ByteSpan& b) {
      return a.start < b.start;
    });
    max_end_.reserve(spans_.size());
    std::size_t reach = 0;
    for (const text::ByteSpan& s : spans_) {
      reach = std::max(reach, s.end);
      max_end_.push_back(reach);
    }
  }

  bool overlaps(text::ByteSpan r) const {
    // Spans starting before r.end; one of them overlaps when it ends after r.start.
    const auto first_after = std::lower_bound(spans_.begin(), spans_.end(), r.end,
                                              [](const text::ByteSpan& s, std::size_t end) { return s.start < end; });
    const auto count = static_cast<std::size_t>(first_after - spans_.begin());
    if (count == 0) return false;
    return max_end_[count - 1] > r.start;
  }

 private:
  std::vector<text::ByteSpan> spans_;
  std::vector<std::size_t> max_end_;
};

// The ranges added by one call, which never overlap each other.
class AddedSpans {
 public:
  bool overlaps(text::ByteSpan r) const {
    auto it = by_start_.lower_bound(r.start);
    if (it != by_start_.end() && it->first < r.end) return true;
    if (it == by_start_.begin()) return false;
    --it;
    return it->second > r.start;
  }
  void add(text::ByteSpan r) { by_start_.emplace(r.start, r.end); }

 private:
  std::map<std::size_t, std::size_t> by_start_;
};

}  // namespace

std::vector<text::ByteSpan> find_word_matches(std::string_view text, std::string_view needle,
                                              bool tolerate_line_breaks) {
  const detail::SearchForm form = detail::build_search_form(text, tolerate_line_breaks);
  return detail::scan_word_matches(text, form, needle);
}

NameOccurrences::NameOccurrences(std::string_view value)
    : needle_(detail::normalised_needle(value)), tolerant_(detail::wants_tolerant_reading(needle_)) {}

std::vector<text::ByteSpan> NameOccurrences::in(std::string_view text) const {
  // One value: a plain scan of each reading, no index to build.
  if (needle_.empty()) return {};
  std::vector<text::ByteSpan> ranges = find_word_matches(text, needle_, false);
  // Without a line feed both readings are the same text.
  if (!tolerant_ || text.find('\n') == std::string_view::npos) return ranges;
  return detail::merge_readings(std::move(ranges), find_word_matches(text, needle_, true));
}

std::vector<text::ByteSpan> propagate_names(std::string_view text, std::string_view value) {
  return NameOccurrences(value).in(text);
}

std::optional<std::string> pick_surname(std::string_view value) {
  std::vector<std::string_view> long_words;
  for (const std::string_view w : white_space_words(value)) {
    if (text::char_count(w) >= 3) long_words.push_back(w);
  }
  if (long_words.size() < 2) return std::nullopt;
  for (const std::string_view w : long_words) {
    if (!has_lower_case_letter(w)) return std::string(w);
  }
  return std::string(long_words.back());
}

std::vector<std::string> first_names_of(std::string_view value) {
  const std::optional<std::string> surname = pick_surname(value);
  std::vector<std::string> out;
  for (const std::string_view w : white_space_words(value)) {
    if (surname && w == *surname) break;
    std::size_t piece_start = 0;
    while (piece_start <= w.size()) {
      const std::size_t hyphen = w.find('-', piece_start);
      const std::size_t piece_end = hyphen == std::string_view::npos ? w.size() : hyphen;
      const std::string_view piece = w.substr(piece_start, piece_end - piece_start);
      if (!piece.empty() && detail::is_folded_first_name(text::fold_text(piece))) out.emplace_back(piece);
      if (hyphen == std::string_view::npos) break;
      piece_start = hyphen + 1;
    }
  }
  return out;
}

void propagate_findings(std::string_view text, std::vector<Finding>& findings, std::span<const Finding> known) {
  // One folded copy and index of the text serve every value spread in it.
  detail::WordSearch search(text);
  detail::propagate_findings(text, findings, known, search);
  sort_findings_by_start(findings);
}

detail::FirstNameKeys detail::first_name_keys(std::span<const Finding* const> known) {
  FirstNameKeys keys;
  for (const Finding* s : known) {
    if (s->category != Category::personne || is_spread_reason(s->reason)) continue;
    for (const std::string& first : first_names_of(s->value)) keys[text::fold_text(first)].insert(s->key);
  }
  return keys;
}

std::vector<std::string> detail::spread_forms(const Finding& source, const FirstNameKeys& first_name_keys) {
  if (is_spread_reason(source.reason)) return {};
  return variants_of(source, first_name_keys);
}

void detail::propagate_findings(std::string_view text, std::vector<Finding>& findings, std::span<const Finding> known,
                                WordSearch& search) {
  std::vector<const Finding*> pointers;
  pointers.reserve(known.size());
  for (const Finding& f : known) pointers.push_back(&f);
  propagate_findings(text, findings, std::span<const Finding* const>(pointers), search,
                     first_name_keys(std::span<const Finding* const>(pointers)));
}

void detail::propagate_findings(std::string_view text, std::vector<Finding>& findings,
                                std::span<const Finding* const> known, WordSearch& search,
                                const FirstNameKeys& first_name_keys) {
  std::vector<const Finding*> sources;
  sources.reserve(known.size());
  for (const Finding* f : known) {
    if (!is_spread_reason(f->reason)) sources.push_back(f);
  }

  const TakenSpans taken(findings);
  AddedSpans added_spans;
  std::vector<Finding> added;
  // The rule searches each (folded variant, source key) pair once. A folded
  // variant already searched for another key adds nothing either: each of
  // its occurrences was then added, or refused for a reason that still holds
  // (overlap with the list or with an added finding, no capital). So one
  // search per folded variant gives the same findings, and many sources
  // sharing a surname or a first word cost one search.
  std::unordered_set<std::string> searched;

  for (const Finding* source : sources) {
    for (const std::string& variant : variants_of(*source, first_name_keys)) {
      if (text::char_count(variant) < 3) continue;
      if (!searched.insert(text::fold_text(variant)).second) continue;
      const bool single_word = variant.find(' ') == std::string::npos;
      for (const text::ByteSpan& r : search.occurrences(variant)) {
        if (single_word) {
          // A lone word spreads only where it is written with a capital.
          if (r.empty()) continue;
          std::size_t at = r.start;
          if (!is_upper_case_letter(text::next_code_point(text, at))) continue;
        }
        if (taken.overlaps(r) || added_spans.overlaps(r)) continue;
        Finding f;
        f.value = std::string(r.in(text));
        f.reason = spread_reason(source->category, single_spaced(source->value));
        f.key = source->category == Category::lieu ? "LIEU:" + text::match_key(variant) : source->key;
        f.start = r.start;
        f.end = r.end;
        f.checked = true;
        f.category = source->category;
        added_spans.add(r);
        added.push_back(std::move(f));
      }
    }
  }

  findings.insert(findings.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
}

}  // namespace vq::detect
