// The word lists that go into the name patterns or along with them. The texts
// are compared byte for byte: keep their spelling, case, accents and order.
#include "vq/detect/patterns.h"

namespace vq::detect {

// Holds two fixed tables of words, first names in their written form and words that are not names
// in folded form, both ready before any code runs since their entries are constants. The length of
// each comes from a constant declared elsewhere, which must change with the list: an entry too
// many does not compile, while one too few silently leaves an empty text at the end. The names are
// not in byte order, 'Édouard' standing before 'Emma', so a binary search would miss some. Some
// begin a later one, as 'Jean' does 'Jeanne', so a first-match alternation needs a boundary after
// the name.
const std::array<std::string_view, kFirstNameCount> FIRST_NAMES = {
    "Adam", "Adèle", "Adrien", "Agathe", "Agnès", "Ahmed", "Aïcha", "Alain",
    "Albert", "Alexandra", "Alexandre", "Alexis", "Alice", "Aline", "Amandine", "Amélie",
    "Amina", "Amine", "Anaïs", "André", "Andrée", "Anne", "Annie", "Antoine",
    "Arnaud", "Arthur", "Audrey", "Aurélie", "Aurélien", "Axel", "Baptiste", "Benjamin",
    "Benoît", "Bernadette", "Bernard", "Blandine", "Brigitte", "Bruno", "Camille", "Caroline",
    "Catherine", "Cécile", "Céline", "Charles", "Charlotte", "Chantal", "Chloé", "Christian",
    "Christine", "Christophe", "Claire", "Clara", "Claude", "Clément", "Coralie", "Corinne",
    "Cyril", "Damien", "Daniel", "Danielle", "David", "Delphine", "Denis", "Didier",
    "Dominique", "Dylan", "Édouard", "Éléonore", "Élisa", "Élise", "Élodie", "Éloïse",
    "Emma", "Emmanuel", "Emmanuelle", "Éric", "Estelle", "Étienne", "Eva", "Fabien",
    "Fabienne", "Fabrice", "Fanny", "Farid", "Fatima", "Fatou", "Florence", "Florian",
    "Francis", "Franck", "François", "Françoise", "Frédéric", "Frédérique", "Gabriel", "Gaëlle",
    "Gaëtan", "Georges", "Gérard", "Gilles", "Grégoire", "Grégory", "Guillaume", "Guy",
    "Hakim", "Hélène", "Henri", "Hervé", "Hugo", "Inès", "Isabelle", "Jacqueline",
    "Jacques", "Jean", "Jeanne", "Jérémy", "Jérôme", "Jessica", "Joël", "Jonathan",
    "Joseph", "Josiane", "Jules", "Julie", "Julien", "Juliette", "Justine", "Karim",
    "Karima", "Kevin", "Laetitia", "Laura", "Laure", "Laurence", "Laurent", "Léa",
    "Léo", "Léon", "Lina", "Line", "Lionel", "Loïc", "Louis", "Louise",
    "Luc", "Lucas", "Lucie", "Ludovic", "Lydie", "Madeleine", "Malik", "Manon",
    "Marc", "Marcel", "Margaux", "Marguerite", "Maria", "Marie", "Marine", "Mario",
    "Martine", "Mathieu", "Mathilde", "Matthieu", "Maurice", "Maxime", "Mehdi", "Mélanie",
    "Michel", "Michèle", "Mickaël", "Mohamed", "Monique", "Muriel", "Nadia", "Nadine",
    "Nathalie", "Nathan", "Nicolas", "Nicole", "Noah", "Noémie", "Océane", "Olivia",
    "Olivier", "Omar", "Pascal", "Pascale", "Patrice", "Patricia", "Patrick", "Paul",
    "Pauline", "Philippe", "Pierre", "Quentin", "Rachid", "Raphaël", "Raymond", "Rémi",
    "Renaud", "René", "Richard", "Robert", "Roger", "Romain", "Rose", "Sabrina",
    "Salomé", "Samia", "Samir", "Samuel", "Sandrine", "Sarah", "Sébastien", "Serge",
    "Simon", "Simone", "Sofia", "Sophie", "Stéphane", "Stéphanie", "Suzanne", "Sylvain",
    "Sylvie", "Théo", "Thierry", "Thomas", "Timothée", "Tristan", "Valentin", "Valérie",
    "Vanessa", "Véronique", "Victor", "Victoria", "Vincent", "Virginie", "Xavier", "Yann",
    "Yannick", "Yasmine", "Youssef", "Yves", "Yvette", "Yvonne", "Zoé",
};

// Entries are lower case without accents, so a word must be folded before it is compared:
// 'Président' is found as 'president', but not as written. Folding also makes 'SA' and 'sa' the
// same entry. Each entry is one word, so a title of several words has to be tested word by word.
// Feminine and plural forms count only where they are listed: 'avocats' is there beside 'avocat',
// but 'clients' is not, and nothing here derives one from the other.
const std::array<std::string_view, kFoldedNonNameCount> FOLDED_NON_NAMES = {
    "avocat", "avocate", "avocats", "president", "presidente", "gerant", "gerante", "directeur", "directrice", "notaire",
    "huissier", "commissaire", "docteur", "medecin", "salarie", "salariee", "societe", "sas", "sasu", "sarl",
    "sa", "eurl", "sci", "client", "cliente", "employeur", "maitre", "conseil", "expert", "experte",
    "associe", "associee", "secretaire", "juge", "greffier", "greffiere", "mandataire", "liquidateur", "representant", "representante",
    "responsable", "dirigeant", "dirigeante", "demandeur", "demanderesse", "defendeur", "defenderesse", "requerant", "requerante", "intime",
    "intimee", "appelant", "appelante", "monsieur", "madame", "mme", "et", "ou",
};

}  // namespace vq::detect
