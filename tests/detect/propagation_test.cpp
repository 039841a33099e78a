/*
 * Checks how a finding made for one occurrence of a name, place, company or identifier is spread
 * to the other occurrences in the same text. Most tests build a source with known() or person(),
 * pass it to propagate_findings through spread(), and compare the slices of text that come back.
 * The layers below are also tested alone: propagate_names and NameOccurrences search for one value
 * and give byte spans, while pick_surname and first_names_of cut a person's name into the parts
 * that spread by themselves. Expected values keep the exact bytes of the text, line feeds and
 * accents included, although the search itself ignores such differences.
 */
#include "vq/detect/propagation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vq/text/unicode.h"

namespace vq::detect {
namespace {

// The offsets stay 0, so the source stands for a value and not for a place in the text. The
// default reason matters: one that begins with "Même " would mark the finding as itself spread,
// and it would then give nothing.
Finding known(std::string value, Category category, std::string key, std::string reason = "Règle") {
  return Finding{std::move(value), std::move(reason), std::move(key), 0, 0, true, category};
}

Finding person(std::string value) {
  // The key is built before `value` is moved into the finding; in the other order match_key could
  // read an emptied string. "Jean DUPONT" gives "PERSONNE:jeandupont".
  std::string key = "PERSONNE:" + text::match_key(value);
  return known(std::move(value), Category::personne, std::move(key));
}

// The findings that spreading `sources` adds to an empty list over `text`.
std::vector<Finding> spread(std::string_view text, const std::vector<Finding>& sources) {
  // Starting from an empty list means no earlier finding can block a candidate, so the occurrence
  // the source came from is returned along with the others.
  std::vector<Finding> findings;
  propagate_findings(text, findings, sources);
  return findings;
}

std::vector<std::string> values_of(const std::vector<Finding>& findings) {
  std::vector<std::string> out;
  for (const Finding& f : findings) out.push_back(f.value);
  return out;
}

std::vector<std::string> texts_of(std::string_view text, const std::vector<text::ByteSpan>& ranges) {
  std::vector<std::string> out;
  for (const text::ByteSpan& r : ranges) out.emplace_back(r.in(text));
  return out;
}

TEST(Propagation, PersonSpreadsToSurnameAndFirstName) {
  const std::string text = "Jean DUPONT a vu Dupont, puis DUPONT et Jean ; dupont ; JEAN DUPONT ; Jean Dupont.";
  std::vector<Finding> findings;
  Finding source = person("Jean DUPONT");
  // Real offsets here, the 11 bytes of "Jean DUPONT": with the source already in the list at 0 to
  // 11, its own occurrence must not be added a second time.
  source.start = 0;
  source.end = 11;
  findings.push_back(source);
  propagate_findings(text, findings, std::vector<Finding>{source});

  // The source occurrence is already in the list; lower-case 'dupont' is
  // found by the search but a lone word needs a capital.
  EXPECT_EQ(values_of(findings),
            (std::vector<std::string>{"Jean DUPONT", "Dupont", "DUPONT", "Jean", "JEAN DUPONT", "Jean Dupont"}));
  // Entry 0 is the source with its own reason; those after it are spread findings, which take the
  // source's key even where only the surname or first name was met.
  for (std::size_t i = 1; i < findings.size(); ++i) {
    EXPECT_EQ(findings[i].key, "PERSONNE:jeandupont") << findings[i].value;
    EXPECT_EQ(findings[i].reason, "Même nom que « Jean DUPONT »") << findings[i].value;
    EXPECT_EQ(findings[i].category, Category::personne);
    EXPECT_TRUE(findings[i].checked);
  }
}

TEST(Propagation, SharedFirstNameAndSharedSurname) {
  // "Jean" belongs to both known people, so it points to neither key and is left out, while each
  // surname still has one owner.
  const std::vector<Finding> two_jeans = spread("Jean est venu ; DUPONT et LEROY aussi.",
                                                {person("Jean DUPONT"), person("Jean LEROY")});
  EXPECT_EQ(values_of(two_jeans), (std::vector<std::string>{"DUPONT", "LEROY"}));

  // The first known person claims the shared surname.
  const std::vector<Finding> two_duponts = spread("DUPONT signe.", {person("Marie DUPONT"), person("Paul DUPONT")});
  ASSERT_EQ(two_duponts.size(), 1u);
  EXPECT_EQ(two_duponts[0].key, "PERSONNE:mariedupont");
}

TEST(Propagation, WholeWordsOnly) {
  struct Row {
    const char* why;
    std::string text;
    std::vector<std::string> found;
  };
  // A match may not touch a further letter, hence nothing in "DUPONTEL", but a hyphen is a
  // boundary. In the line feed row the finding's value keeps the break, "DUPO\nNT", because it is
  // cut from the text and not copied from the source.
  const std::vector<Row> rows = {
      {"a longer word is not the name", "M. DUPONTEL arrive", {}},
      {"a hyphen ends a word", "Mme DUPONT-LEROY arrive", {"DUPONT"}},
      {"a line feed between capitals inside the word", "Vu DUPO\nNT hier", {"DUPO\nNT"}},
      {"accents and case are ignored", "Vu DÛPONT hier", {"DÛPONT"}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(values_of(spread(row.text, {known("DUPONT", Category::personne, "PERSONNE:dupont")})), row.found)
        << row.why << "\ntext: " << row.text;
  }
}

TEST(Propagation, PlacesCompaniesAndIdentifiers) {
  // The postal code and CEDEX part are dropped to get the town, and the new finding is keyed by
  // that town alone, "LIEU:paris", not by the source's key. The reason still quotes the whole
  // source value. A three-letter town such as PAU does not spread in this way.
  const std::vector<Finding> place =
      spread("Rendez-vous à PARIS.", {known("75008 PARIS CEDEX 08", Category::lieu, "LIEU:75008pariscedex08")});
  ASSERT_EQ(place.size(), 1u);
  EXPECT_EQ(place[0].key, "LIEU:paris");
  EXPECT_EQ(place[0].reason, "Même lieu que « 75008 PARIS CEDEX 08 »");
  EXPECT_TRUE(spread("à PAU", {known("64000 PAU", Category::lieu, "LIEU:64000pau")}).empty());

  // A company spreads as its whole name and also by its first word. The two checks after this one
  // give the limits: a legal form such as SELARL is no name, and a first word that is not in
  // capitals is not searched alone.
  const Finding dupontel = known("DUPONTEL INDUSTRIE", Category::societe, "SOCIETE:dupontelindustrie");
  EXPECT_EQ(values_of(spread("la DUPONTEL INDUSTRIE, dite DUPONTEL.", {dupontel})),
            (std::vector<std::string>{"DUPONTEL INDUSTRIE", "DUPONTEL"}));
  EXPECT_TRUE(spread("SELARL seule", {known("SELARL LEROY", Category::societe, "SOCIETE:selarlleroy")}).empty());
  EXPECT_TRUE(spread("Dupontel seul", {known("Dupontel Conseil", Category::societe, "SOCIETE:dupontelconseil")})
                  .empty());

  struct Row {
    const char* why;
    std::string value;
    std::string text;
    std::size_t count;
  };
  // Only letters and digits count towards the minimum of five: "AB-12" has four and is dropped,
  // "AB-123456" has eight and spreads. "12345678" is long enough but is a single word that starts
  // with a digit, whereas the blanks in "12 345 678" let it through.
  const std::vector<Row> identifiers = {
      {"one word starting with a digit never spreads", "12345678", "réf 12345678", 0},
      {"a word starting with a capital spreads", "AB-123456", "réf AB-123456", 1},
      {"a value with a blank spreads", "12 345 678", "réf 12 345 678", 1},
      {"fewer than five letters and digits", "AB-12", "réf AB-12", 0},
  };
  for (const Row& row : identifiers) {
    const Finding id = known(row.value, Category::identifiant, "NUMERO:" + text::match_key(row.value));
    EXPECT_EQ(spread(row.text, {id}).size(), row.count) << row.why << "\nvalue: " << row.value;
  }
}

TEST(Propagation, OverlapsSpreadFindingsAndOrder) {
  const std::string text = "Jean DUPONT puis DUPONT";
  std::vector<Finding> findings;
  // The later place is added first, so the call with no sources has something to sort.
  add_finding(findings, text, 17, 23, Category::lieu, "autre règle");
  add_finding(findings, text, 0, 4, Category::lieu, "autre règle");
  propagate_findings(text, findings, {});
  ASSERT_EQ(findings.size(), 2u);
  EXPECT_EQ(findings[0].start, 0u) << "an empty known list only sorts";

  // Findings already in the list win over candidates, whatever their category. 'Jean DUPONT' (0 to
  // 11) meets the place at 0 to 4, but the surname alone (5 to 11) touches neither place.
  propagate_findings(text, findings, std::vector<Finding>{person("Jean DUPONT")});
  // 'Jean DUPONT' overlaps 'Jean' and the second 'DUPONT' is taken: only the
  // first 'DUPONT' is added, sorted in between.
  ASSERT_EQ(values_of(findings), (std::vector<std::string>{"Jean", "DUPONT", "DUPONT"}));
  EXPECT_EQ(findings[1].start, 5u);
  EXPECT_EQ(findings[1].category, Category::personne);
  EXPECT_EQ(findings[2].category, Category::lieu);

  const std::vector<Finding> from_spread =
      spread(text, {known("Jean DUPONT", Category::personne, "PERSONNE:jeandupont", "Même nom que « X »")});
  EXPECT_TRUE(from_spread.empty()) << "a spread finding is never a source again";
}

TEST(Propagation, PropagateNamesReadings) {
  struct Row {
    const char* why;
    std::string text;
    std::string value;
    std::vector<std::string> found;
  };
  // Value and text are both folded before comparison, and the spans given back cover the original
  // bytes. A line feed is read as nothing only between letters of the same case: "DUPO\nNT"
  // becomes one word, "Jean\nDUPONT" does not. The four letters of "dupo" are too few for that
  // joined reading.
  const std::vector<Row> rows = {
      {"white space between words collapses", "Jean\n   DUPONT", "jean dupont", {"Jean\n   DUPONT"}},
      {"a line break between letters of different case stays", "Jean\nDUPONT", "jeandupont", {}},
      {"short needles never join lines", "DU\nPO", "dupo", {}},
      {"a word cut by a line break is read joined", "vu DUPO\nNT ici", "Dupont", {"DUPO\nNT"}},
      {"the right quotation mark reads as an apostrophe", "l’Étang", "L'ETANG", {"l’Étang"}},
      {"trailing white space of the text is left out", "vu DUPONT  ", "Dupont", {"DUPONT"}},
      {"candidates never overlap", "aaa aa", "aa", {"aa"}},
      {"an empty value finds nothing", "abc", "  ", {}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(texts_of(row.text, propagate_names(row.text, row.value)), row.found)
        << row.why << "\ntext: " << row.text << "\nvalue: " << row.value;
  }
}

// One value searched in many texts, one after the other: the reading of
// words cut by a line break still serves the texts that have a line feed.
TEST(Propagation, OneValueOverManyTexts) {
  const NameOccurrences search("Dupont");
  const std::string one_line = "M. Dupont et DUPONT";
  const std::string cut = "vu DUPO\nNT ici";
  EXPECT_EQ(texts_of(one_line, search.in(one_line)), (std::vector<std::string>{"Dupont", "DUPONT"}));
  EXPECT_EQ(texts_of(cut, search.in(cut)), std::vector<std::string>{"DUPO\nNT"});
  EXPECT_TRUE(search.in("").empty());
}

// propagate_findings reads many values through an index of the text's words;
// it must give what the plain left-to-right search gives for each value.
TEST(Propagation, IndexedSearchAgreesWithThePlainSearch) {
  const std::string text =
      "Jean Jean Jean ; JEAN-JEAN ; l'AB-12345 et (AB-12345) ; x AB-12345y ; DUPO\nNT et DUPO\nnt ; "
      "« 12 345 678 » ; ÉLODIE  DURAND\nÉlodie durand ; 2021/4567 ; AA-AA-AA-AA ; AA AA AA AA ; ";
  const std::vector<std::string> values = {
      "jean jean",     "Jean-Jean", "AB-12345", "(AB-12345)", "DUPONT",   "12 345 678", "« 12 345",
      "élodie durand", "2021/4567", "aa-aa-aa", "aa aa aa",  "l'AB-12345"};
  for (const std::string& value : values) {
    // An identifier spreads as its whole value, without the surname or town parts of other
    // categories, so the result can be compared with a plain search for that value.
    const Finding source = known(value, Category::identifiant, "NUMERO:x");
    std::vector<std::string> expected;
    for (const text::ByteSpan& r : propagate_names(text, value)) {
      // A value of one word spreads only where it starts with a capital.
      const bool capital = (text[r.start] >= 'A' && text[r.start] <= 'Z') || r.in(text).starts_with("É");
      // "(AB-12345)", "2021/4567" and "l'AB-12345" have no blank and do not start with a capital,
      // so an empty list is expected for them even where the plain search finds them.
      if (value.find(' ') != std::string::npos || capital) expected.emplace_back(r.in(text));
    }
    EXPECT_EQ(values_of(spread(text, {source})), expected) << "value: " << value;
  }
  // The needle starting with a bracket, and the self-overlapping ones, must
  // find something for the comparison to mean anything.
  EXPECT_EQ(propagate_names(text, "(AB-12345)").size(), 1u);
  // "Jean Jean Jean" holds two overlapping candidates. The left one is taken and the search goes
  // on after it, where a single "Jean" is left.
  EXPECT_EQ(propagate_names(text, "jean jean").size(), 1u);
  EXPECT_EQ(propagate_names(text, "aa aa aa").size(), 1u);
}

TEST(Propagation, SurnameAndFirstNames) {
  struct Row {
    const char* why;
    std::string value;
    std::optional<std::string> surname;
    std::vector<std::string> first_names;
  };
  // The first long word in capitals is the surname, and failing that the last word. "ELODIE
  // MARTIN" therefore gives ELODIE, and no first name, since only words before the surname are
  // considered. A hyphenated first name gives each of its halves.
  const std::vector<Row> rows = {
      {"capitals are the surname", "Jean-Pierre DUPONT", "DUPONT", {"Jean", "Pierre"}},
      {"one long word has no surname", "J. DUPONT", std::nullopt, {}},
      {"all in lower case: the last word", "Marie Claire Durand", "Durand", {"Marie", "Claire"}},
      {"first names after the surname do not count", "DUPONT Jean", "DUPONT", {}},
      {"first names are compared folded", "ELODIE MARTIN", "ELODIE", {}},
      // 'Kylian' was unknown to the sample list; 'Zorblax' is to the national one.
      {"unknown first names are left out", "Zorblax Mathilde DURAND", "DURAND", {"Mathilde"}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(pick_surname(row.value), row.surname) << row.why << "\nvalue: " << row.value;
    EXPECT_EQ(first_names_of(row.value), row.first_names) << row.why << "\nvalue: " << row.value;
  }
}

TEST(Propagation, UppercaseNonNames) {
  EXPECT_EQ(UPPERCASE_NON_NAMES.front(), "CDI");
  EXPECT_EQ(UPPERCASE_NON_NAMES.back(), "SOUS");
  EXPECT_TRUE(is_uppercase_non_name("SNCF"));
  // The comparison keeps case: only the form in capitals is ruled out as a name.
  EXPECT_FALSE(is_uppercase_non_name("Sncf"));
}

}  // namespace
}  // namespace vq::detect
