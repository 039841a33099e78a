/*
 * Builds French legal-looking text for the benchmarks by appending random paragraphs until a byte
 * count is reached. All choices draw from the one random engine inside Generator, so within one
 * build the same seed and size give the same text. Each paragraph sets made-up details among stock
 * sentences, which spaces out what the detection can find. Adding or removing a draw, or resizing
 * a list, changes the text that follows and so the figures measured on it.
 */
#include "legal_text.h"

#include <array>
#include <random>
#include <string_view>

#include <fmt/core.h>

namespace bench {
namespace {

// The declared size must match the entries: any left over would be empty views that pick could
// choose.
constexpr std::array<std::string_view, 16> kFirstNames = {
    "Jean", "Marie", "Claire", "Pierre", "Hélène", "Louis", "Sophie", "Julien",
    "Nathalie", "Thomas", "Camille", "Bernard", "Élodie", "Nicolas", "Isabelle", "Yves"};
constexpr std::array<std::string_view, 16> kSurnames = {
    "DURAND", "MARTIN", "LEROY", "MOREAU", "LEFEBVRE", "GARNIER", "FAURE", "ROUSSEAU",
    "BLANCHARD", "GUERIN", "BOYER", "CHEVALIER", "LAMBERT", "FONTAINE", "MERCIER", "DUPUIS"};
constexpr std::array<std::string_view, 8> kStreets = {
    "rue de la République", "avenue Jean Jaurès", "boulevard Voltaire", "rue des Lilas",
    "place Bellecour", "chemin des Vignes", "allée des Tilleuls", "quai Saint-Antoine"};
// A town's place in this list also sets its postal code in address, so reordering changes the
// pairs.
constexpr std::array<std::string_view, 8> kTowns = {"Lyon", "Paris", "Marseille", "Bordeaux",
                                                     "Nantes", "Rennes", "Grenoble", "Dijon"};
constexpr std::array<std::string_view, 12> kMonths = {"janvier", "février", "mars",      "avril",
                                                      "mai",     "juin",    "juillet",   "août",
                                                      "septembre", "octobre", "novembre", "décembre"};
// Text between findings, as a judgment or a pleading reads.
constexpr std::array<std::string_view, 6> kProse = {
    "Attendu que les parties ont été régulièrement convoquées à l'audience et que la procédure a été suivie "
    "conformément aux dispositions applicables. ",
    "Il ressort des pièces versées aux débats que le contrat a été exécuté dans des conditions contestées par "
    "la partie adverse. ",
    "La juridiction observe que les sommes réclamées ne sont pas sérieusement contestées dans leur principe. ",
    "Les demandes accessoires seront examinées après l'exposé des moyens soulevés par chacune des parties. ",
    "Par ailleurs, il convient de rappeler que la charge de la preuve incombe à celui qui se prévaut d'un droit. ",
    "En conséquence, la demande formée à ce titre sera rejetée et les dépens partagés par moitié. "};

// Each call advances the engine, so a copy would replay the same draws; paragraph therefore takes
// it by reference.
class Generator {
 public:
  explicit Generator(std::uint32_t seed) : rng_(seed) {}

  // Gives 0 to n - 1, and n must not be zero. The standard fixes the sequence of mt19937 but not
  // the results of its distributions, so a remainder does not vary with the library.
  std::size_t pick(std::size_t n) { return static_cast<std::size_t>(rng_() % n); }
  // Both ends are included: for 1 to 28 the remainder is 0 to 27, then 1 is added. hi must not be
  // below lo.
  unsigned number(unsigned lo, unsigned hi) { return lo + static_cast<unsigned>(rng_() % (hi - lo + 1)); }

  std::string person() {
    return fmt::format("{} {}", kFirstNames[pick(kFirstNames.size())], kSurnames[pick(kSurnames.size())]);
  }
  std::string address() {
    // Drawn once and used twice, so that code and name belong together: Lyon, at 0, gets 10000 to
    // 10099, and Dijon, at 7, gets 17000 to 17099.
    const std::size_t town = pick(kTowns.size());
    return fmt::format("{} {}, {:05d} {}", number(1, 120), kStreets[pick(kStreets.size())],
                       10000 + 1000 * static_cast<unsigned>(town) + number(0, 99), kTowns[town]);
  }
  std::string date() {
    // Stopping at 28 keeps the day valid in every month, February included.
    return fmt::format("{} {} {}", number(1, 28), kMonths[pick(kMonths.size())], number(1990, 2024));
  }
  std::string phone() {
    return fmt::format("0{} {:02d} {:02d} {:02d} {:02d}", number(1, 7), number(0, 99), number(0, 99),
                       number(0, 99), number(0, 99));
  }
  // Check digits are not computed: the rule still reports a well-formed
  // French IBAN, as "à vérifier".
  std::string iban() {
    return fmt::format("FR76 {:04d} {:04d} {:04d} {:04d} {:04d} {:04d} {:03d}", number(0, 9999), number(0, 9999),
                       number(0, 9999), number(0, 9999), number(0, 9999), number(0, 9999), number(0, 999));
  }
  std::string_view prose() { return kProse[pick(kProse.size())]; }

 private:
  std::mt19937 rng_;
};

// Each form ends in a line feed and holds no other, so callers can cut the text at paragraph ends.
std::string paragraph(Generator& g) {
  switch (g.pick(4)) {
    case 0:
      return fmt::format("Monsieur {}, demeurant {}, né le {}, {}{}\n", g.person(), g.address(), g.date(),
                         g.prose(), g.prose());
    case 1:
      return fmt::format("{}Maître {} a été entendu le {} ; il peut être joint au {}. {}{}\n", g.prose(),
                         g.person(), g.date(), g.phone(), g.prose(), g.prose());
    case 2:
      return fmt::format("Le virement a été porté au crédit du compte {} le {}. {}{}\n", g.iban(), g.date(),
                         g.prose(), g.prose());
    default:
      return fmt::format("Madame {} a saisi la juridiction le {}. {}{}{}\n", g.person(), g.date(), g.prose(),
                         g.prose(), g.prose());
  }
}

}  // namespace

// The size counts UTF-8 bytes, not characters. The last paragraph is kept whole, so the result may
// run past the request; zero bytes give an empty text.
std::string legal_text(std::size_t bytes, std::uint32_t seed) {
  Generator g(seed);
  std::string out;
  // A paragraph is shorter than the 1024 spare bytes, so the last one fits without a reallocation.
  out.reserve(bytes + 1024);
  while (out.size() < bytes) out += paragraph(g);
  return out;
}

}  // namespace bench
