// Persons written as people write them: a known first name before a surname
// in capitals or in ordinary case ("Claire DURAND", "Mehdi Bouzid", "Joana da
// Silveira"), and a surname in capitals before a first name ("OZTURK Emre"),
// read word by word against the national lists of names.
#include <algorithm>
#include <string>
#include <utility>

#include "letters.h"
#include "name_lists.h"
#include "routine_passes.h"
#include "vq/detect/propagation.h"
#include "written_names.h"

namespace vq::detect::routine {
namespace {

using detail::fold_word;
using detail::is_blank_gap;
using detail::is_capitalised_word;
using detail::is_capitals_particle;
using detail::is_capitals_word;
using detail::is_name_gap;
using detail::is_name_word;
using detail::is_written_first_name;
using detail::next_word;
using text::ByteSpan;

constexpr std::size_t kMaxFirstNames = 3;
constexpr std::size_t kMaxSurnameWords = 3;

// Whether the byte after a word lets it end there: not a digit or '_', which
// would make one word with it for a pattern's \b.
bool ends_word(std::string_view text, std::size_t end) {
  if (end >= text.size()) return true;
  const char c = text[end];
  if (static_cast<unsigned char>(c) >= 0x80) {
    std::size_t p = end;
    const char32_t cp = text::next_code_point(text, p);
    return !(cp >= 0x300 && cp <= 0x36F);
  }
  return !(c >= '0' && c <= '9') && c != '_';
}

bool starts_word(std::string_view text, std::size_t start) {
  if (start == 0) return true;
  const char c = text[start - 1];
  return !(c >= '0' && c <= '9') && c != '_';
}

// The next word when it follows `end` across `gap`, else none.
std::optional<ByteSpan> word_after(std::string_view text, std::size_t end,
                                   bool (*gap)(std::string_view, std::size_t, std::size_t)) {
  const std::optional<ByteSpan> w = next_word(text, end);
  if (!w || !gap(text, end, w->start)) return std::nullopt;
  return w;
}

// The first names of a run that starts with a first name at `first`, words
// apart by `gap`: the end of the last one.
std::size_t first_name_run_end(std::string_view text, ByteSpan first,
                               bool (*gap)(std::string_view, std::size_t, std::size_t), std::size_t max_names,
                               std::size_t* count = nullptr,
                               bool (*first_name)(std::string_view) = is_written_first_name) {
  std::size_t end = first.end;
  std::size_t n = 1;
  while (n < max_names) {
    const std::optional<ByteSpan> w = word_after(text, end, gap);
    if (!w || !first_name(w->in(text))) break;
    end = w->end;
    ++n;
  }
  if (count != nullptr) *count = n;
  return end;
}

// Whether the folded word before a run of capitalised words makes it a
// place, an institution or a thing: a street or institution word, maybe
// elided ("l'hôpital"), an article, a saint.
bool names_a_place_or_thing(std::string_view folded) {
  if (folded.size() > 2 && folded[1] == '\'' && (folded[0] == 'l' || folded[0] == 'd')) folded.remove_prefix(2);
  return detail::is_place_word(folded) || detail::is_article_word(folded) || folded == "saint" ||
         folded == "sainte" || folded == "st" || folded == "ste";
}

bool is_french_capital(char32_t c) {
  return (c >= U'A' && c <= U'Z') || std::u32string_view(U"ÀÂÄÇÉÈÊËÎÏÔÖÙÛÜŸ").find(c) != std::u32string_view::npos;
}

// Whether the character at `pos` is a word character for a pattern's \b:
// a letter, a digit, '_' or a combining mark.
bool word_char_at(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return false;
  std::size_t p = pos;
  const char32_t c = text::next_code_point(text, p);
  return c == U'_' || (c >= U'0' && c <= U'9') || detail::is_letter(c) || (c >= 0x300 && c <= 0x36F) ||
         text::is_alphanumeric(c);
}

// The end of the run of capitals that the sample list's pattern takes at
// `start` (two or more French capitals, maybe a hyphen and two or more
// again, then no word character), or 0.
std::size_t french_capitals_end(std::string_view text, std::size_t start) {
  const auto capitals = [&](std::size_t from) {
    std::size_t pos = from;
    std::size_t n = 0;
    while (pos < text.size()) {
      std::size_t p = pos;
      if (!is_french_capital(text::next_code_point(text, p))) break;
      pos = p;
      ++n;
    }
    return std::pair{pos, n};
  };
  const auto [first_end, first_count] = capitals(start);
  if (first_count < 2) return 0;
  if (first_end < text.size() && text[first_end] == '-') {
    const auto [second_end, second_count] = capitals(first_end + 1);
    if (second_count >= 2 && !word_char_at(text, second_end)) return second_end;
  }
  return word_char_at(text, first_end) ? 0 : first_end;
}

// Whether a word of text[from, to) comes twice: 'Jean Jean' is no name.
bool repeats_a_word(std::string_view text, std::size_t from, std::size_t to) {
  std::vector<std::string_view> seen;
  std::size_t pos = from;
  while (const std::optional<ByteSpan> w = next_word(text, pos)) {
    if (w->end > to) break;
    if (std::find(seen.begin(), seen.end(), w->in(text)) != seen.end()) return true;
    seen.push_back(w->in(text));
    pos = w->end;
  }
  return false;
}

// Whether a blank and a number of one or two digits, standing alone, come
// at `end`.
bool is_before_short_number(std::string_view text, std::size_t end) {
  if (end >= text.size() || text[end] != ' ') return false;
  std::size_t i = end + 1;
  std::size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    ++i;
    ++digits;
  }
  if (digits == 0 || digits > 2) return false;
  // '06 12 34 56 78' after a name is a telephone number, not a place's.
  if (i + 2 < text.size() && text[i] == ' ' && text[i + 1] >= '0' && text[i + 1] <= '9') return false;
  return i >= text.size() || !detail::is_letter_or_digit(static_cast<unsigned char>(text[i]));
}

// Particles that are also whole surnames, of Vietnam mostly ('Anh LE',
// 'DO Tuan').
bool is_lone_particle_surname(std::string_view word) { return word == "LE" || word == "DO"; }

}  // namespace

