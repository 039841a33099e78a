// The smaller classes of personal data that correspondence, claims and
// civil-status extracts hold beside names: licence plates written without
// separators or in the old format, birth dates with a two-digit year or in
// words, telephone numbers in international form, a lieu-dit without a
// number, and a surname inside the web address of a person or a one-person
// business.
#include <array>
#include <string>

#include "letters.h"
#include "name_lists.h"
#include "routine_passes.h"
#include "rules.h"
#include "vq/text/errors.h"
#include "written_names.h"

namespace vq::detect::routine {
namespace {

using detail::is_ascii_digit;
using text::ByteSpan;

text::Regex compile_or_die(std::string_view name, std::string_view pattern) {
  auto compiled = text::Regex::compile(pattern);
  if (!compiled) text::fatal_error(text::step_error("motif « " + std::string(name) + " »", compiled.error()));
  return std::move(compiled).value();
}

// Letters of a plate: A to Z but I, O and U.
bool is_plate_letter(char c) { return c >= 'A' && c <= 'Z' && c != 'I' && c != 'O' && c != 'U'; }

bool is_word_char_at(std::string_view text, std::size_t pos) {
  std::size_t p = pos;
  const char32_t c = text::next_code_point(text, p);
  return c == U'_' || text::is_alphanumeric(c) || (c >= 0x300 && c <= 0x36F);
}

bool is_word_char_before(std::string_view text, std::size_t pos) {
  if (pos == 0) return false;
  std::size_t start = pos - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  return is_word_char_at(text, start);
}

// The plates of the current system written without separators ('GB482KT'),
// read byte by byte: two letters, three digits, two letters, alone.
std::vector<ByteSpan> compact_plates(std::string_view text) {
  std::vector<ByteSpan> out;
  for (std::size_t i = 2; i + 5 <= text.size(); ++i) {
    if (!is_ascii_digit(text[i])) continue;
    if (!is_ascii_digit(text[i + 1]) || !is_ascii_digit(text[i + 2])) {
      continue;
    }
    const std::size_t start = i - 2;
    const std::size_t end = i + 5;
    if (is_plate_letter(text[start]) && is_plate_letter(text[start + 1]) && is_plate_letter(text[i + 3]) &&
        is_plate_letter(text[i + 4]) && !is_word_char_before(text, start) &&
        (end >= text.size() || !is_word_char_at(text, end))) {
      out.push_back({start, end});
      i = end;
    }
  }
  return out;
}

// The plate of the former system ('2587 TX 33'). Alone, digits, capitals and
// two digits are too common ('14 H 30'): it needs a word that announces a
// vehicle a little before it on its line (vehicle_cue).
const text::Regex& old_plate() {
  static const text::Regex re = compile_or_die(
      "immatriculation ancienne",
      R"re(\b\d{1,4}[ \-]?[A-HJ-NP-Z]{1,3}[ \-]?(?:0[1-9]|[1-8]\d|9[0-5]|2[AB]|97[1-6])\b)re");
  return re;
}

const text::Regex& vehicle_cue() {
  static const text::Regex re = compile_or_die(
      "annonce d'un véhicule",
      R"re((?i)\b(?:immatricul[ée]e?s?|immatriculation|immat\.?|plaques?|v[ée]hicules?|voitures?|motos?|camions?|scooters?)\b[^\n]{0,40}$)re");
  return re;
}

constexpr std::size_t kVehicleCueBytes = 72;

const text::Regex& vehicle_cue_anywhere() {
  static const text::Regex re = compile_or_die(
      "véhicule dans le texte", R"re((?i)immat|plaque|v[ée]hicule|voiture|moto|camion|scooter)re");
  return re;
}

// A number in international form other than France's: '+' and a country
// code of one to three digits, then groups of digits; 8 to 15 digits in all.
const text::Regex& international_phone() {
  static const text::Regex re = compile_or_die(
      "téléphone international",
      R"re(\+(?!33)[1-9]\d{0,2}(?:[ .\-]?\(0\))?(?:[ .\-]?\d{1,4}){2,6}\b)re");
  return re;
}

// A date with a two-digit year ('14/09/97'): a birth date when its cue
// comes before it (is_birth_date_at).
const text::Regex& short_date() {
  static const text::Regex re = compile_or_die(
      "date courte", R"re(\b(?:0?[1-9]|[12]\d|3[01])[/.\-](?:0?[1-9]|1[0-2])[/.\-]\d{2}\b)re");
  return re;
}

// A date written in words, as civil-status extracts write it ('le douze
// avril mil neuf cent quatre-vingt-un'). Group 1 is the date.
const text::Regex& date_in_words() {
  static const text::Regex re = compile_or_die(
      "date en lettres",
      R"re((?i)\b((?:premier|1er|un|deux|trois|quatre|cinq|six|sept|huit|neuf|dix|onze|douze|treize|quatorze|quinze|seize|dix[ \-]sept|dix[ \-]huit|dix[ \-]neuf|vingt|vingt[ \-]et[ \-]un|vingt[ \-](?:deux|trois|quatre|cinq|six|sept|huit|neuf)|trente|trente[ \-]et[ \-]un)[ ]+(?:janvier|f[ée]vrier|mars|avril|mai|juin|juillet|ao[uû]t|septembre|octobre|novembre|d[ée]cembre)[ ]+(?:mil|mille|deux[ ]+mille)(?:[ \-]+(?:et|un|deux|trois|quatre|cinq|six|sept|huit|neuf|dix|onze|douze|treize|quatorze|quinze|seize|vingts?|trente|quarante|cinquante|soixante|cents?))*)\b)re");
  return re;
}

// What every date in words holds: a month, then the start of its year.
const text::Regex& month_then_year_in_words() {
  static const text::Regex re = compile_or_die(
      "mois puis année en lettres",
      R"re((?i)(?:janvier|f[ée]vrier|mars|avril|mai|juin|juillet|ao[uû]t|septembre|octobre|novembre|d[ée]cembre)[ ]+(?:mil|mille|deux[ ]+mille)\b)re");
  return re;
}

// A lieu-dit named without a number ('lieu-dit Les Granges'). Group 1 is
// its name.
const text::Regex& lieu_dit() {
  static const text::Regex re = compile_or_die(
      "lieu-dit",
      R"re(\b[Ll]ieu[ \-][Dd]it[ ]*:?[ ]+((?:(?:[Ll]es|[Ll]e|[Ll]a|[Ll]['’])[ ]?)?[A-ZÀÂÄÇÉÈÊËÎÏÔÖÙÛÜŸ][a-zàâäçéèêëîïôöùûüÿœæA-ZÀÂÄÇÉÈÊËÎÏÔÖÙÛÜŸ'’\-]+(?:[ ]+(?:(?:de|du|des|la|le|les)[ ]+|d['’])?[A-ZÀÂÄÇÉÈÊËÎÏÔÖÙÛÜŸ][a-zàâäçéèêëîïôöùûüÿœæA-ZÀÂÄÇÉÈÊËÎÏÔÖÙÛÜŸ'’\-]+){0,3}))re");
  return re;
}

// A person's profile address ('linkedin.com/in/anne-lemarchand-4b2a1'):
// group 1 is the name part of it.
const text::Regex& profile_address() {
  static const text::Regex re = compile_or_die(
      "adresse de profil",
      R"re((?i)\b(?:linkedin\.com/in|viadeo\.com/p|facebook\.com|instagram\.com|twitter\.com|x\.com|github\.com)/([a-z\-]*[a-z])(?:-[0-9a-z]*\d[0-9a-z]*)?\b)re");
  return re;
}

// A site's host name: group 1 its first label with hyphens ('www.
// lemarchand-plomberie.fr' gives 'lemarchand-plomberie').
const text::Regex& site_address() {
  static const text::Regex re = compile_or_die(
      "adresse de site",
      R"re((?i)(?:\bhttps?://|\bwww\.)(?:www\.)?([a-z0-9]+(?:-[a-z0-9]+)+)\.(?:fr|com|net|org|eu|pro|biz|info)\b)re");
  return re;
}

// Folded trades of one-person businesses, named beside the person in their
// site's address.
constexpr std::array<std::string_view, 52> kTrades = {
    "plomberie", "plombier", "electricite", "electricien", "menuiserie", "menuisier", "maconnerie", "macon",
    "peinture", "peintre", "couverture", "couvreur", "chauffage", "renovation", "batiment", "travaux",
    "jardin", "jardins", "paysage", "paysagiste", "coiffure", "coiffeur", "taxi", "boulangerie",
    "patisserie", "boucherie", "garage", "auto", "immobilier", "immo", "avocat", "avocats",
    "notaire", "architecte", "photo", "photographe", "traiteur", "transports", "demenagement", "nettoyage",
    "serrurerie", "serrurier", "carrelage", "charpente", "osteopathe", "kine", "dentiste", "infirmiere",
    "psychologue", "consulting", "conseil", "expertise",
};

// Whether the text holds `lower` written in lower case, in capitals or with
// its capital: three searches the library runs fast, rather than a pattern.
bool holds_ascii_caseless(std::string_view text, std::string_view lower) {
  std::string upper(lower);
  for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  std::string capital(lower);
  capital[0] = upper[0];
  return text.find(lower) != std::string_view::npos || text.find(upper) != std::string_view::npos ||
         text.find(capital) != std::string_view::npos;
}

bool is_trade(std::string_view folded) {
  for (const std::string_view t : kTrades) {
    if (t == folded) return true;
  }
  return false;
}

void add_unless_found(std::vector<Finding>& findings, std::string_view text, ByteSpan span, Category category,
                      std::string_view reason, detail::FoundSpans& found, bool ticked = true) {
  if (span.empty() || found.overlaps(span.start, span.end)) return;
  const std::size_t before = findings.size();
  add_finding(findings, text, span.start, span.end, category, reason);
  if (findings.size() > before) {
    found.add(findings.back().start, findings.back().end);
    if (ticked) findings.back().checked = true;
  }
}

void plate_passes(std::vector<Finding>& findings, std::string_view text, detail::FoundSpans& found) {
  for (const ByteSpan m : compact_plates(text)) {
    add_unless_found(findings, text, m, Category::plaque, "Format d'immatriculation (AA123AA)", found);
  }
  // Most texts name no vehicle: then no old plate is read at all.
  if (!vehicle_cue_anywhere().is_match(text)) return;
  for (const ByteSpan m : old_plate().find_all(text)) {
    const std::size_t from = m.start > kVehicleCueBytes ? m.start - kVehicleCueBytes : 0;
    const std::string_view before = text.substr(0, m.start);
    if (!vehicle_cue().is_match(before.substr(text::char_boundary_at_or_after(before, from)))) continue;
    add_unless_found(findings, text, m, Category::plaque, "Format d'immatriculation ancien (1234 AB 56)", found);
  }
}

void international_phone_pass(std::vector<Finding>& findings, std::string_view text, detail::FoundSpans& found) {
  for (const ByteSpan m : international_phone().find_all(text)) {
    const std::size_t digits = detail::digits_only(m.in(text)).size();
    if (digits < 8 || digits > 15) continue;
    add_unless_found(findings, text, m, Category::telephone, "Format de numéro international", found);
  }
}

void birth_date_passes(std::vector<Finding>& findings, std::string_view text, detail::FoundSpans& found) {
  for (const ByteSpan m : short_date().find_all(text)) {
    if (is_birth_date_at(text, m.start)) add_unless_found(findings, text, m, Category::date, "Date de naissance", found);
  }
  // A year in words opens on 'mil' or 'mille': a text without them has no
  // date in words, and most texts have none.
  if (!holds_ascii_caseless(text, "mil") || !month_then_year_in_words().is_match(text)) return;
  for (const text::RegexMatch& m : date_in_words().captures_all(text)) {
    const ByteSpan date = required_group(m, 1);
    // A birth in words: the cue comes before, often a few words before
    // ('est né le'), as the numeric dates read it.
    const bool birth = is_birth_date_at(text, date.start);
    add_unless_found(findings, text, date, Category::date, birth ? "Date de naissance" : "Format de date", found,
                     birth);
  }
}

void lieu_dit_pass(std::vector<Finding>& findings, std::string_view text, detail::FoundSpans& found) {
  for (const text::RegexMatch& m : lieu_dit().captures_all(text)) {
    add_unless_found(findings, text, required_group(m, 1), Category::adresse, "Lieu-dit", found);
  }
}

void profile_names(std::vector<Finding>& findings, std::string_view text, detail::FoundSpans& found);
void site_names(std::vector<Finding>& findings, std::string_view text, detail::FoundSpans& found);

void web_address_passes(std::vector<Finding>& findings, std::string_view text, detail::FoundSpans& found) {
  // A text without a profile's or a site's address holds neither.
  if (text.find(".com/") != std::string_view::npos) profile_names(findings, text, found);
  if (holds_ascii_caseless(text, "www.") || holds_ascii_caseless(text, "http")) site_names(findings, text, found);
}

void profile_names(std::vector<Finding>& findings, std::string_view text, detail::FoundSpans& found) {
  for (const text::RegexMatch& m : profile_address().captures_all(text)) {
    const ByteSpan name = required_group(m, 1);
    if (name.size() < 3) continue;
    add_unless_found(findings, text, name, Category::personne, "Nom dans l'adresse d'un profil", found);
  }
}

void site_names(std::vector<Finding>& findings, std::string_view text, detail::FoundSpans& found) {
  for (const text::RegexMatch& m : site_address().captures_all(text)) {
    const ByteSpan host = required_group(m, 1);
    const std::string_view label = host.in(text);
    // A one-person business: a trade and a surname side by side.
    bool trade = false;
    std::vector<ByteSpan> parts;
    std::size_t start = 0;
    while (start <= label.size()) {
      const std::size_t hyphen = label.find('-', start);
      const std::size_t end = hyphen == std::string_view::npos ? label.size() : hyphen;
      parts.push_back({host.start + start, host.start + end});
      if (is_trade(detail::fold_word(label.substr(start, end - start)))) trade = true;
      if (hyphen == std::string_view::npos) break;
      start = hyphen + 1;
    }
    if (!trade) continue;
    for (const ByteSpan part : parts) {
      const std::string folded = detail::fold_word(part.in(text));
      if (folded.size() < 3 || is_trade(folded) || detail::is_place_word(folded) || detail::is_role_word(folded) ||
          !detail::is_folded_surname(folded)) {
        continue;
      }
      add_unless_found(findings, text, part, Category::personne, "Nom dans l'adresse d'un site", found);
    }
  }
}

}  // namespace

void small_class_passes(std::vector<Finding>& findings, std::string_view text) {
  detail::FoundSpans found(findings);
  plate_passes(findings, text, found);
  international_phone_pass(findings, text, found);
  birth_date_passes(findings, text, found);
  lieu_dit_pass(findings, text, found);
  web_address_passes(findings, text, found);
}

}  // namespace vq::detect::routine
