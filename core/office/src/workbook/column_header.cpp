// French column headers and the category of the data under them. Headers
// are compared in folded form (lower case, no accents, "°" kept): words
// that seldom mean anything else are looked for anywhere in the header,
// short or ambiguous ones must be the whole header.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "workbook/column_header.h"
#include "vq/text/unicode.h"

namespace vq::office {
namespace {

using detect::Category;

// Entries must be written in folded form, since they are compared with the folded header. The
// whole header has to match: "nom" is a person column, "nom du produit" is not. The list also
// exempts its entries from the date rule, which "nom de naissance" needs.
constexpr std::array<std::string_view, 40> kPersonHeaders = {
    "nom",          "prenom",       "prenoms",     "nom complet",   "nom et prenom", "nom prenom",
    "prenom nom",   "nom de famille", "nom d'usage", "nom de naissance", "client",    "ancien client",
    "salarie",      "salarie(e)",   "employe",     "collaborateur", "patient",       "patiente",
    "locataire",    "proprietaire", "beneficiaire", "contact",      "interlocuteur", "eleve",
    "etudiant",     "candidat",     "destinataire", "demandeur",    "assure",        "adherent",
    "responsable",  "titulaire",    "conjoint",    "enfant",        "representant",  "signataire",
    "temoin",       "victime",      "prevenu",     "requerant",
};

// A rule applies when one of `contains` occurs anywhere in the header, even inside a longer word,
// or when the header is exactly one of `equals`. An empty list matches nothing.
struct Rule {
  Category category;
  std::vector<std::string_view> contains;
  std::vector<std::string_view> equals;
};

// Rules 2 onwards, in order; the date rule comes first and has its own
// exceptions.
const std::array<Rule, 13>& rules() {
  // The first rule that applies wins, so moving a row can change the result: "mobile / email" fits
  // two rows and is a telephone because that row stands first. The row for persons has empty lists
  // and only marks the place where kPersonHeaders is consulted.
  static const std::array<Rule, 13> kRules = {{
      {Category::lieu, {"lieu de naissance"}, {}},
      {Category::telephone, {"telephone", "portable", "mobile", "gsm"}, {}},
      {Category::telephone, {}, {"tel", "fixe", "n\u00b0 tel", "n\u00b0 de tel"}},
      {Category::email, {"e-mail", "email", "courriel", "adresse mail", "mail"}, {}},
      {Category::iban, {"iban", "rib"}, {}},
      {Category::nir, {"securite sociale", "n\u00b0 secu", "numero de secu", "nir"}, {"secu", "nss", "n\u00b0 ss"}},
      {Category::siret, {"siret", "siren"}, {}},
      {Category::plaque, {"immatriculation", "plaque"}, {}},
      {Category::nationalite, {"nationalite"}, {}},
      {Category::lieu, {}, {"code postal", "ville", "cp", "commune", "ville de residence", "localite"}},
      {Category::adresse,
       {},
       {"adresse", "adresse postale", "domicile", "rue", "adresse du domicile", "adresse personnelle"}},
      {Category::personne, {}, {}},  // the person headers
      {Category::identifiant,
       {},
       {"matricule", "identifiant", "n\u00b0 client", "n\u00b0 dossier", "n\u00b0 salarie", "n\u00b0 adherent",
        "n\u00b0 de client", "n\u00b0 de dossier", "numero client", "numero de dossier", "reference client"}},
  }};
  return kRules;
}

bool contains(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

bool is_person_header(std::string_view h) { return std::ranges::find(kPersonHeaders, h) != kPersonHeaders.end(); }

}  // namespace

std::optional<Category> classify_column_header(std::string_view header) {
  // `h` is a view into this string, which therefore has to live until the function returns.
  const std::string folded = text::fold_text(header);
  std::string_view h = text::trim(folded);
  while (!h.empty() && (h.back() == '*' || h.back() == ':' || h.back() == '.')) h.remove_suffix(1);
  // Removing the marks can bare a blank: "Nom *" is "nom " at this point, and would miss the
  // whole-header comparisons without a second trim.
  h = text::trim(h);
  // A header made only of blanks and marks ends here.
  if (h.empty()) return std::nullopt;

  // "date de naissance" is a date, but the same word also appears in headers of other kinds. "lieu
  // de naissance" is left to the first rule of the table and "nom de naissance" to the person
  // headers; "date et lieu de naissance" therefore counts as a place.
  if ((contains(h, "naissance") || contains(h, "ne le") || contains(h, "nee le")) && !contains(h, "lieu") &&
      !is_person_header(h)) {
    return Category::date;
  }
  for (const Rule& rule : rules()) {
    // Handled apart because its words are in kPersonHeaders; the generic test below would find two
    // empty lists and never match.
    if (rule.category == Category::personne) {
      if (is_person_header(h)) return rule.category;
      continue;
    }
    if (std::ranges::any_of(rule.contains, [&](std::string_view word) { return contains(h, word); }) ||
        std::ranges::find(rule.equals, h) != rule.equals.end()) {
      return rule.category;
    }
  }
  return std::nullopt;
}

}  // namespace vq::office
