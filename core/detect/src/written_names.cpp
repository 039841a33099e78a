// The words of ordinary writing as the person rules read them, and the lists
// that tell a person from a place, an institution, a role or a brand.
#include "written_names.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "letters.h"
#include "name_lists.h"
#include "vq/detect/category.h"
#include "vq/detect/patterns.h"
#include "vq/detect/propagation.h"
#include "vq/text/unicode.h"

namespace vq::detect::detail {
namespace {

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

constexpr std::array<std::string_view, 18> kParticles = {
    "da", "de", "del", "della", "di", "do", "dos", "du", "le", "la", "van", "von", "ben", "bin", "el", "ait", "ould", "ibn",
};

constexpr std::array<std::string_view, 20> kCapitalsParticles = {
    "DA", "DE", "DEL", "DELLA", "DI", "DO", "DOS", "DU", "LE", "LA", "VAN", "VON", "BEN", "BIN", "EL", "AIT", "OULD", "IBN",
    "DES", "DAS",
};

// Folded, singular and plural.
constexpr std::array<std::string_view, 90> kPlaceWords = {
    "rue",        "rues",        "avenue",      "avenues",     "boulevard",   "boulevards", "bd",        "place",
    "places",     "quai",        "quais",       "allee",       "allees",      "impasse",    "impasses",  "chemin",
    "chemins",    "square",      "squares",     "cours",       "lycee",       "lycees",     "college",   "colleges",
    "ecole",      "ecoles",      "universite",  "universites", "hopital",     "hopitaux",   "clinique",  "cliniques",
    "centre",     "centres",     "fondation",   "fondations",  "institut",    "instituts",  "stade",     "stades",
    "gare",       "gares",       "salle",       "salles",      "residence",   "residences", "parc",      "parcs",
    "musee",      "musees",      "aeroport",    "aeroports",   "pont",        "ponts",      "station",   "metro",
    "bibliotheque", "mediatheque", "theatre",   "piscine",     "gymnase",     "espace",     "promenade", "route",
    "prix",       "promotion",  "hotel",       "hotels",      "restaurant",  "brasserie",  "boutique",  "magasin",
    "eglise",     "cathedrale", "chapelle",    "basilique",   "abbaye",      "chateau",    "domaine",   "quartier",
    "cite",       "campus",     "faculte",     "amphitheatre", "trophee",    "festival",   "salon",     "lycees",
};

constexpr std::array<std::string_view, 14> kArticles = {
    "le", "la", "les", "l'", "un", "une", "des", "du", "au", "aux", "ce", "cet", "cette", "ces",
};

constexpr std::array<std::string_view, 11> kCivilities = {
    "monsieur", "madame", "mademoiselle", "mme", "mlle", "maitre", "me", "docteur", "dr", "professeur", "pr",
};

// Folded words of functions, teams and titles that people write with a
// capital next to a name ("Nadia Benali Responsable RH", "Service Client").
constexpr std::array<std::string_view, 64> kRoleWords = {
    "service",     "services",    "equipe",      "direction",   "departement", "pole",        "agence",
    "cabinet",     "groupe",      "mairie",      "secretariat", "accueil",     "comptabilite", "administration",
    "contact",     "support",     "assistant",   "assistante",  "charge",      "chargee",     "chef",
    "adjoint",     "adjointe",    "conseiller",  "conseillere", "technicien",  "technicienne", "ingenieur",
    "ingenieure",  "commercial",  "commerciale", "comptable",   "infirmier",   "infirmiere",  "professeur",
    "gestionnaire", "coordinateur", "coordinatrice", "manager",  "delegue",     "deleguee",    "agent",
    "inspecteur",  "inspectrice", "officier",    "brigadier",   "gendarme",    "capitaine",   "lieutenant",
    "adjudant",    "commandant",  "general",     "colonel",     "ressources",  "humaines",    "relations",
    "madame",      "monsieur",    "mesdames",    "messieurs",   "cordialement", "merci",      "bonjour",
    "objet",
};

// Brands and firms named like a person, folded: they are no person.
constexpr std::array<std::string_view, 28> kBrandNames = {
    "yves rocher",   "pierre fabre",     "louis vuitton",   "christian dior",   "jean paul gaultier",
    "yves saint laurent", "guy degrenne", "jacques dessange", "camille albane",  "jean louis david",
    "franck provost", "pierre herme",    "nicolas feuillatte", "marie blachere", "leon de bruxelles",
    "hugo boss",     "marie claire",     "paul smith",      "ralph lauren",     "calvin klein",
    "pierre cardin", "marie france",     "michel et augustin", "jean-louis david", "karl lagerfeld",
    "christian louboutin", "jean-paul gaultier", "leroy merlin",
};

bool is_letter_at(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return false;
  const unsigned char b = static_cast<unsigned char>(text[pos]);
  if (b < 0x80) return (b | 0x20) >= 'a' && (b | 0x20) <= 'z';
  // The letters of French and its neighbours (U+00C0 to U+017F but the two
  // signs × and ÷) without the Unicode tables.
  if ((b == 0xC3 || b == 0xC4 || b == 0xC5) && pos + 1 < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[pos + 1]);
    if (b == 0xC3 && c >= 0x80 && c <= 0xBF) return c != 0x97 && c != 0xB7;
    if (b == 0xC4 && c >= 0x80 && c <= 0xBF) return true;
    if (b == 0xC5 && c >= 0x80 && c <= 0xBF) return true;
  }
  std::size_t p = pos;
  return is_letter(text::next_code_point(text, p));
}

// The byte length of the joiner at pos ("'", "’" or "-"), or 0.
std::size_t joiner_at(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return 0;
  if (text[pos] == '\'' || text[pos] == '-') return 1;
  if (text.substr(pos, 3) == "\u2019") return 3;
  return 0;
}

std::size_t char_end(std::string_view text, std::size_t pos) {
  std::size_t p = pos;
  static_cast<void>(text::next_code_point(text, p));
  return p;
}

}  // namespace

