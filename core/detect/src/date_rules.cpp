// Dates: the date pass that tells birth dates from the others, the ticking of
// dates, and the partial masking that keeps only the parts of a date the user
// wants hidden.
#include <algorithm>
#include <array>
#include <iterator>

#include <fmt/core.h>

#include "letters.h"
#include "rules.h"
#include "vq/detect/reasons.h"
#include "vq/text/errors.h"
#include "vq/text/unicode.h"

namespace vq::detect {
namespace {

constexpr std::string_view kBirthReason = "Date de naissance";
constexpr std::string_view kDateReason = "Format de date";
// How far before a date its birth context may start.
constexpr std::size_t kBirthContextBytes = 30;

struct DatePart {
  std::string_view prefix;
  std::string_view label;
};

constexpr std::array<DatePart, 3> kDateParts = {{
    {"JOUR", "le jour"},
    {"MOIS", "le mois"},
    {"ANNEE", "l'année"},
}};

constexpr std::array<std::string_view, 12> kMonthNames = {
    "janvier", "fevrier", "mars",      "avril",   "mai",      "juin",
    "juillet", "aout",    "septembre", "octobre", "novembre", "decembre",
};

// The text of the 30 bytes before `start`, begun on a character boundary.
std::string_view birth_context_window(std::string_view text, std::size_t start) {
  const std::string_view before = text.substr(0, start);
  const std::size_t from = start > kBirthContextBytes ? start - kBirthContextBytes : 0;
  return before.substr(text::char_boundary_at_or_after(before, from));
}

void add_date(std::vector<Finding>& findings, std::string_view text, text::ByteSpan m, const text::Regex& context) {
  const bool birth = context.is_match(birth_context_window(text, m.start)) || has_birth_cue_before(text, m.start);
  const std::size_t before = findings.size();
  add_finding(findings, text, m.start, m.end, Category::date, birth ? kBirthReason : kDateReason);
  if (birth && findings.size() > before) findings.back().checked = true;
}

// How far before a date a cue a few words before it may start.
constexpr std::size_t kBirthCueBytes = 64;

// 'ne' alone is the negation ('il ne se présente pas le …'): the cue is 'né'
// with its accent, or a longer form.
const text::Regex& birth_cue_before() {
  static const text::Regex re = [] {
    auto compiled = text::Regex::compile(R"re((?i)(?:\bn[ée](?:e|es|s)\b|\bn[ée]\b(?<!ne)|\bnaissance\b|\bn[ée]\(e\))([^.,;\n0-9]{0,40})$)re");
    if (!compiled) text::fatal_error(text::step_error("motif « indice de naissance »", compiled.error()));
    return std::move(compiled).value();
  }();
  return re;
}

bool is_date_separator(char32_t c) { return c == U'/' || c == U'-' || c == U'.' || text::is_white_space(c); }

// The runs of a date's value between blanks and '/', '-', '.', as byte spans
// of the value.
std::vector<text::ByteSpan> date_pieces(std::string_view value) {
  return detail::runs_between(value, is_date_separator);
}

// Equal dates written differently get equal part keys: '05' and '5' give the
// day 5, 'mars' and '3' the month 03.
std::string normalised_part(std::string_view piece, std::size_t index) {
  if (index == 1) {
    const std::string folded = text::fold_text(piece);
    for (std::size_t m = 0; m < kMonthNames.size(); ++m) {
      if (folded == kMonthNames[m]) return fmt::format("{:02}", m + 1);
    }
    std::string padded(piece);
    for (std::size_t n = text::char_count(piece); n < 2; ++n) padded.insert(padded.begin(), '0');
    return padded;
  }
  std::string_view rest = piece;
  while (rest.ends_with("er")) rest.remove_suffix(2);
  while (rest.starts_with('0')) rest.remove_prefix(1);
  return std::string(rest);
}

}  // namespace

bool is_birth_date_at(std::string_view text, std::size_t start) {
  return DETECTION_REGEXES().birth_date_context.is_match(birth_context_window(text, start)) ||
         has_birth_cue_before(text, start);
}

bool has_birth_cue_before(std::string_view text, std::size_t start) {
  const std::string_view before = text.substr(0, start);
  const std::size_t from = start > kBirthCueBytes ? start - kBirthCueBytes : 0;
  const std::string_view window = before.substr(text::char_boundary_at_or_after(before, from));
  const std::optional<text::RegexMatch> m = birth_cue_before().find(window);
  if (!m || !m->group(1)) return false;
  // Words stand between the cue and the date ('c'est le', 'à Dakar le'):
  // 'le' and 'du' alone are the near context's, read within its window.
  for (const std::string_view w : detail::white_space_words(m->group(1)->in(window))) {
    const std::string folded = text::fold_text(w);
    if (folded != "le" && folded != "du" && folded != ":" && folded != "la") return true;
  }
  return false;
}

void date_pass(std::vector<Finding>& findings, std::string_view text, const DetectionRegexes& r) {
  for (const text::ByteSpan& m : r.numeric_date.find_all(text)) add_date(findings, text, m, r.birth_date_context);
  for (const text::ByteSpan& m : r.written_date.find_all(text)) add_date(findings, text, m, r.birth_date_context);
}

void tick_dates(std::vector<Finding>& findings, std::span<const Profile* const> active_profiles,
                const DocType* doctype) {
  bool tick = std::any_of(active_profiles.begin(), active_profiles.end(),
                          [](const Profile* p) { return p != nullptr && p->dates_checked; });
  if (!tick) tick = doctype != nullptr && doctype->dates_all;
  if (!tick) return;
  for (Finding& f : findings) {
    if (f.category == Category::date) f.checked = true;
  }
}

void mask_date_parts(std::vector<Finding>& findings, const DateOptions& dates) {
  const auto all = [](const DateParts& p) { return p.day && p.month && p.year; };
  if (all(dates.birth) && all(dates.other)) return;

  std::vector<Finding> part_findings;
  for (Finding& d : findings) {
    if (d.category != Category::date) continue;
    if (is_user_term_reason(d.reason)) continue;
    const DateParts& parts = d.reason == kBirthReason ? dates.birth : dates.other;
    if (!parts.day && !parts.month && !parts.year) {
      d.checked = false;
      continue;
    }
    if (all(parts)) continue;
    const std::vector<text::ByteSpan> pieces = date_pieces(d.value);
    if (pieces.size() != 3) continue;
    const std::array<bool, 3> wanted = {parts.day, parts.month, parts.year};
    for (std::size_t i = 0; i < 3; ++i) {
      if (!wanted[i]) continue;
      const std::string_view piece = pieces[i].in(d.value);
      Finding part;
      part.value = std::string(piece);
      part.reason = fmt::format("{} — seulement {}", d.reason, kDateParts[i].label);
      part.key = fmt::format("{}:{}", kDateParts[i].prefix, normalised_part(piece, i));
      part.start = d.start + pieces[i].start;
      part.end = d.start + pieces[i].end;
      part.checked = d.checked;
      part.category = Category::date;
      part_findings.push_back(std::move(part));
    }
    d.end = d.start;
  }
  std::erase_if(findings, [](const Finding& f) { return f.end <= f.start; });
  findings.insert(findings.end(), std::make_move_iterator(part_findings.begin()),
                  std::make_move_iterator(part_findings.end()));
}

}  // namespace vq::detect
