/*
 * Checks which findings survive when their spans overlap, and what detect_block returns for whole
 * texts. The overlap tests work on findings built by hand, first in a table with one rule per row,
 * then on random spans compared with a plain resolver that tests every pair. The text tests
 * compare detect_block with expected values, with detect, propagate_findings and resolve_overlaps
 * called in that order, and with itself when many analyses run at once.
 */
#include "block_detection.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "option_terms.h"
#include "vq/detect/detect.h"
#include "vq/detect/propagation.h"

namespace vq::detect {
namespace {

Finding make(std::size_t start, std::size_t end, Category category, std::string reason = "règle") {
  Finding f;
  f.value = "v";
  f.reason = std::move(reason);
  // The key depends on the start alone, so findings that begin at the same place share it and must
  // be told apart by end, category or reason.
  f.key = "K:" + std::to_string(start);
  f.start = start;
  f.end = end;
  f.category = category;
  return f;
}

std::string describe(const std::vector<Finding>& findings) {
  std::string out;
  for (const Finding& f : findings) {
    // Spans are printed as half-open: the end is the first position after the finding.
    out += "[" + std::to_string(f.start) + "," + std::to_string(f.end) + ") " +
           std::string(category_key(f.category)) + " « " + f.reason + " »\n";
  }
  return out;
}

TEST(ResolveOverlaps, WhoSurvives) {
  const std::string user = "Ajouté par vous (toutes les occurrences)";
  struct Row {
    const char* why;
    std::vector<Finding> in;
    std::vector<Finding> out;
  };
  // In the row about a dropped finding, the IBAN at 0 to 10 removes the date at 8 to 14; the date
  // at 12 to 16 overlapped only that removed date, so it stays. Losing candidates must therefore
  // not be remembered as obstacles.
  const std::vector<Row> rows = {
      {"same span and category: the one produced first survives",
       {make(0, 5, Category::personne, "premier"), make(0, 5, Category::personne, "second")},
       {make(0, 5, Category::personne, "premier")}},
      {"a user term beats the highest category",
       {make(0, 33, Category::iban), make(5, 9, Category::personne, user)},
       {make(5, 9, Category::personne, user)}},
      {"an IBAN inside a longer identifier keeps the IBAN",
       {make(0, 40, Category::identifiant), make(3, 36, Category::iban)},
       {make(3, 36, Category::iban)}},
      {"a telephone beats an overlapping date",
       {make(0, 10, Category::date), make(5, 19, Category::telephone)},
       {make(5, 19, Category::telephone)}},
      {"same category: the longer is kept",
       {make(0, 4, Category::lieu), make(2, 9, Category::lieu)},
       {make(2, 9, Category::lieu)}},
      {"same category and length: the earlier start is kept",
       {make(4, 9, Category::lieu), make(2, 7, Category::lieu)},
       {make(2, 7, Category::lieu)}},
      {"spans that only touch are both kept, ordered by start",
       {make(5, 9, Category::date), make(0, 5, Category::email)},
       {make(0, 5, Category::email), make(5, 9, Category::date)}},
      {"a dropped finding does not block others",
       {make(0, 10, Category::iban), make(8, 14, Category::date), make(12, 16, Category::date)},
       {make(0, 10, Category::iban), make(12, 16, Category::date)}},
      {"'Ajouté par vous' must begin the reason",
       {make(0, 10, Category::iban), make(2, 4, Category::personne, "Nom " + user)},
       {make(0, 10, Category::iban)}},
      {"nothing in, nothing out", {}, {}},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(resolve_overlaps(r.in), r.out) << r.why << "\ninput:\n" << describe(r.in);
  }
}

TEST(SortFindings, PriorityOrderIsStable) {
  std::vector<Finding> f = {
      make(10, 12, Category::date, "a"),      make(0, 2, Category::date, "b"),
      make(0, 2, Category::date, "c"),        make(4, 9, Category::date, "d"),
      make(20, 21, Category::iban, "e"),      make(30, 31, Category::date, "Ajouté par vous"),
  };
  sort_findings_by_priority(f);
  std::string order;
  for (const Finding& x : f) order += x.reason.substr(0, 1);
  // The user's reason puts A first and the category puts e next. Among the dates the longer d, 5
  // wide, leads; b, c and a are all 2 wide, so the earlier start decides, and b and c, equal in
  // everything that is ranked, keep their input order.
  EXPECT_EQ(order, "Aedbca") << describe(f);

  // Sorts the list already ordered by priority, not the original one, so "equal starts" refers to
  // the order that the first sort left.
  sort_findings_by_start(f);
  order.clear();
  for (const Finding& x : f) order += x.reason.substr(0, 1);
  EXPECT_EQ(order, "bcdaeA") << "equal starts keep their order\n" << describe(f);
}

// The pairwise test of every finding against every kept one, as the rule
// reads; the resolution must give the same result on any list.
std::vector<Finding> resolve_pairwise(std::vector<Finding> findings) {
  // Sorting first is what makes one pass enough: each finding is tested only against kept ones of
  // equal or higher rank, so nothing kept has to be removed later.
  sort_findings_by_priority(findings);
  std::vector<Finding> kept;
  for (const Finding& f : findings) {
    bool overlaps = false;
    // Both comparisons are strict, so spans that only touch do not overlap: for 0 to 5 and 5 to 9,
    // the test 5 < 5 fails. An empty span at 3 overlaps 0 to 5, but an empty span at 0 does not.
    for (const Finding& k : kept) overlaps = overlaps || (f.start < k.end && k.start < f.end);
    if (!overlaps) kept.push_back(f);
  }
  sort_findings_by_start(kept);
  return kept;
}

TEST(ResolveOverlaps, SameAsPairwiseTestOnRandomSpans) {
  // The fixed seed gives the same lists on each run, so the round number in a failure message is
  // enough to find the case again.
  std::mt19937 rng(12345);
  const Category categories[] = {Category::personne, Category::date, Category::iban, Category::lieu};
  for (int round = 0; round < 300; ++round) {
    std::vector<Finding> in;
    // From 0 to 39 findings, the empty list included. Starts below 60 and lengths of at most 11
    // crowd them together, so overlaps and equal starts are frequent.
    const int n = static_cast<int>(rng() % 40);
    for (int i = 0; i < n; ++i) {
      const std::size_t start = rng() % 60;
      // Some empty spans too: they overlap only a span strictly around them.
      const std::size_t length = rng() % 5 == 0 ? 0 : rng() % 12;
      // The numbered reason lets the printed input tell apart findings that have the same span and
      // category.
      Finding f = make(start, start + length, categories[rng() % 4], "r" + std::to_string(i));
      in.push_back(f);
    }
    ASSERT_EQ(resolve_overlaps(in), resolve_pairwise(in)) << "round " << round << "\n" << describe(in);
  }
}

using test::term;

TEST(DetectBlock, UserTermBeatsAnIban) {
  const std::string text = "Compte FR76 3000 6000 0112 3456 7890 189 ouvert.";
  const std::vector<Finding> found = detect_block(text, {term("identifiant", "3000 6000")});
  // The IBAN around the term must vanish entirely, not be cut into the parts on either side.
  // ASSERT also protects the indexing that follows.
  ASSERT_EQ(found.size(), 1u) << describe(found);
  EXPECT_EQ(found[0].value, "3000 6000");
  EXPECT_EQ(found[0].reason, "Ajouté par vous (toutes les occurrences)");
  // The key drops the space that the value keeps.
  EXPECT_EQ(found[0].key, "NUMERO:30006000");
}

TEST(DetectBlock, SpreadOccurrencesOnlyWhereNothingElseIs) {
  // DURAND after the civility is the routine's; the later DURAND alone is
  // spread from it; the DURAND inside the e-mail address stays the e-mail's.
  const std::string text = "Monsieur DURAND écrit. Réponse de DURAND par durand@exemple.fr.";
  const std::vector<Finding> found = detect_block(text, {});
  std::vector<std::string> seen;
  for (const Finding& f : found) seen.push_back(std::string(category_key(f.category)) + " " + f.value);
  const std::vector<std::string> expected = {"personne DURAND", "personne DURAND", "email durand@exemple.fr"};
  EXPECT_EQ(seen, expected) << describe(found);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].reason, "Nom précédé d'une civilité");
  EXPECT_EQ(found[1].reason, "Même nom que « DURAND »");
  // A spread occurrence takes the key of the finding it came from, so both mentions count as the
  // same person.
  EXPECT_EQ(found[1].key, found[0].key);
}