std::optional<text::ByteSpan> next_word(std::string_view text, std::size_t pos) {
  // Most bytes are ASCII: they are settled here, the others by is_letter_at.
  const auto ascii_letter = [](unsigned char b) { return static_cast<unsigned char>((b | 0x20) - 'a') < 26; };
  while (pos < text.size()) {
    const auto b = static_cast<unsigned char>(text[pos]);
    if (b < 0x80) {
      if (ascii_letter(b)) break;
      ++pos;
    } else if (is_letter_at(text, pos)) {
      break;
    } else {
      pos = char_end(text, pos);
    }
  }
  if (pos >= text.size()) return std::nullopt;
  const std::size_t start = pos;
  while (pos < text.size()) {
    const auto b = static_cast<unsigned char>(text[pos]);
    if (b < 0x80 && ascii_letter(b)) {
      ++pos;
      continue;
    }
    if (b >= 0x80 && is_letter_at(text, pos)) {
      pos = char_end(text, pos);
      continue;
    }
    const std::size_t j = joiner_at(text, pos);
    if (j > 0 && is_letter_at(text, pos + j)) {
      pos += j;
      continue;
    }
    break;
  }
  // An elided article or pronoun before a name is not part of it:
  // "d'Hélène", "qu'Anne", but "N'Diaye" keeps its capital N.
  std::size_t lower = start;
  while (lower < pos && lower - start < 3 && text[lower] >= 'a' && text[lower] <= 'z') ++lower;
  if (lower > start && lower - start <= 2) {
    const std::size_t j = joiner_at(text, lower);
    if (j > 0 && text[lower] != '-' && lower + j < pos) {
      std::size_t p = lower + j;
      if (is_upper_case_letter(text::next_code_point(text, p))) return text::ByteSpan{lower + j, pos};
    }
  }
  return text::ByteSpan{start, pos};
}

bool is_blank_gap(std::string_view text, std::size_t from, std::size_t to) {
  if (to <= from) return false;
  for (std::size_t i = from; i < to; ++i) {
    if (text[i] != ' ') return false;
  }
  return true;
}

bool is_name_gap(std::string_view text, std::size_t from, std::size_t to) {
  if (to <= from) return false;
  std::size_t breaks = 0;
  for (std::size_t i = from; i < to; ++i) {
    if (text[i] == '\n') {
      ++breaks;
    } else if (text[i] == '\r') {
      if (i + 1 >= to || text[i + 1] != '\n') return false;
    } else if (text[i] != ' ') {
      return false;
    }
  }
  return breaks <= 1;
}

bool is_name_particle_word(std::string_view word) { return contains(kParticles, word); }

bool is_capitals_particle(std::string_view word) { return contains(kCapitalsParticles, word); }

bool is_place_word(std::string_view folded) { return contains(kPlaceWords, folded); }

bool is_article_word(std::string_view folded) { return contains(kArticles, folded); }

bool is_role_word(std::string_view folded) {
  return contains(kRoleWords, folded) ||
         std::find(FOLDED_NON_NAMES.begin(), FOLDED_NON_NAMES.end(), folded) != FOLDED_NON_NAMES.end() ||
         is_person_stop_word(folded);
}

bool is_civility_word(std::string_view folded) { return contains(kCivilities, folded); }

bool is_brand_name(std::string_view folded) { return contains(kBrandNames, folded); }

// First names that are words of the language as well ('Rose Bonbon', 'Prune
// Rouge'): before a surname of the list they are still a guess.
constexpr std::array<std::string_view, 26> kWordFirstNames = {
    "rose",  "olive",   "prune",  "pierre",   "perle",    "fleur",   "reine",     "colombe",  "capucine",
    "violette", "aurore", "ambre", "marine",  "jade",     "lilas",   "iris",      "jasmine",  "garance",
    "cerise", "celeste", "blanche", "victoire", "constance", "clemence", "prudence", "ange",
};

bool is_word_first_name(std::string_view folded) { return contains(kWordFirstNames, folded); }

bool is_name_word(std::string_view word) {
  if (is_capitals_word(word)) return !is_uppercase_non_name(word) && !is_role_word(fold_word(word));
  if (is_capitalised_word(word)) return !is_role_word(fold_word(word));
  return false;
}

