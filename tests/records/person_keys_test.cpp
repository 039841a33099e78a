/*
 * Checks group_page_items, which rewrites keys in place so that the forms of one person's name
 * share the key of the most complete form. The tests make detections whose keys come from their
 * own text alone, group the list once, then compare the keys or the whole detections. The size of
 * a group and the order in which groups appear both decide where a surname alone goes, so the
 * order of the texts is part of each case.
 */
#include "vq/records/person_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vq/text/unicode.h"

namespace vq::records {
namespace {

using detect::Category;

// Gives the key a person has before any grouping. The parameter does not hide the namespace in
// text::match_key, because a name before :: is not looked up among variables.
Detection person(std::string text) {
  Detection d;
  d.id = "b0-" + text;
  d.key = "PERSONNE:" + text::match_key(text);
  // Moved only after the id and the key have been built from it.
  d.text = std::move(text);
  d.category = Category::personne;
  d.reason = "Nom précédé d'une civilité";
  return d;
}

std::vector<Detection> persons(const std::vector<std::string>& texts) {
  std::vector<Detection> out;
  for (const std::string& t : texts) out.push_back(person(t));
  return out;
}

// One line per detection with its text and key, for the failure messages.
std::string describe(const std::vector<Detection>& detections) {
  std::string out;
  for (const Detection& d : detections) out += "« " + d.text + " » " + d.key + "\n";
  return out;
}

TEST(GroupPageItems, NameFormsShareTheKeyOfTheMostCompleteForm) {
  struct Row {
    const char* why;
    std::vector<std::string> texts;
    std::vector<std::string> keys;  // after grouping, one per text
  };
  // In the row on the largest group, "Jean DURAND" and "Jean Marc DURAND" make a group of two
  // against one for "Pierre DURAND". "DURAND" joins the pair although "Jean Marc DURAND" comes
  // after it, so a surname alone can only be settled once the whole list has been seen.
  const std::vector<Row> rows = {
      {"a shorter form whose given names begin the longer one's joins it",
       {"Jean DURAND", "Jean Pierre DURAND"},
       {"PERSONNE:jeanpierredurand", "PERSONNE:jeanpierredurand"}},
      {"given names that disagree make their own group",
       {"Jean Pierre DURAND", "Pierre DURAND"},
       {"PERSONNE:jeanpierredurand", "PERSONNE:pierredurand"}},
      {"a surname alone takes the group with the most members",
       {"Pierre DURAND", "Jean DURAND", "DURAND", "Jean Marc DURAND"},
       {"PERSONNE:pierredurand", "PERSONNE:jeanmarcdurand", "PERSONNE:jeanmarcdurand", "PERSONNE:jeanmarcdurand"}},
      {"equal counts: the group made later",
       {"Jean DURAND", "Pierre DURAND", "DURAND"},
       {"PERSONNE:jeandurand", "PERSONNE:pierredurand", "PERSONNE:pierredurand"}},
      {"a civility and one long word give no surname: looked up by the last word",
       {"Jean DURAND", "M. DURAND"},
       {"PERSONNE:jeandurand", "PERSONNE:jeandurand"}},
      {"a hyphenated first name is one given name",
       {"Jean DURAND", "Jean-Pierre DURAND"},
       {"PERSONNE:jeandurand", "PERSONNE:jeanpierredurand"}},
      {"surname picked as the last word when every word has lower case",
       {"Jean Durand", "Jean Pierre Durand"},
       {"PERSONNE:jeanpierredurand", "PERSONNE:jeanpierredurand"}},
      {"all capitals: the first word is the surname, so the forms do not meet",
       {"Jean Pierre Durand", "JEAN DURAND"},
       {"PERSONNE:jeanpierredurand", "PERSONNE:jeandurand"}},
      {"a surname alone with no group of its surname keeps its key",
       {"Jean DURAND", "MOREAU"},
       {"PERSONNE:jeandurand", "PERSONNE:moreau"}},
  };
  for (const Row& r : rows) {
    std::vector<Detection> detections = persons(r.texts);
    group_page_items(detections);
    std::vector<std::string> keys;
    for (const Detection& d : detections) keys.push_back(d.key);
    EXPECT_EQ(keys, r.keys) << r.why << "\nafter:\n" << describe(detections);
  }
}

TEST(GroupPageItems, OnlyPersonKeysChange) {
  std::vector<Detection> detections = persons({"Jean Pierre DURAND", "Jean DURAND"});
  // Both added findings have the text of a person who would be regrouped; their categories must
  // keep them out.
  Detection manual = person("DURAND");
  manual.category = Category::manuel;
  manual.key = "TEXTE:durand";
  Detection company = person("Jean DURAND");
  company.category = Category::societe;
  company.key = "SOCIETE:jeandurand";
  detections.push_back(manual);
  detections.push_back(company);

  // Copied before the grouping, with one key changed, so the comparison also covers every other
  // member and the order.
  std::vector<Detection> expected = detections;
  expected[1].key = "PERSONNE:jeanpierredurand";
  group_page_items(detections);
  EXPECT_EQ(detections, expected) << "only the key of the person detection changes\n" << describe(detections);
}

// Findings of other categories between the persons: each new key lands on
// its own person.
TEST(GroupPageItems, KeysLandOnTheirPersonsAmongOtherFindings) {
  Detection place = person("Paris");
  place.category = Category::lieu;
  place.key = "LIEU:paris";
  // The persons stand at places 1 and 3, so keys written back by rank among the persons would land
  // on the wrong findings.
  std::vector<Detection> detections{place, person("Jean DURAND"), place, person("Jean Pierre DURAND"), place};
  std::vector<Detection> expected = detections;
  expected[1].key = "PERSONNE:jeanpierredurand";
  group_page_items(detections);
  EXPECT_EQ(detections, expected) << describe(detections);
}

// Covers a list whose only finding is not a person, and an empty list.
TEST(GroupPageItems, DocumentWithoutPersonsIsLeftAsItIs) {
  std::vector<Detection> detections = persons({"DURAND"});
  detections[0].category = Category::lieu;
  const std::vector<Detection> before = detections;
  group_page_items(detections);
  EXPECT_EQ(detections, before);

  std::vector<Detection> none;
  group_page_items(none);
  EXPECT_TRUE(none.empty());
}

// A propagated form carries its source's key: it follows the source's group.
TEST(GroupPageItems, MappedKeyIsFollowedWhateverTheText) {
  std::vector<Detection> detections = persons({"Jean DURAND", "Jean Pierre DURAND"});
  Detection spread = person("DURAND");
  // This is the key "Jean DURAND" has before grouping. That key is replaced by the one of "Jean
  // Pierre DURAND", and the copy must change with it.
  spread.key = "PERSONNE:jeandurand";
  spread.reason = "Même nom que « Jean DURAND »";
  detections.push_back(spread);
  group_page_items(detections);
  EXPECT_EQ(detections[2].key, "PERSONNE:jeanpierredurand") << describe(detections);
}

// A list long enough to be keyed on several threads: every person, among
// other findings, still gets the key of its own group.
TEST(GroupPageItems, LongListKeepsEachPersonsGroup) {
  // Four findings for each group make 160000 in all.
  constexpr std::size_t kGroups = 40000;
  Detection place = person("Paris");
  place.category = Category::lieu;
  place.key = "LIEU:paris";
  std::vector<Detection> detections;
  std::vector<std::string> expected;
  for (std::size_t g = 0; g < kGroups; ++g) {
    std::string surname = "D";
    // Writes the group number as four letters in base 26, lowest first: 0 gives "DAAAA" and 27
    // gives "DBBAA". Four letters allow 456976 surnames, so no two groups share one.
    for (std::size_t n = g, i = 0; i < 4; ++i, n /= 26) surname += static_cast<char>('A' + n % 26);
    const std::string key = "PERSONNE:jeanpierre" + text::match_key(surname);
    // The surname alone comes first, before the longer forms that decide its key.
    for (const std::string& text : {surname, "Jean " + surname, "Jean Pierre " + surname}) {
      detections.push_back(person(text));
      expected.push_back(key);
    }
    detections.push_back(place);
    expected.push_back(place.key);
  }
  group_page_items(detections);
  // The loop below reads both lists by the same index, so their sizes must agree first.
  ASSERT_EQ(detections.size(), expected.size());
  for (std::size_t i = 0; i < detections.size(); ++i) {
    // Stops at the first wrong key instead of reporting thousands.
    ASSERT_EQ(detections[i].key, expected[i]) << "« " << detections[i].text << " » at " << i;
  }
}

}  // namespace
}  // namespace vq::records
