/*
 * Runs the detection regexes on short subjects and compares the text a rule would take with the
 * text expected. The regexes come from accessors that hand out one shared, compiled set, and each
 * table row picks its pattern from that set through a small function. Separate tests cover the
 * first use from several threads, the sizes of the assembled patterns, the text before a date and
 * the engine's step limit. The limit is observed through a running counter, read before and after
 * each search.
 */
#include "vq/detect/patterns.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vq::detect {
namespace {

using text::Regex;
using Pick = std::function<const Regex&(const DetectionRegexes&)>;

// The text a rule takes from the first match: the whole match (group 0) or
// one group; nullopt when nothing matches.
std::optional<std::string> first_take(const Regex& re, std::string_view subject, std::size_t group) {
  // Only the first match counts. The search may start at any byte, so a row that expects nothing
  // also demands that no later start matches.
  const auto m = re.find(subject);
  if (!m) return std::nullopt;
  // A group can stay unset although the whole pattern matched. Both failures give nullopt, so a
  // row does not tell them apart.
  const auto g = m->group(group);
  if (!g) return std::nullopt;
  return std::string(g->in(subject));
}

struct Case {
  const char* why;
  const char* pattern_name;
  Pick pick;
  // The group number is part of what a row checks: a capturing parenthesis added earlier in a
  // pattern shifts it.
  std::size_t group;
  std::string subject;
  std::optional<std::string> expected;
};

// Expands to two initialisers, the member's name as text and a function returning that member. It
// therefore fills pattern_name and pick together, and those two fields must stay next to each
// other in this order.
#define PICK(member) #member, [](const DetectionRegexes& r) -> const Regex& { return r.member; }

void run_cases(const std::vector<Case>& cases) {
  const DetectionRegexes& r = DETECTION_REGEXES();
  for (const Case& c : cases) {
    // A failed row is reported and the loop goes on, so one run shows every wrong row of the
    // table.
    EXPECT_EQ(first_take(c.pick(r), c.subject, c.group), c.expected)
        << c.why << "\npattern: " << c.pattern_name << "\nsubject: " << c.subject;
  }
}

// Only the first call in a process can build the regexes, so the threads compete for it only when
// no earlier test has called these accessors.
TEST(DetectionPatterns, BuiltOnceUnderConcurrentFirstUse) {
  // Sized before the threads start: each thread writes its own slot, so the vectors need no lock
  // and never move.
  std::vector<const DetectionRegexes*> seen(8);
  std::vector<const Regex*> courts(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < 8; ++i) {
    // The index is captured by value because the loop goes on changing it; the vectors, captured
    // by reference, outlive the threads thanks to the joins below.
    threads.emplace_back([&, i] {
      seen[i] = &DETECTION_REGEXES();
      courts[i] = &COURT_TOWN_REGEX();
      // Use it at once, as a worker thread would.
      EXPECT_TRUE(seen[i]->email.is_match("a.b@exemple.fr"));
    });
  }
  // The slots may be read only after the joins, and a std::thread destroyed while still joinable
  // would end the program.
  for (auto& t : threads) t.join();
  for (std::size_t i = 1; i < 8; ++i) {
    // Equal addresses mean that all threads received the same object.
    EXPECT_EQ(seen[i], seen[0]);
    EXPECT_EQ(courts[i], courts[0]);
  }
}

// Sizes are in bytes, so an accented letter counts for two. A deliberate change to a list or a
// pattern must be followed by new numbers here.
TEST(DetectionPatterns, AssembledPatternsHaveTheirLengths) {
  std::string choice;
  // The bar goes before each name except the first, so the choice has no empty alternative. Each
  // further name adds its bytes plus one: "Zoé" adds 4 + 1.
  for (const std::string_view name : FIRST_NAMES) choice += std::string(choice.empty() ? "" : "|") += name;
  EXPECT_EQ(choice.size(), 1859u);

  const DetectionRegexes& r = DETECTION_REGEXES();
  EXPECT_EQ(r.first_name_name.pattern().size(), 7607u);
  // 704 bytes, and 3 more for each full-word civility also taken in lower case.
  EXPECT_EQ(r.civility.pattern().size(), 704u + 6u * 3u);
  EXPECT_EQ(r.plural_civility.pattern().size(), 1302u);
  EXPECT_EQ(COURT_TOWN_REGEX().pattern().size(), 590u);
  // 1,041 bytes of label list plus the 19-byte boundary after the labels.
  EXPECT_EQ(r.identifier_label.pattern().size(), 1041u + 19u);
  // The list is folded, without capitals or accents; its first and last entries are pinned along
  // with the last first name.
  EXPECT_EQ(FOLDED_NON_NAMES.front(), "avocat");
  EXPECT_EQ(FOLDED_NON_NAMES.back(), "ou");
  EXPECT_EQ(FIRST_NAMES.back(), "Zoé");
}

TEST(DetectionPatterns, DatesPhonesPlatesAndNumbers) {
  // In "32/01/2000" the tail "2/01/2000" would be a valid date by itself; the row holds only if a
  // date cannot start in the middle of a number. The labelled numbers take group 1, which leaves
  // out the label: "RCS Lyon 123 456 789" gives the nine digits with their blanks.
  run_cases({
      {"day and month without leading zero", PICK(numeric_date), 0, "le 5/3/1999.", "5/3/1999"},
      {"dots as separators", PICK(numeric_date), 0, "05.03.2024", "05.03.2024"},
      {"hyphens, last day of the year", PICK(numeric_date), 0, "31-12-2099", "31-12-2099"},
      {"two-digit year is not a date", PICK(numeric_date), 0, "5/3/99", std::nullopt},
      {"day 32 does not exist", PICK(numeric_date), 0, "32/01/2000", std::nullopt},
      {"month 13 does not exist", PICK(numeric_date), 0, "01/13/2000", std::nullopt},
      {"written date with 1er", PICK(written_date), 0, "le 1er mars 2020", "1er mars 2020"},
      {"written date in capitals", PICK(written_date), 0, "12 AOÛT 1999", "12 AOÛT 1999"},
      {"a month and year alone is no written date", PICK(written_date), 0, "mars 2020", std::nullopt},
      {"phone in pairs", PICK(telephone), 0, "tél. 06 12 34 56 78", "06 12 34 56 78"},
      {"phone with dots", PICK(telephone), 0, "06.12.34.56.78", "06.12.34.56.78"},
      {"international form", PICK(telephone), 0, "+33 6 12 34 56 78", "+33 6 12 34 56 78"},
      {"international form with (0)", PICK(telephone), 0, "+33 (0)6 12 34 56 78", "+33 (0)6 12 34 56 78"},
      {"0033 prefix", PICK(telephone), 0, "0033612345678", "0033612345678"},
      {"broken across two lines after a pair", PICK(telephone), 0, "06 12 34\n56 78", "06 12 34\n56 78"},
      {"another 00 prefix is not French", PICK(telephone), 0, "0044612345678", std::nullopt},
      {"00 then eight digits", PICK(telephone), 0, "0012345678", std::nullopt},
      {"plate with hyphens", PICK(number_plate), 0, "AB-123-CD", "AB-123-CD"},
      {"plate with blanks", PICK(number_plate), 0, "AB 123 CD", "AB 123 CD"},
      {"I and O are not used on plates", PICK(number_plate), 0, "IO-123-AB", std::nullopt},
      {"plates are in capitals", PICK(number_plate), 0, "ab-123-cd", std::nullopt},
      {"IBAN in groups", PICK(iban), 0, "FR76 3000 6000 0112 3456 7890 189", "FR76 3000 6000 0112 3456 7890 189"},
      {"a lower-case IBAN is not a candidate", PICK(iban), 0, "fr7630006000011234567890189", std::nullopt},
      {"Corsican department 2A", PICK(social_security), 0, "1 85 05 2A 123 456 78", "1 85 05 2A 123 456 78"},
      {"department 2B and month 25", PICK(social_security), 0, "2 85 25 2B 123 456", "2 85 25 2B 123 456"},
      {"month 13 is refused", PICK(social_security), 0, "1 85 13 75 123 456", std::nullopt},
      {"e-mail", PICK(email), 0, "écrire à jean.dupont@exemple.fr.", "jean.dupont@exemple.fr"},
      {"SIREN after its label", PICK(siren), 1, "RCS Lyon 123 456 789", "123 456 789"},
      {"Portalis in lower case", PICK(portalis), 1, "Portalis : ab12-c-d34-5678", "ab12-c-d34-5678"},
  });
}

TEST(DetectionPatterns, NamesAddressesAndCourts) {
  // Group 0 gives the name with its first names, while group 1 of the same pattern gives only the
  // word in capitals. For a legal form the name is in group 2: "la SARL DUPONT BATIMENT" gives
  // "DUPONT BATIMENT".
  run_cases({
      {"first name written exactly", PICK(first_name_name), 0, "Claire DURAND", "Claire DURAND"},
      {"a lower-case first name is not in the list", PICK(first_name_name), 0, "claire DURAND", std::nullopt},
      {"a first name in capitals is not in the list", PICK(first_name_name), 0, "CLAIRE DURAND", std::nullopt},
      {"hyphenated first names", PICK(first_name_name), 0, "Jean-Claude DURAND", "Jean-Claude DURAND"},
      {"group 1 is the capitals word", PICK(first_name_name), 1, "Marie Anne MARTIN", "MARTIN"},
      {"civility then a name run", PICK(civility), 1, "Madame Claire de Villiers", "Claire de Villiers"},
      {"initial and capitals", PICK(initial_name), 1, "signé J. DURAND", "DURAND"},
      // With PCRE2's own \b the marks would end the word and 'HE' would be taken.
      {"a decomposed accented name is one word", PICK(initial_name), 1, "J. HE\xCC\x81LE\xCC\x80NE", std::nullopt},
      {"address tail right at the start", PICK(address_tail), 1, ", PARIS CEDEX\n", "PARIS CEDEX"},
      {"address tail nowhere else", PICK(address_tail), 1, "x, PARIS", std::nullopt},
      {"legal form before its name", PICK(legal_form), 2, "la SARL DUPONT BATIMENT", "DUPONT BATIMENT"},
      {"town on the next line", PICK(next_line_town), 1, "75001\nPARIS", "PARIS"},
  });
  const Regex& court = COURT_TOWN_REGEX();
  // The court's own words match in small letters or capitals, but the town must begin with a
  // capital: "Lyon" is taken, "lyon" is not. Small words such as "en" may stand inside the town.
  EXPECT_EQ(first_take(court, "tribunal judiciaire de Lyon", 1), "Lyon");
  EXPECT_EQ(first_take(court, "TRIBUNAL JUDICIAIRE DE Lyon", 1), "Lyon");
  EXPECT_EQ(first_take(court, "Cour d’appel de Aix en Provence", 1), "Aix en Provence");
  EXPECT_EQ(first_take(court, "tribunal judiciaire de lyon", 1), std::nullopt);
}

TEST(DetectionPatterns, BirthDateContextSeesOnlyTheTextBeforeTheDate) {
  // The subject is the text that ends where a date begins, so the label must be the last thing in
  // it. In "née le 3 mars, venue le " the birth label belongs to an earlier date, and the answer
  // is false.
  const Regex& context = DETECTION_REGEXES().birth_date_context;
  const std::vector<std::pair<std::string, bool>> cases = {
      {"Date de naissance : ", true},
      {"Date de naissance :", true},
      {"née le ", true},
      {"NÉ LE ", true},
      {"né(e) le ", true},
      // $ is the very end: a line feed between the label and the date breaks it.
      {"Date de naissance :\n", false},
      {"année ", false},
      {"née le 3 mars, venue le ", false},
  };
  for (const auto& [before, expected] : cases) {
    EXPECT_EQ(context.is_match(before), expected) << "text before the date: " << before;
  }
}

// Each of these inputs went wrong with the patterns as first written; the
// rows marked "still" must keep matching as before.
TEST(DetectionPatterns, CorrectedPatterns) {
  // An identifier label is matched with the blanks or line break after it, so the value starts
  // where the match ends: "RG : " takes 5 bytes and "21/01234" starts at offset 5. A town grows
  // past a small word only when another town word follows: in "75001 Paris le 3 mai" the "3" is
  // none, so the match stops after "Paris".
  run_cases({
      {"'vin' inside 'vingt' is not a label", PICK(identifier_label), 0, "vingt 3 jours", std::nullopt},
      {"'ine' inside 'Vincent' is not a label", PICK(identifier_label), 0, "Vincent 75 ans", std::nullopt},
      {"'rg' inside 'RGPD' is not a label", PICK(identifier_label), 0, "RGPD 2016", std::nullopt},
      {"still: label with n°", PICK(identifier_label), 0, "Facture n° 2024-118", "n° "},
      {"still: n° glued to the number", PICK(identifier_label), 0, "N°123", "N°"},
      {"still: réf. ending on its dot", PICK(identifier_label), 0, "réf.AB12", "réf."},
      {"still: label and colon", PICK(identifier_label), 0, "RG : 21/01234", "RG : "},
      {"still: label with its words", PICK(identifier_label), 0, "numéro de dossier : 12", "numéro de dossier : "},
      {"still: long form of a label", PICK(identifier_label), 0, "TVA intracommunautaire : FR12", "TVA intracommunautaire : "},
      {"still: value on the next line", PICK(identifier_label), 0, "Matricule\n  4521", "Matricule\n  "},

      {"a town of two words is read whole", PICK(postal_code_town), 0, "76600 Le Havre", "76600 Le Havre"},
      {"a particle between town words", PICK(postal_code_town), 0, "62200 Boulogne sur Mer", "62200 Boulogne sur Mer"},
      {"d' before a town word", PICK(postal_code_town), 0, "59650 Villeneuve d'Ascq", "59650 Villeneuve d'Ascq"},
      {"a particle not followed by a town word is left out", PICK(postal_code_town), 0, "75001 Paris le 3 mai", "75001 Paris"},
      {"still: cedex and its number", PICK(postal_code_town), 0, "75008 Paris Cedex 08", "75008 Paris Cedex 08"},
      {"still: hyphenated town", PICK(postal_code_town), 0, "13100 Aix-en-Provence", "13100 Aix-en-Provence"},
      {"still: town in capitals, F- prefix", PICK(postal_code_town), 0, "F-67000 STRASBOURG", "F-67000 STRASBOURG"},
      {"still: a comma ends the town", PICK(postal_code_town), 0, "69001 Lyon, France", "69001 Lyon"},
      {"a town opening the next line", PICK(postal_code_town), 0, "93200\nSaint-Denis,", "93200\nSaint-Denis"},
      {"a town opening the next line on an elided article", PICK(postal_code_town), 0, "95290\nL'Isle-Adam",
       "95290\nL'Isle-Adam"},
      {"a town in capitals on the next line is left to its own rule", PICK(postal_code_town), 0, "75001\nPARIS",
       std::nullopt},
      {"five digits after a slash do not start a postal code", PICK(postal_code_town), 0, "RG 18/49499 Paris",
       std::nullopt},
      {"nor the last group of a number in groups", PICK(next_line_town), 1, "395 823 974 95948\nEXPOSÉ",
       std::nullopt},
      {"still: the next-line town after a lone postal code", PICK(next_line_town), 1, "Lyon, 69001\nLYON", "LYON"},

      {"capital 'Née' starts a birth name", PICK(birth_name), 1, "Née MARTIN le 3 mai", "MARTIN"},
      {"still: lower-case née", PICK(birth_name), 1, "Mme Claire Durand, née Martin", "Martin"},
      {"still: épouse", PICK(birth_name), 1, "épouse DURAND", "DURAND"},
      {"capital 'Né' starts a birthplace", PICK(birthplace), 1, "Né le 12/03/1985 à Lyon", "Lyon"},
      {"capital 'Née' without a date", PICK(birthplace), 1, "Née à Aix en Provence", "Aix en Provence"},
      {"still: né à with a department", PICK(birthplace), 1, "né à Saint-Étienne (42)", "Saint-Étienne (42)"},
      {"still: née le ... à", PICK(birthplace), 1, "née le 3 mars 1990 à Boulogne sur Mer", "Boulogne sur Mer"},
  });
}

// The pieces passed here end with their own blank, so a name can be appended directly; zero times
// gives an empty string.
std::string repeated(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Every start inside a long run of first names re-reads the rest of the run;
// 'Jean ' 4,000 times cost seconds before the engine's step limit was tied to
// one attempt. The limit must stop such runs and leave real names alone.
TEST(DetectionPatterns, LongFirstNameRunStopsAtTheLimitAndRealNamesStillMatch) {
  const Regex& re = DETECTION_REGEXES().first_name_name;
  struct Row {
    const char* why;
    std::string subject;
    // A search stopped by the limit and one that simply finds nothing both give nullopt; only the
    // counter tells them apart.
    bool limit_hit;
    std::optional<std::string> expected;
  };
  // With 4,000 names, reading the rest of the run from each start would mean about 4,000 × 4,001 /
  // 2, or 8 million names. Twenty first names before a surname must still stay under the limit.
  const std::vector<Row> rows = {
      {"4,000 first names and no name in capitals", repeated("Jean ", 4000) + "x", true, std::nullopt},
      {"4,000 hyphenated first names", repeated("Jean-Marie ", 4000) + "x", true, std::nullopt},
      {"an ordinary run of first names", "Jean Pierre Marie DURAND", false, "Jean Pierre Marie DURAND"},
      {"twenty first names still reach the name", repeated("Jean ", 20) + "DURAND", false,
       repeated("Jean ", 20) + "DURAND"},
      {"a short run without a name ends quietly", repeated("Jean ", 20) + "x", false, std::nullopt},
  };
  for (const Row& row : rows) {
    // The counter runs on from one search to the next, so only its change across this row's search
    // has a meaning. It must be read before first_take is called.
    const std::uint64_t before = text::regex_limit_hits();
    // The subject is cut to 60 bytes in the message because the long rows hold 20,001 and 44,001
    // bytes.
    EXPECT_EQ(first_take(re, row.subject, 0), row.expected) << row.why << "\nsubject: " << row.subject.substr(0, 60);
    EXPECT_EQ(text::regex_limit_hits() > before, row.limit_hit) << row.why;
  }
}

TEST(DetectionPatterns, PerCallPatternsCompile) {
  const auto separator = Regex::compile(kNameListSeparatorPattern);
  const auto firm_word = Regex::compile(kFirmWordPattern);
  // Both must have compiled before they are dereferenced below; a failure ends the test here.
  ASSERT_TRUE(separator && firm_word);
  const std::string names = "DURAND, MARTIN et\nPETIT";
  // Three names have two separators between them: the comma, and "et" even when a line break
  // follows it.
  EXPECT_EQ(separator->find_all(names).size(), 2u);
  const std::string firm = "DURAND & MARTIN-PETIT";
  std::vector<std::string> words;
  // The matches are positions in firm, which must stay unchanged until they are turned into text.
  // The ampersand and the hyphen both end a word, so "MARTIN-PETIT" gives two.
  for (const auto& s : firm_word->find_all(firm)) words.emplace_back(s.in(firm));
  EXPECT_EQ(words, (std::vector<std::string>{"DURAND", "MARTIN", "PETIT"}));
}

}  // namespace
}  // namespace vq::detect