CapitalWords::CapitalWords(std::string_view text) {
  std::optional<text::ByteSpan> before;
  std::size_t pos = 0;
  while (const std::optional<text::ByteSpan> w = next_word(text, pos)) {
    pos = w->end;
    const unsigned char b = static_cast<unsigned char>(text[w->start]);
    const bool capital = b < 0x80 ? (b >= 'A' && b <= 'Z') : [&] {
      std::size_t p = w->start;
      return is_upper_case_letter(text::next_code_point(text, p));
    }();
    if (capital) {
      const std::string_view word = w->in(text);
      Word entry{*w, before, 0};
      if (is_capitals_word(word)) {
        entry.flags |= kCapitals;
      } else if (is_written_first_name(word)) {
        entry.flags |= kFirstName;
        if (is_sample_first_name(word)) entry.flags |= kSampleFirstName;
      }
      words_.push_back(entry);
    }
    before = w;
  }
}

FoundSpans::FoundSpans(std::span<const Finding> findings) {
  spans_.reserve(findings.size());
  for (const Finding& f : findings) spans_.push_back({f.start, f.end, f.category == Category::personne});
  std::sort(spans_.begin(), spans_.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
  std::size_t reach = 0;
  reach_.reserve(spans_.size());
  for (const Span& s : spans_) {
    reach = std::max(reach, s.end);
    reach_.push_back(reach);
  }
}

bool FoundSpans::obstacle(const Span& s, std::size_t start, std::size_t end) {
  if (!(s.start < end && start < s.end)) return false;
  const bool inside = s.start >= start && s.end <= end && s.end - s.start < end - start;
  return !(s.person && inside);
}

bool FoundSpans::overlaps(std::size_t start, std::size_t end) const {
  const auto first_after = std::lower_bound(spans_.begin(), spans_.end(), end,
                                            [](const Span& s, std::size_t e) { return s.start < e; });
  // Spans that start before `end`, latest first, while one of them may
  // still reach past `start`.
  for (auto i = static_cast<std::size_t>(first_after - spans_.begin()); i > 0 && reach_[i - 1] > start; --i) {
    if (obstacle(spans_[i - 1], start, end)) return true;
  }
  // The added spans are few: the rules of ordinary writing add a handful
  // per text.
  return std::any_of(added_.begin(), added_.end(), [&](const Span& s) { return obstacle(s, start, end); });
}

void FoundSpans::add(std::size_t start, std::size_t end) { added_.push_back({start, end, false}); }

namespace {

bool is_guess_reason(std::string_view reason) {
  return reason == kFirstNameSurnameDoubtReason || reason == kSurnameFirstNameDoubtReason;
}

// A reason the interface shows as sure: no "à vérifier", not a guess of the
// rules that read a first name or an initial, not spread.
bool is_sure_person_reason(std::string_view reason) {
  return reason.find("à vérifier") == std::string_view::npos && reason != "Prénom suivi d'un nom en majuscules" &&
         reason != "Initiale suivie d'un nom en majuscules" && reason != "Nom dans la raison sociale d'un cabinet" &&
         !reason.starts_with("Même ");
}

// The surname of a person's value: that of pick_surname, else its last word.
std::string surname_key_of(std::string_view value) {
  if (auto surname = pick_surname(value)) return text::match_key(*surname);
  const std::vector<std::string_view> words = white_space_words(value);
  return words.empty() ? std::string() : text::match_key(words.back());
}

// The surname of a guess, as its rule reads it: the word in capitals of a
// surname written first, else the last word.
std::string guess_surname_key(const Finding& f) {
  const std::vector<std::string_view> words = white_space_words(f.value);
  if (words.empty()) return {};
  if (f.reason == kSurnameFirstNameDoubtReason) {
    for (const std::string_view w : words) {
      if (is_capitals_word(w) && !is_capitals_particle(w)) return text::match_key(w);
    }
  }
  return text::match_key(words.back());
}

}  // namespace

void confirm_guessed_names(std::span<Finding* const> findings) {
  std::unordered_map<std::string, bool> sure_surnames;
  bool any_guess = false;
  for (const Finding* f : findings) {
    if (f->category != Category::personne) continue;
    if (is_guess_reason(f->reason)) {
      any_guess = true;
    } else if (is_sure_person_reason(f->reason)) {
      // A lone word is a surname only when it is written in capitals or
      // is no first name: 'Nadia' alone confirms no 'Nadia' surname.
      const std::vector<std::string_view> words = white_space_words(f->value);
      if (words.size() == 1 && is_written_first_name(words.front())) continue;
      const std::string key = surname_key_of(f->value);
      if (!key.empty()) sure_surnames.emplace(key, true);
    }
  }
  if (!any_guess || sure_surnames.empty()) return;
  for (Finding* f : findings) {
    if (f->category != Category::personne || !is_guess_reason(f->reason)) continue;
    if (!sure_surnames.contains(guess_surname_key(*f))) continue;
    f->reason = std::string(f->reason == kFirstNameSurnameDoubtReason ? kFirstNameSurnameReason
                                                                      : kSurnameFirstNameReason);
  }
}

}  // namespace vq::detect::detail
