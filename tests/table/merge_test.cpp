/*
 * Checks how incoming entries are folded into a target list. A set of small cases compares the
 * whole resulting list, and a second test repeats the merge 2000 times on one growing target. The
 * comparison covers order as well as content, so known entries and values must keep their place
 * and new ones go to the end.
 */
#include <gtest/gtest.h>

#include "vq/table/table.h"

namespace vq::table {
namespace {

using Entries = std::vector<Correspondence>;

std::string show(const Entries& entries) {
  std::string out;
  for (const Correspondence& e : entries) {
    out += e.pseudonym + "(" + e.category + "):";
    for (const std::string& v : e.values) out += " " + v;
    out += "\n";
  }
  return out;
}

// In the fifth case the target starts empty: the first incoming entry is appended with a, then the
// second finds it, and its a, b, b add a single b. Repeated values are thus dropped when merging
// into an existing entry but kept when an entry is appended whole, as X, X shows.
TEST(MergeIntoTable, FoldsEntriesByExactPseudonym) {
  struct Case {
    const char* why;
    Entries target;
    Entries incoming;
    Entries expected;
  } const cases[] = {
      {"known pseudonym gains only the values it lacks",
       {{"[PERSONNE_1]", "Nom de personne", {"A", "B"}}},
       {{"[PERSONNE_1]", "Nom de personne", {"B", "C"}}},
       {{"[PERSONNE_1]", "Nom de personne", {"A", "B", "C"}}}},
      {"letter case matters",
       {{"[PERSONNE_1]", "Nom de personne", {"A"}}},
       {{"[personne_1]", "Nom de personne", {"A"}}},
       {{"[PERSONNE_1]", "Nom de personne", {"A"}}, {"[personne_1]", "Nom de personne", {"A"}}}},
      {"new pseudonym appended as it is, duplicates included",
       {{"[PERSONNE_1]", "Nom de personne", {"A"}}},
       {{"[LIEU_1]", "Lieu", {"X", "X"}}},
       {{"[PERSONNE_1]", "Nom de personne", {"A"}}, {"[LIEU_1]", "Lieu", {"X", "X"}}}},
      {"existing category kept",
       {{"[NUMERO_1]", "Identifiant", {"1"}}},
       {{"[NUMERO_1]", "Date", {"2"}}},
       {{"[NUMERO_1]", "Identifiant", {"1", "2"}}}},
      {"second incoming entry merges into the one the first appended",
       {},
       {{"[DATE_1]", "Date", {"a"}}, {"[DATE_1]", "Autre", {"a", "b", "b"}}},
       {{"[DATE_1]", "Date", {"a", "b"}}}},
      {"no blank trimming or folding of values",
       {{"[P_1]", "c", {"Dupont"}}},
       {{"[P_1]", "c", {"dupont", "Dupont "}}},
       {{"[P_1]", "c", {"Dupont", "dupont", "Dupont "}}}},
      {"empty incoming leaves the target", {{"[P_1]", "c", {"a"}}}, {}, {{"[P_1]", "c", {"a"}}}},
  };
  for (const Case& c : cases) {
    // The merge changes its first argument in place, so it works on a copy of the const row.
    Entries target = c.target;
    merge_into_table(target, c.incoming);
    EXPECT_EQ(target, c.expected) << c.why << "\nincoming:\n" << show(c.incoming) << "got:\n" << show(target);
  }
}

TEST(MergeIntoTable, SharedPseudonymKeepsOneCopyOfEachValueAcrossDocuments) {
  // One pseudonym per document plus one shared by all: the shared entry keeps
  // one copy of each value however many documents bring it.
  Entries target;
  for (int doc = 0; doc < 2000; ++doc) {
    const Entries incoming = {{"[PERSONNE_1]", "Nom de personne", {"Jean Dupont", "J. Dupont"}},
                              {"[NUMERO_" + std::to_string(doc + 1) + "]", "Identifiant", {std::to_string(doc)}}};
    merge_into_table(target, incoming);
  }
  // The shared entry was appended first and stays at index 0; the last document, 1999, brought
  // [NUMERO_2000], which lands at index 2000.
  ASSERT_EQ(target.size(), 2001u);
  EXPECT_EQ(target[0].values, (std::vector<std::string>{"Jean Dupont", "J. Dupont"}));
  EXPECT_EQ(target[2000].pseudonym, "[NUMERO_2000]");
}

}  // namespace
}  // namespace vq::table
