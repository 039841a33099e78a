// The company and person passes of the detection routine: names announced by
// a legal form, the word "société", a civility or a plural civility, an
// initial, a known first name, a function, a birth name or a law firm, then
// those that ordinary writing announces.
#include <algorithm>
#include <array>

#include "routine_passes.h"
#include "letters.h"
#include "rules.h"
#include "vq/detect/propagation.h"
#include "vq/text/errors.h"
#include "vq/text/unicode.h"

namespace vq::detect::routine {
namespace {

constexpr std::size_t kMinFirmWordChars = 3;

// Words of a firm's name that join or qualify the partners' names.
constexpr std::array<std::string_view, 10> kFirmConnectors = {
    "et", "cie", "fils", "associe", "associes", "associees", "avocats", "conseil", "conseils", "partenaires",
};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

text::Regex compile_or_die(std::string_view name, std::string_view pattern) {
  auto compiled = text::Regex::compile(pattern);
  if (!compiled) {
    text::fatal_error(text::step_error("motif « " + std::string(name) + " »", compiled.error()));
  }
  return std::move(compiled).value();
}

// Compiled once for the process rather than at each call: they depend on
// nothing but their constant text.
const text::Regex& name_list_separator() {
  static const text::Regex re = compile_or_die("séparateur de noms", kNameListSeparatorPattern);
  return re;
}

const text::Regex& firm_word() {
  static const text::Regex re = compile_or_die("mot de raison sociale", kFirmWordPattern);
  return re;
}

// What continues a company's name in ordinary case past the connector
// that cut it: 'et Associés', 'et Fils', 'de l'Ouest', 'du Centre'.
const text::Regex& company_name_tail() {
  static const text::Regex re = compile_or_die(
      "suite de raison sociale",
      R"re(^[ ]+(?:(?:et|&)[ ]+(?:Associ[ée]e?s|Fils|Fr[èe]res|Filles|S(?:œ|oe)urs|Cie|Compagnie|Partenaires)\b|(?:de[ ]+l['’]|d['’]|du[ ]+|des[ ]+|de[ ]+la[ ]+|de[ ]+)[A-ZÀÂÄÇÉÈÊËÎÏÔÖÙÛÜŸ][a-zàâäçéèêëîïôöùûüÿœæ]+\b))re");
  return re;
}

void company_pass(std::vector<Finding>& findings, std::string_view text, const text::Regex& re,
                  std::string_view reason) {
  for (const text::RegexMatch& m : re.captures_all(text)) {
    std::optional<text::ByteSpan> name = m.group(1);
    if (!name) name = m.group(2);
    if (!name) continue;
    const std::size_t before = findings.size();
    detect_company_name(findings, text, name->start, name->in(text), reason);
    if (findings.size() == before) continue;
    // A name in ordinary case cut at its connector goes on past it ('EURL
    // Martin et Associés'); one in capitals stays cut ('SAS DUPONT ET FILS').
    Finding& f = findings.back();
    if (!detail::has_lower_case_letter(f.value)) continue;
    const std::optional<text::RegexMatch> tail = company_name_tail().find(text.substr(f.end));
    if (!tail) continue;
    const std::size_t end = f.end + tail->span().end;
    findings.pop_back();
    add_finding(findings, text, f.start, end, Category::societe, reason);
  }
}

void civility_pass(std::vector<Finding>& findings, std::string_view text, const text::Regex& re) {
  for (const text::RegexMatch& m : re.captures_all(text)) {
    const text::ByteSpan name = required_group(m, 1);
    detect_person_names(findings, text, name.start, name.in(text));
  }
}

// 'Messieurs DURAND et MOREAU': each name of the list on its own.
void plural_civility_pass(std::vector<Finding>& findings, std::string_view text, const text::Regex& re) {
  for (const text::RegexMatch& m : re.captures_all(text)) {
    const text::ByteSpan list = required_group(m, 1);
    const std::string_view names = list.in(text);
    std::size_t piece_start = 0;
    for (const text::ByteSpan sep : name_list_separator().find_all(names)) {
      detect_person_names(findings, text, list.start + piece_start, names.substr(piece_start, sep.start - piece_start));
      piece_start = sep.end;
    }
    detect_person_names(findings, text, list.start + piece_start, names.substr(piece_start));
  }
}

void initial_name_pass(std::vector<Finding>& findings, std::string_view text, const text::Regex& re) {
  for (const text::RegexMatch& m : re.captures_all(text)) {
    const text::ByteSpan name = required_group(m, 1);
    if (is_uppercase_non_name(name.in(text))) continue;
    add_finding(findings, text, name.start, name.end, Category::personne, "Initiale suivie d'un nom en majuscules");
  }
}

void birth_name_pass(std::vector<Finding>& findings, std::string_view text, const text::Regex& re) {
  for (const text::RegexMatch& m : re.captures_all(text)) {
    const text::ByteSpan name = required_group(m, 1);
    const std::string_view word = name.in(text);
    if (is_uppercase_non_name(word) || contains(FOLDED_NON_NAMES, text::fold_text(word))) continue;
    add_finding(findings, text, name.start, name.end, Category::personne, "Nom de naissance ou d'usage");
  }
}

void law_firm_pass(std::vector<Finding>& findings, std::string_view text, const text::Regex& re) {
  for (const text::RegexMatch& m : re.captures_all(text)) {
    const text::ByteSpan names = required_group(m, 1);
    for (const text::ByteSpan w : firm_word().find_all(names.in(text))) {
      const std::string_view word = w.in(names.in(text));
      if (contains(kFirmConnectors, text::fold_text(word)) || is_uppercase_non_name(word) ||
          text::char_count(word) < kMinFirmWordChars) {
        continue;
      }
      add_finding(findings, text, names.start + w.start, names.start + w.end, Category::personne,
                  "Nom dans la raison sociale d'un cabinet");
    }
  }
}

}  // namespace

void company_and_person_passes(std::vector<Finding>& findings, std::string_view text,
                               const DetectionRegexes& r) {
  company_pass(findings, text, r.legal_form, "Nom à côté d'une forme juridique (SAS, SARL…)");
  company_pass(findings, text, r.societe, "Nom après « société »");
  company_pass(findings, text, r.dotted_legal_form, "Nom à côté d'une forme juridique (S.A.S., S.A.R.L.…)");
  civility_pass(findings, text, r.civility);
  plural_civility_pass(findings, text, r.plural_civility);
  initial_name_pass(findings, text, r.initial_name);
  // One reading of the words that open on a capital serves the name passes.
  const detail::CapitalWords capital_words(text);
  first_name_capitals_pass(findings, text, capital_words);
  add_each_group(findings, text, r.name_function, 1, Category::personne, "Nom suivi d'une fonction (greffier, juge…)");
  birth_name_pass(findings, text, r.birth_name);
  law_firm_pass(findings, text, r.law_firm);
  labelled_name_pass(findings, text);
  // The rules of ordinary writing come last: a name a surer rule found is
  // not guessed again, and a guess never contradicts a company or a place.
  detail::FoundSpans found(findings);
  correspondence_passes(findings, text, capital_words, found);
  first_name_capitals_pass(findings, text, capital_words, &found);
  surname_first_pass(findings, text, capital_words, found);
  first_name_surname_pass(findings, text, capital_words, found);
}

}  // namespace vq::detect::routine
