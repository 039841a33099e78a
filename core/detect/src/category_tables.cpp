// Generated once from the reference tables; edit by hand only with care: the
// texts are shown to users and compared byte for byte.
#include "vq/detect/category.h"

namespace vq::detect {

// An entry's position is its Category value, here and in the four tables below, so a new category
// needs an entry at the same index in each. Too few entries still compile and leave an empty text
// at the end.
const std::array<std::string_view, kCategoryCount> CATEGORY_KEYS = {
    "personne",
    "email",
    "telephone",
    "iban",
    "nir",
    "carte_bancaire",
    "siret",
    "adresse",
    "lieu",
    "date",
    "plaque",
    "societe",
    "nationalite",
    "identifiant",
    "terme",
    "manuel",
    "zone",
};

const std::array<std::string_view, kCategoryCount> CATEGORY_LABELS = {
    "Nom de personne",
    "Adresse e-mail",
    "Téléphone",
    "IBAN",
    "N° de sécurité sociale",
    "Carte bancaire",
    "SIRET / SIREN",
    "Adresse postale",
    "Code postal et ville",
    "Date",
    "Immatriculation",
    "Société ou organisation",
    "Nationalité",
    "Numéro ou référence",
    "Ajout",
    "Sélection manuelle",
    "Zone sans texte",
};

// These begin the keys of user terms in read_detection_options: a term in the category at index 5
// gets a key starting with "CARTE:", not "carte_bancaire:".
const std::array<std::string_view, kCategoryCount> PSEUDONYM_PREFIXES = {
    "PERSONNE",
    "EMAIL",
    "TELEPHONE",
    "IBAN",
    "NIR",
    "CARTE",
    "SIRET",
    "ADRESSE",
    "LIEU",
    "DATE",
    "PLAQUE",
    "SOCIETE",
    "NATIONALITE",
    "NUMERO",
    "AJOUT",
    "TEXTE",
    "ZONE",
};

// Nouns repeat, so one cannot be traced back to its category.
const std::array<std::string_view, kCategoryCount> SAME_VALUE_NOUNS = {
    "nom",
    "numéro",
    "numéro",
    "numéro",
    "numéro",
    "numéro",
    "numéro",
    "numéro",
    "lieu",
    "numéro",
    "numéro",
    "société",
    "numéro",
    "numéro",
    "numéro",
    "numéro",
    "numéro",
};

// When findings overlap, the higher number wins whatever the lengths: an IBAN at 90 beats a phone
// number at 60. Length decides only between equals, such as the last three, whose 100 also equals
// that of the user's own terms.
const std::array<std::uint8_t, kCategoryCount> CATEGORY_PRIORITIES = {
    40, 70, 60, 90, 85, 80, 75, 50, 45, 30, 55, 48, 35, 52, 100, 100, 100,
};

// Compared with words that are already folded, so entries stay in lower case without accents. The
// size must equal the number of words: a larger one would add empty entries and make the empty
// word a stop word.
const std::array<std::string_view, 88> PERSON_STOP_WORDS = {
    "audience", "publique", "refere", "referes", "ordonnance", "jugement",
    "arret", "tribunal", "judiciaire", "cour", "appel", "chambre",
    "greffe", "minute", "copie", "copies", "expedition", "grosse",
    "expose", "litige", "motifs", "dispositif", "decision", "entre",
    "demandeur", "demanderesse", "defendeur", "defenderesse", "defenderesses", "defendeurs",
    "parties", "faits", "procedure", "moyens", "pretentions", "conclusions",
    "assignation", "sommaire", "objet", "contrat", "avenant", "convention",
    "annexe", "article", "preambule", "attendu", "considerant", "par",
    "ces", "des", "de", "du", "la", "le",
    "les", "et", "en", "aux", "au", "sur",
    "pour", "civile", "penale", "sociale", "commerciale", "administrative",
    "conseil", "prud'hommes", "prudhommes", "premier", "premiere", "instance",
    "debats", "deliberation", "delibere", "president", "vice-president", "greffier",
    "juge", "expert", "expertise", "rapport", "total", "nativement",
    "numerique", "dossier", "notification", "signification",
};

}  // namespace vq::detect