TEST(DetectBlock, EmptyTextGivesNothing) {
  // A user term must not produce a finding when there is no text to find it in.
  EXPECT_TRUE(detect_block("", {term("personne", "Dupont")}).empty());
  EXPECT_TRUE(detect_block("Rien à signaler ici.", {}).empty());
}

// detect_block reads the text once for the user terms and the spreading
// together, and spreads the routine's findings without copying them; it must
// give what the public steps give when each reads the text on its own.
TEST(DetectBlock, SharedReadingAgreesWithTheStepsApart) {
  struct Row {
    const char* why;
    std::string text;
    TermList terms;
  };
  const std::vector<Row> rows = {
      {"one term, which the routine alone looks for without an index",
       "Monsieur DUPUIS signe. Puis Dupuis paie ; dupuis part.", {term("personne", "Dupuis")}},
      {"one long term cut by a line break inside a word", "Vu GAR\nNIER et Garnier ; GARNIER.",
       {term("personne", "GARNIER")}},
      {"a short term is never joined across lines", "DU\nPO et DUPO.", {term("personne", "DUPO")}},
      {"several terms, one of them also a spread surname",
       "Maître Hélène MARTIN, 12 rue des Lilas, 69001 LYON. MARTIN plaide à Lyon ; Hélène\nMARTIN signe.",
       {term("personne", "Hélène MARTIN"), term("lieu", "Lyon"), "Lilas"}},
      {"a term over a value the routine found", "Compte FR76 3000 6000 0112 3456 7890 189 ; 3000 6000.",
       {term("identifiant", "3000 6000")}},
      {"no term: only the spreading reads the text", "Monsieur DURAND écrit. Réponse de DURAND.", {}},
  };
  for (const Row& row : rows) {
    std::vector<Finding> apart = detect(row.text, row.terms);
    // Spreading adds to one list while reading from another, so the routine's findings are copied
    // first; otherwise the list being read would be the one that is growing.
    const std::vector<Finding> known = apart;
    propagate_findings(row.text, apart, known);
    // Resolution comes last, so the spread findings compete with the others for their spans just
    // as the routine's own do.
    apart = resolve_overlaps(std::move(apart));
    const std::vector<Finding> together = detect_block(row.text, row.terms);
    EXPECT_EQ(together, apart) << row.why << "\ntext: " << row.text << "\nshared:\n"
                               << describe(together) << "apart:\n" << describe(apart);
    // Two empty results would agree without proving anything, so each row must also find
    // something.
    EXPECT_FALSE(together.empty()) << row.why << "\ntext: " << row.text;
  }
}