void first_name_capitals_pass(std::vector<Finding>& findings, std::string_view text,
                              const detail::CapitalWords& words, detail::FoundSpans* found) {
  const auto first_name = found ? is_written_first_name : detail::is_sample_first_name;
  const auto flag = found ? detail::CapitalWords::kFirstName : detail::CapitalWords::kSampleFirstName;
  std::size_t pos = 0;
  for (const detail::CapitalWords::Word& entry : words.words()) {
    const std::optional<ByteSpan> w = entry.span;
    if (w->start < pos) continue;
    if (!entry.has(flag) || !starts_word(text, w->start)) continue;
    const std::size_t names_end = first_name_run_end(text, *w, is_name_gap, SIZE_MAX, nullptr, first_name);
    const std::optional<ByteSpan> caps = word_after(text, names_end, is_name_gap);
    if (!caps) continue;
    std::size_t end = 0;
    if (!found) {
      // The sample list's reading stays that of its pattern: a word of two
      // or more capitals of French, maybe doubled by a hyphen.
      end = french_capitals_end(text, caps->start);
      if (end == 0 || is_uppercase_non_name(text.substr(caps->start, end - caps->start))) continue;
    } else {
      const std::string_view word = caps->in(text);
      if (!is_capitals_word(word) || !ends_word(text, caps->end) || repeats_a_word(text, w->start, caps->end)) {
        continue;
      }
      end = caps->end;
      // A particle in capitals opens the surname when a surname follows it
      // ("Yves LE GALL"); alone, only the surnames it also is ("Anh LE").
      if (is_capitals_particle(word)) {
        const std::optional<ByteSpan> next = word_after(text, caps->end, is_blank_gap);
        const std::optional<ByteSpan> third = next ? word_after(text, next->end, is_blank_gap) : std::nullopt;
        if (next && is_capitals_word(next->in(text)) && !is_capitals_particle(next->in(text)) &&
            !is_uppercase_non_name(next->in(text)) && ends_word(text, next->end)) {
          // More capitals after them: a sentence in capitals, not a surname.
          if (third && is_capitals_word(third->in(text))) continue;
          end = next->end;
        } else if (!is_lone_particle_surname(word) || (next && is_capitals_word(next->in(text)))) {
          continue;
        }
      } else if (is_uppercase_non_name(word)) {
        continue;
      }
      if (found->overlaps(w->start, end)) continue;
      // A brand named like a person before a heading ('Christian Dior' and
      // 'FORMATION' on the next line).
      if (detail::is_brand_name(text::fold_text(text::single_spaced(text.substr(w->start, names_end - w->start))))) {
        pos = names_end;
        continue;
      }
      found->add(w->start, end);
    }
    add_finding(findings, text, w->start, end, Category::personne, "Prénom suivi d'un nom en majuscules");
    pos = end;
  }
}

