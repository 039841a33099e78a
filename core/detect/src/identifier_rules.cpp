// Numbers and codes: bank accounts, social-security and card numbers, company
// numbers with their check digits, court numbers, plates, values announced by
// a label, reference codes and network addresses.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include <fmt/core.h>

#include "letters.h"
#include "rules.h"
#include "vq/detect/fields.h"
#include "vq/text/unicode.h"

namespace vq::detect {
namespace {

using detail::is_ascii_digit;
using detail::is_ascii_letter;

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The ASCII letters and digits of a match, upper-cased: the number without
// its blanks and line breaks.
std::string compact_of(std::string_view match) {
  std::string out;
  out.reserve(match.size());
  for (const char c : match) {
    if (is_ascii_digit(c) || is_ascii_letter(c)) out += ascii_upper(c);
  }
  return out;
}

// Whether a byte outside ASCII is in the match. The patterns' \d takes every
// decimal digit, so a number written in other digits matches; its check
// digits are then read as failing rather than on the ASCII digits left over.
bool has_non_ascii(std::string_view match) {
  for (const char c : match) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

// The match without the separators its pattern allows between digit groups.
// A digit outside ASCII stays in, so luhn_valid refuses the number.
std::string number_digits(std::string_view match) {
  std::string out;
  out.reserve(match.size());
  for (const char c : match) {
    if (c != ' ' && c != '-' && c != '\r' && c != '\n') out += c;
  }
  return out;
}

struct IbanLength {
  std::string_view country;
  std::size_t length;
};

constexpr std::array<IbanLength, 13> kIbanLengths = {{
    {"FR", 27}, {"MC", 27}, {"IT", 27}, {"BE", 16}, {"DE", 22}, {"GB", 22}, {"IE", 22},
    {"ES", 24}, {"LU", 20}, {"AT", 20}, {"CH", 21}, {"NL", 18}, {"PT", 25},
}};

bool length_right_for_country(std::string_view compact) {
  if (compact.size() < 2) return false;
  const std::string_view country = compact.substr(0, 2);
  for (const IbanLength& entry : kIbanLengths) {
    if (entry.country == country) return entry.length == compact.size();
  }
  return false;
}

// ISO 13616 check: the first four characters moved to the end, letters read
// as 10 to 35, the whole number modulo 97 must be 1.
bool iban_check_digits_right(std::string_view compact) {
  if (compact.size() < 15 || compact.size() > 34) return false;
  const std::string rotated = std::string(compact.substr(4)) + std::string(compact.substr(0, 4));
  unsigned n = 0;
  for (const char c : rotated) {
    if (is_ascii_digit(c)) {
      n = (n * 10 + static_cast<unsigned>(c - '0')) % 97;
    } else {
      n = (n * 100 + static_cast<unsigned>(c - 'A') + 10) % 97;
    }
  }
  return n == 1;
}

enum class NirVerdict { right, wrong_key, none };

// Corsica's departments 2A and 2B count as 19 and 18 for the key.
NirVerdict judge_nir(std::string_view compact) {
  std::string s(compact.substr(0, std::min<std::size_t>(13, compact.size())));
  for (std::size_t at = s.find("2A"); at != std::string::npos; at = s.find("2A", at + 2)) s.replace(at, 2, "19");
  for (std::size_t at = s.find("2B"); at != std::string::npos; at = s.find("2B", at + 2)) s.replace(at, 2, "18");
  // The pattern takes 13 or 15 characters, but fewer reach here when some of
  // its digits are not ASCII ones.
  bool digits = s.size() == 13;
  std::uint64_t number = 0;
  for (const char c : s) {
    digits = digits && is_ascii_digit(c);
    if (digits) number = number * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (compact.size() == 13) return digits ? NirVerdict::right : NirVerdict::none;
  if (compact.size() != 15) return NirVerdict::none;
  const char k1 = compact[13];
  const char k2 = compact[14];
  if (!digits || !is_ascii_digit(k1) || !is_ascii_digit(k2)) return NirVerdict::wrong_key;
  const std::uint64_t key = static_cast<std::uint64_t>(k1 - '0') * 10 + static_cast<std::uint64_t>(k2 - '0');
  return key == 97 - number % 97 ? NirVerdict::right : NirVerdict::wrong_key;
}

// The first white-space-separated word of a label.
std::string_view first_word(std::string_view label) {
  std::size_t pos = 0;
  std::size_t word_start = std::string_view::npos;
  while (pos < label.size()) {
    const std::size_t at = pos;
    const bool blank = text::is_white_space(text::next_code_point(label, pos));
    if (word_start == std::string_view::npos) {
      if (!blank) word_start = at;
    } else if (blank) {
      return label.substr(word_start, at - word_start);
    }
  }
  return word_start == std::string_view::npos ? std::string_view{} : label.substr(word_start);
}

// Whether the text before an IPv4 match, blanks left out, ends with "version"
// or "v" in any case. Only ASCII letters lower-case to these letters, so
// comparing the last ASCII bytes case-insensitively is the full mapping's
// answer without lower-casing the whole text before every match.
bool follows_version_word(std::string_view text, std::size_t start) {
  std::size_t end = start;
  while (end > 0) {
    std::size_t prev = end;
    if (!text::is_white_space(text::previous_code_point(text, prev))) break;
    end = prev;
  }
  const auto ends_with = [&](std::string_view word) {
    if (end < word.size()) return false;
    const std::string_view tail = text.substr(end - word.size(), word.size());
    for (std::size_t i = 0; i < word.size(); ++i) {
      const char c = tail[i];
      const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
      if (lower != word[i]) return false;
    }
    return true;
  };
  return ends_with("version") || ends_with("v");
}

template <typename Accept>
void each_whole_match(const text::Regex& re, std::string_view text, Accept accept) {
  for (const text::ByteSpan& m : re.find_all(text)) accept(m);
}


// A number with digits outside ASCII cannot have its key checked: with the
// key's 15 characters it is doubtful, without them it is not taken.
NirVerdict judge_nir_match(std::string_view match) {
  if (!has_non_ascii(match)) return judge_nir(compact_of(match));
  std::size_t characters = 0;
  for (std::size_t pos = 0; pos < match.size();) {
    const char32_t c = text::next_code_point(match, pos);
    if (c != U' ' && c != U'\r' && c != U'\n') ++characters;
  }
  return characters == 15 ? NirVerdict::wrong_key : NirVerdict::none;
}

}  // namespace

bool luhn_valid(std::string_view digits) {
  if (digits.empty()) return false;
  unsigned sum = 0;
  bool twice = false;
  for (std::size_t i = digits.size(); i-- > 0;) {
    const char c = digits[i];
    if (!is_ascii_digit(c)) return false;
    unsigned d = static_cast<unsigned>(c - '0');
    if (twice) {
      d *= 2;
      if (d > 9) d -= 9;
    }
    sum += d;
    twice = !twice;
  }
  return sum % 10 == 0;
}

void iban_pass(std::vector<Finding>& findings, std::string_view text, const DetectionRegexes& r) {
  each_whole_match(r.iban, text, [&](text::ByteSpan m) {
    const std::string_view match = m.in(text);
    const std::string compact = compact_of(match);
    if (!has_non_ascii(match) && iban_check_digits_right(compact)) {
      add_finding(findings, text, m.start, m.end, Category::iban, "IBAN valide (clé de contrôle vérifiée)");
    } else if (length_right_for_country(compact)) {
      add_finding(findings, text, m.start, m.end, Category::iban,
                  "Format IBAN (clé de contrôle incorrecte : à vérifier)");
    }
  });
}

void social_security_pass(std::vector<Finding>& findings, std::string_view text, const DetectionRegexes& r) {
  each_whole_match(r.social_security, text, [&](text::ByteSpan m) {
    switch (judge_nir_match(m.in(text))) {
      case NirVerdict::right:
        add_finding(findings, text, m.start, m.end, Category::nir, "Format de n° de sécurité sociale");
        break;
      case NirVerdict::wrong_key:
        add_finding(findings, text, m.start, m.end, Category::nir,
                    "Format de n° de sécurité sociale (clé incorrecte : à vérifier)");
        break;
      case NirVerdict::none:
        break;
    }
  });
}

void card_pass(std::vector<Finding>& findings, std::string_view text, const DetectionRegexes& r) {
  each_whole_match(r.card_number, text, [&](text::ByteSpan m) {
    const std::string d = number_digits(m.in(text));
    // Fourteen digits are a SIRET, not a card.
    if (d.size() < 13 || d.size() > 19 || d.size() == 14 || !luhn_valid(d)) return;
    add_finding(findings, text, m.start, m.end, Category::carte_bancaire, "N° de carte valide (clé de Luhn)");
  });
}

void siret_pass(std::vector<Finding>& findings, std::string_view text, const DetectionRegexes& r) {
  each_whole_match(r.siret, text, [&](text::ByteSpan m) {
    if (luhn_valid(number_digits(m.in(text)))) {
      add_finding(findings, text, m.start, m.end, Category::siret, "SIRET valide (clé de Luhn)");
    }
  });
}

void siren_pass(std::vector<Finding>& findings, std::string_view text, const DetectionRegexes& r) {
  for (const text::RegexMatch& m : r.siren.captures_all(text)) {
    const auto number = m.group(1);
    if (!number || !luhn_valid(number_digits(number->in(text)))) continue;
    add_finding(findings, text, number->start, number->end, Category::siret,
                "SIREN précédé de « SIREN » ou « RCS »");
  }
}

void portalis_pass(std::vector<Finding>& findings, std::string_view text, const DetectionRegexes& r) {
  for (const text::RegexMatch& m : r.portalis.captures_all(text)) {
    if (const auto number = m.group(1)) {
      add_finding(findings, text, number->start, number->end, Category::identifiant, "Numéro Portalis");
    }
  }
}

void number_plate_pass(std::vector<Finding>& findings, std::string_view text, const DetectionRegexes& r) {
  each_whole_match(r.number_plate, text, [&](text::ByteSpan m) {
    add_finding(findings, text, m.start, m.end, Category::plaque, "Format d'immatriculation (AA-123-AA)");
  });
}

void identifier_label_pass(std::vector<Finding>& findings, std::string_view text, const DetectionRegexes& r) {
  each_whole_match(r.identifier_label, text, [&](text::ByteSpan m) {
    const std::optional<std::size_t> end = read_identifier_value(text, m.end);
    if (!end) return;
    const std::string_view value = text.substr(m.end, *end - m.end);
    // A date after a label is a date, left to the date pass.
    if (const auto date = find_numeric_date(value); date && date->start == 0 && date->end == value.size()) return;
    add_finding(findings, text, m.end, *end, Category::identifiant,
                fmt::format("Numéro annoncé par « {} »", first_word(m.in(text))));
  });
}

void reference_code_pass(std::vector<Finding>& findings, std::string_view text, const DetectionRegexes& r) {
  each_whole_match(r.reference_code, text, [&](text::ByteSpan m) {
    add_finding(findings, text, m.start, m.end, Category::identifiant, "Format de code de référence");
  });
}

void ipv4_pass(std::vector<Finding>& findings, std::string_view text, const DetectionRegexes& r) {
  each_whole_match(r.ipv4, text, [&](text::ByteSpan m) {
    if (follows_version_word(text, m.start)) return;
    add_finding(findings, text, m.start, m.end, Category::identifiant, "Adresse IP");
  });
}

void ipv6_pass(std::vector<Finding>& findings, std::string_view text, const DetectionRegexes& r) {
  each_whole_match(r.ipv6, text, [&](text::ByteSpan m) {
    add_finding(findings, text, m.start, m.end, Category::identifiant, "Adresse IP (IPv6)");
  });
}

void mac_address_pass(std::vector<Finding>& findings, std::string_view text, const DetectionRegexes& r) {
  each_whole_match(r.mac_address, text, [&](text::ByteSpan m) {
    add_finding(findings, text, m.start, m.end, Category::identifiant, "Adresse MAC");
  });
}

}  // namespace vq::detect