// Analyses run on worker threads at once; each must see exactly what it
// would see alone, caches of field expressions and user patterns included.
TEST(DetectBlock, ConcurrentAnalysesGiveTheSameFindings) {
  std::vector<std::string> texts;
  std::vector<TermList> options;
  for (int i = 0; i < 50; ++i) {
    // The index goes into the name, telephone and numbers, so a result that ended up with the
    // wrong text would differ. The field name uses i modulo 7, so several texts ask for the same
    // field.
    texts.push_back("Maître Claire DURAND" + std::to_string(i) + ", 12 rue des Lilas, 69001 LYON, tél. 06 12 34 56 " +
                    std::to_string(10 + i) + ".\nRG : 21/0" + std::to_string(1000 + i) +
                    ", cote" + std::to_string(i % 7) + " : AX-" + std::to_string(5000 + i) + ". Né le 3 mars 19" +
                    std::to_string(50 + i % 50) + " à Villeurbanne. DURAND" + std::to_string(i) +
                    " a signé avec la société BATIMENT MODERNE SAS.");
    // With 7 field names and 8 threads, the same field is wanted by different threads: texts 0, 7
    // and 14 all use cote0 and run on threads 0, 7 and 6.
    options.push_back({term("profil", i % 2 == 0 ? "avocat" : "notaire"),
                       term("champ", "Cote|cote" + std::to_string(i % 7)),
                       term("dates", "N=a;A=jma"), term("personne", "Claire")});
  }
  // Sized before the threads start and not resized after, so each thread writes only to its own
  // elements and no lock is needed.
  std::vector<std::vector<Finding>> together(texts.size());
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      // Steps of 8 share out the 50 texts without overlap: threads 0 and 1 take seven each, the
      // others six.
      for (std::size_t i = t; i < texts.size(); i += 8) together[i] = detect_block(texts[i], options[i]);
    });
  }
  // All threads must end before the results are read, and destroying a thread that has not been
  // joined would end the program.
  for (std::thread& th : threads) th.join();
  // One by one afterwards, so that the threads were the first to fill the
  // caches with these user fields.
  std::vector<std::vector<Finding>> alone;
  for (std::size_t i = 0; i < texts.size(); ++i) alone.push_back(detect_block(texts[i], options[i]));
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(together[i], alone[i]) << "text " << i << ": " << texts[i];
    // Guards against a run that agrees only because little was found: each text holds a name, an
    // address, a telephone number, references and a date.
    EXPECT_GE(alone[i].size(), 6u) << describe(alone[i]);
  }
}

}  // namespace
}  // namespace vq::detect