void surname_first_pass(std::vector<Finding>& findings, std::string_view text, const detail::CapitalWords& words,
                        detail::FoundSpans& found) {
  std::size_t pos = 0;
  for (const detail::CapitalWords::Word& entry : words.words()) {
    const std::optional<ByteSpan> w = entry.span;
    if (w->start < pos) continue;
    // The word before, unless it ends a name just found.
    const ByteSpan* before = entry.before && entry.before->start >= pos ? &*entry.before : nullptr;
    const std::string_view word = w->in(text);
    if (!entry.has(detail::CapitalWords::kCapitals) || !starts_word(text, w->start)) continue;
    // A word in capitals after another on its line is a heading going on.
    if (before && is_blank_gap(text, before->end, w->start) && is_capitals_word(before->in(text))) continue;
    ByteSpan surname = *w;
    if (is_capitals_particle(word)) {
      const std::optional<ByteSpan> next = word_after(text, w->end, is_blank_gap);
      if (next && is_capitals_word(next->in(text)) && !is_capitals_particle(next->in(text))) {
        surname = *next;
      } else if (!is_lone_particle_surname(word)) {
        continue;
      }
    } else if (!is_name_word(surname.in(text))) {
      continue;
    }
    const std::optional<ByteSpan> first = word_after(text, surname.end, is_blank_gap);
    if (!first || !is_written_first_name(first->in(text))) continue;
    const std::size_t end = first_name_run_end(text, *first, is_blank_gap, kMaxFirstNames);
    if (!ends_word(text, end)) continue;
    // 'RAPPORT Pierre Martin': a first name and a surname after a word in
    // capitals are the person, the word before them a heading.
    if (const std::optional<ByteSpan> after = word_after(text, end, is_blank_gap);
        after && is_capitalised_word(after->in(text)) && is_name_word(after->in(text))) {
      continue;
    }
    if (found.overlaps(w->start, end)) continue;
    const bool known = detail::is_folded_surname(fold_word(surname.in(text)));
    add_finding(findings, text, w->start, end, Category::personne,
                known ? detail::kSurnameFirstNameReason : detail::kSurnameFirstNameDoubtReason);
    found.add(w->start, end);
    pos = end;
  }
}

void first_name_surname_pass(std::vector<Finding>& findings, std::string_view text,
                              const detail::CapitalWords& words, detail::FoundSpans& found) {
  std::size_t pos = 0;
  for (const detail::CapitalWords::Word& entry : words.words()) {
    const std::optional<ByteSpan> w = entry.span;
    if (w->start < pos) continue;
    const ByteSpan* before = entry.before && entry.before->start >= pos ? &*entry.before : nullptr;
    if (!entry.has(detail::CapitalWords::kFirstName) || !starts_word(text, w->start)) continue;

    // After a street or an institution word, or an article, the run names a
    // place or a thing: it is passed over whole ('rue Pierre et Marie Curie').
    if (before && names_a_place_or_thing(fold_word(before->in(text)))) {
      pos = w->end;
      while (const std::optional<ByteSpan> next = word_after(text, pos, is_blank_gap)) {
        const std::string_view word = next->in(text);
        if (!is_capitalised_word(word) && word != "et" && !detail::is_name_particle_word(word)) break;
        pos = next->end;
      }
        continue;
    }

    std::size_t names = 0;
    const std::size_t names_end = first_name_run_end(text, *w, is_blank_gap, kMaxFirstNames, &names);
    // The surname: one to three capitalised words, each maybe after a
    // particle ("Joana da Silveira").
    std::size_t end = names_end;
    std::string surname;
    std::size_t surname_words = 0;
    while (surname_words < kMaxSurnameWords) {
      const std::optional<ByteSpan> next = word_after(text, end, is_blank_gap);
      if (!next) break;
      std::string_view word = next->in(text);
      std::string particle;
      ByteSpan name = *next;
      if (detail::is_name_particle_word(word)) {
        const std::optional<ByteSpan> after = word_after(text, next->end, is_blank_gap);
        if (!after) break;
        particle = std::string(word) + " ";
        name = *after;
        word = after->in(text);
      }
      if (!is_capitalised_word(word) || !is_name_word(word)) break;
      // A word before a short number is a place's ('Claude Bernard Lyon 1',
      // 'Paris 8'), not a surname's.
      if (is_before_short_number(text, name.end)) break;
      end = name.end;
      surname = particle + fold_word(word);
      ++surname_words;
    }
    if (surname_words == 0) {
      // 'Paul Martin': the last of two first names is the surname.
      if (names < 2) continue;
      const std::optional<ByteSpan> last = [&] {
        std::optional<ByteSpan> l;
        std::size_t p = w->start;
        while (const std::optional<ByteSpan> x = next_word(text, p)) {
          if (x->start >= names_end) break;
          l = x;
          p = x->end;
        }
        return l;
      }();
      if (!last || !is_name_word(last->in(text))) continue;
      surname = fold_word(last->in(text));
    }
    if (!ends_word(text, end) || repeats_a_word(text, w->start, end)) continue;

    const std::string value = text::single_spaced(text.substr(w->start, end - w->start));
    if (detail::is_brand_name(text::fold_text(value))) {
      pos = end;
      continue;
    }
    if (found.overlaps(w->start, end)) continue;
    // The surname alone, or with its particle ('da silveira').
    const std::size_t blank = surname.rfind(' ');
    const bool word_first_name = names == 1 && detail::is_word_first_name(fold_word(w->in(text)));
    const bool known = !word_first_name && (detail::is_folded_surname(surname) ||
                                            (blank != std::string::npos &&
                                             detail::is_folded_surname(surname.substr(blank + 1))));
    add_finding(findings, text, w->start, end, Category::personne,
                known ? detail::kFirstNameSurnameReason : detail::kFirstNameSurnameDoubtReason);
    found.add(w->start, end);
    pos = end;
  }
}

}  // namespace vq::detect::routine
