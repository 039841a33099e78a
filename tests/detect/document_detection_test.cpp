#include "vq/detect/document_detection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "block_detection.h"
#include "option_terms.h"
#include "vq/detect/catalogue.h"
#include "vq/detect/detect.h"
#include "vq/detect/person_keys.h"
#include "vq/detect/propagation.h"
#include "vq/detect/reasons.h"

namespace vq::detect {
namespace {

using test::term;

std::vector<std::string_view> views(const std::vector<std::string>& blocks) {
  return {blocks.begin(), blocks.end()};
}

// "value | reason | key", one line per finding, blocks apart.
std::string describe(const std::vector<std::vector<Finding>>& blocks) {
  std::string out;
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    out += "block " + std::to_string(b) + "\n";
    for (const Finding& f : blocks[b]) {
      out += "  [" + std::to_string(f.start) + "," + std::to_string(f.end) + ") " + f.value + " | " + f.reason +
             " | " + f.key + (f.checked ? "" : " (unticked)") + "\n";
    }
  }
  return out;
}

bool is_known_category(Category c) {
  return c == Category::personne || c == Category::lieu || c == Category::societe || c == Category::identifiant;
}

// The document detection as the steps read one by one, each through its own
// public door: the option list rewritten around the settled type and
// profile, every block searched with no option at all for the known values
// (every one kept, repeats included), then detect_block and the spreading of
// the known values block by block, then the person keys over everything.
// With `distinct_known`, a known value is kept once however many blocks hold
// it, which the document detection may do (a repeat spreads as its first)
// and which keeps the steps of a long document quick.
std::vector<std::vector<Finding>> steps_one_by_one(const std::vector<std::string>& blocks, const TermList& terms,
                                                   bool distinct_known = false) {
  std::string whole;
  for (std::size_t i = 0; i < blocks.size(); ++i) whole += (i > 0 ? "\n" : "") + blocks[i];
  const DocClassification c = resolve_doctype_and_profile(whole, terms).classification;
  TermList settled;
  for (const std::string& t : terms) {
    if (!t.starts_with("doctype\x1f") && !t.starts_with("profil\x1f")) settled.push_back(t);
  }
  if (c.sous_type) settled.push_back(term("doctype", *c.sous_type));
  if (c.profil) settled.push_back(term("profil", *c.profil));

  std::vector<Finding> known;
  for (const std::string& block : blocks) {
    for (const Finding& f : detect(block, {})) {
      if (!is_known_category(f.category)) continue;
      if (distinct_known && std::ranges::any_of(known, [&](const Finding& k) {
            return k.category == f.category && k.checked == f.checked && k.value == f.value && k.key == f.key &&
                   k.reason == f.reason;
          })) {
        continue;
      }
      known.push_back(f);
    }
  }
  std::vector<std::vector<Finding>> out;
  for (const std::string& block : blocks) {
    std::vector<Finding> findings = detect_block(block, settled);
    propagate_findings(block, findings, known);
    out.push_back(std::move(findings));
  }
  std::vector<PersonKeySource> sources;
  for (const auto& block : out) {
    for (const Finding& f : block) sources.push_back({f.category, f.value, f.key});
  }
  std::vector<std::optional<std::string>> keys = unified_person_keys(sources);
  std::size_t i = 0;
  for (auto& block : out) {
    for (Finding& f : block) {
      if (keys[i]) f.key = *keys[i];
      ++i;
    }
  }
  return out;
}

// Pages put together from pieces that the rules, the profiles and the
// spreading all read, with values coming back on other pages.
std::vector<std::string> generated_pages(std::uint32_t seed) {
  static const std::vector<std::string> pieces = {
      "Maître Hélène MARTIN, avocat au barreau de Lyon, ",
      "pour Monsieur Jean Pierre DURAND, né le 3 mars 1970 à Villeurbanne, ",
      "demeurant 12 rue des Lilas, 69001 LYON. ",
      "RG : 21/01234, n° de minute : 456. ",
      "La société BATIMENT MODERNE SAS, SIRET 732 829 320 00074, ",
      "représentée par Jean DURAND. ",
      "IBAN FR76 3000 6000 0112 3456 7890 189. ",
      "Tél. 06 12 34 56 78, durand@exemple.fr. ",
      "MARTIN plaide ; Hélène signe. BATIMENT facture. ",
      "Dossier n° : AB-1234. ",
      "Par ces motifs, le tribunal condamne DURAND le 12/03/2021. ",
      "Madame Claire DUPUIS, de nationalité française, ",
      "Claire\nDUPUIS, 75008 PARIS CEDEX 08, puis Paris. ",
      "Monsieur Jean LEROY et M. Dupuis. ",
      "Jean vient. LEROY aussi.\n",
      "Plaise au tribunal. ",
      "CRPCEN 1234. N° de formalité : 55. ",
  };
  std::mt19937 rng(seed);
  std::vector<std::string> pages(1 + rng() % 5);
  for (std::string& page : pages) {
    const std::size_t count = rng() % 7;
    for (std::size_t i = 0; i < count; ++i) page += pieces[rng() % pieces.size()];
  }
  return pages;
}

TEST(DetectDocument, SameAsTheStepsOneByOne) {
  std::vector<std::vector<std::string>> documents = {
      {"Maître Hélène MARTIN, avocat au barreau de Lyon, pour Monsieur Jean Pierre DURAND, né le 3 mars 1970 à "
       "Villeurbanne, demeurant 12 rue des Lilas, 69001 LYON.\nRG : 21/01234, n° de minute : 456.\nPlaise au "
       "tribunal.",
       "La société BATIMENT MODERNE SAS, SIRET 732 829 320 00074, représentée par Jean DURAND.\nIBAN FR76 3000 6000 "
       "0112 3456 7890 189. Tél. 06 12 34 56 78, durand@exemple.fr.\nMARTIN plaide ; Hélène signe. BATIMENT "
       "facture. Dossier n° : AB-1234. CRPCEN 1234. N° de formalité : 55.",
       "Par ces motifs, le tribunal condamne DURAND. Fait à Lyon le 12/03/2021.\nCopie à Maître MARTIN et à Madame "
       "Claire DUPUIS, de nationalité française. Claire\nDUPUIS, LYON."},
      {"Monsieur DURAND écrit. Réponse de DURAND par durand@exemple.fr."},
      // Values handed to a block only through a word cut by a line break, a
      // first name of a hyphenated one, a town glued to its postal code.
      {"Monsieur Jean-Pierre MOREAU et Madame Claire MOREAU, 75008PARIS.", "Pierre écrit à MOR\nEAU ; Claire répond.",
       "La société BATIMENT MODERNE SAS à Paris.", "BATI\nMENT, PARIS et Jean-\nPierre.", "Mo\nreau"},
      // A first name two persons bear, met beside one of them only.
      {"Monsieur Jean DUPONT et Monsieur Jean LEROY.", "Jean écrit à DUPONT.", "Hélène et LEROY."},
      {"Monsieur Jean DUPONT et Monsieur Jean LEROY.", "Jean vient. DUPONT et LEROY aussi. Dupuis Dupuis.", "",
       "M. Dupuis, 75008 PARIS CEDEX 08, puis Paris."},
      {},
  };
  for (std::uint32_t seed = 1; seed <= 12; ++seed) documents.push_back(generated_pages(seed));

  const std::vector<TermList> term_lists = {
      {},
      {term("personne", "Dupuis")},
      {term("doctype", "auto"), term("profil", "auto")},
      {term("profil", "avocat"), term("champs_off", "RG"), term("personne", "Hélène MARTIN")},
      {term("doctype", "decision"), term("dates", "N=a;A=jm")},
      {term("champ", "Dossier|dossier n°"), "Lilas", term("profil", "avocat"), term("profil", "notaire"),
       term("lieu", "Lyon")},
      {term("doctype", "auto"), term("profil", "auto"), term("dates", "A="), term("identifiant", "3000 6000"),
       term("terme", "BATIMENT")},
  };
  std::size_t findings = 0;
  for (std::size_t d = 0; d < documents.size(); ++d) {
    for (std::size_t t = 0; t < term_lists.size(); ++t) {
      const std::vector<std::string>& blocks = documents[d];
      const DocumentFindings got = detect_document(views(blocks), term_lists[t]);
      const std::vector<std::vector<Finding>> expected = steps_one_by_one(blocks, term_lists[t]);
      std::string whole;
      for (std::size_t i = 0; i < blocks.size(); ++i) whole += (i > 0 ? "\n" : "") + blocks[i];
      EXPECT_EQ(got.classification, resolve_doctype_and_profile(whole, term_lists[t]).classification)
          << "document " << d << ", terms " << t;
      EXPECT_EQ(got.blocks, expected) << "document " << d << ", terms " << t << "\ngot:\n"
                                      << describe(got.blocks) << "one by one:\n" << describe(expected);
      for (const auto& block : got.blocks) findings += block.size();
    }
  }
  EXPECT_GT(findings, 1000u) << "the documents must give the steps something to do";
}

// A document long enough to be detected on several threads: values found in
// one block spread into blocks far away, names confirmed and keys unified
// over all of them, exactly as one by one.
TEST(DetectDocument, ALongDocumentIsTheSameAsTheStepsOneByOne) {
  std::vector<std::string> blocks;
  std::size_t size = 0;
  for (std::uint32_t seed = 100; size < (std::size_t{256} << 10); ++seed) {
    for (std::string& page : generated_pages(seed)) {
      size += page.size();
      blocks.push_back(std::move(page));
    }
  }
  for (const TermList& terms : {TermList{}, TermList{term("doctype", "auto"), term("profil", "auto")}}) {
    const DocumentFindings got = detect_document(views(blocks), terms);
    const std::vector<std::vector<Finding>> expected = steps_one_by_one(blocks, terms, true);
    ASSERT_EQ(got.blocks.size(), expected.size());
    for (std::size_t b = 0; b < blocks.size(); ++b) {
      ASSERT_EQ(got.blocks[b], expected[b]) << "block " << b << "\ngot:\n"
                                            << describe({got.blocks[b]}) << "one by one:\n" << describe({expected[b]});
    }
  }
}

// The rewritten option list of the steps one by one names the settled type
// and profile by id; the document's detection points at them directly. The
// two agree only while every id names one entry.
TEST(DetectDocument, EveryProfileAndTypeIsFoundByItsOwnId) {
  for (const Profile& p : PROFILES) EXPECT_EQ(profile_by_id(p.id), &p) << p.id;
  for (const DocFamily& family : DOC_FAMILIES) {
    for (const DocType& type : family.types) EXPECT_EQ(doctype_by_id(type.id)->type, &type) << type.id;
  }
}

// Whether some finding of block `b` has exactly this value and a reason that
// begins with `reason`.
bool has(const DocumentFindings& found, std::size_t b, std::string_view value, std::string_view reason) {
  for (const Finding& f : found.blocks.at(b)) {
    if (f.value == value && f.reason.starts_with(reason)) return true;
  }
  return false;
}

TEST(DetectDocument, KnownValuesComeFromEveryBlockAndFromNoOption) {
  struct Row {
    const char* why;
    std::vector<std::string> blocks;
    TermList terms;
    std::size_t block;
    std::string value;
    std::string reason;  // how the reason begins; empty: no finding of that value at all
  };
  const std::vector<Row> rows = {
      {"a name found in a later block is marked in an earlier one",
       {"Réponse de QUESSAC.", "Madame Camille QUESSAC écrit."}, {}, 0, "QUESSAC", "Même nom que « Camille QUESSAC »"},
      {"a value that only a profile field finds is not spread", {"RG : 21/01234", "Le 21/01234 suit."},
       {term("profil", "avocat")}, 1, "21/01234", ""},
      {"nor one that only the user's field finds", {"Cote : ZX77QP", "Voir ZX77QP."},
       {term("champ", "Cote|cote")}, 1, "ZX77QP", ""},
      {"a user's term is looked for in every block", {"Rien.", "Signé Zorbec."}, {term("personne", "Zorbec")}, 1,
       "Zorbec", std::string(kUserTermReason)},
  };
  for (const Row& r : rows) {
    const DocumentFindings found = detect_document(views(r.blocks), r.terms);
    if (r.reason.empty()) {
      EXPECT_FALSE(has(found, r.block, r.value, "")) << r.why << "\n" << describe(found.blocks);
    } else {
      EXPECT_TRUE(has(found, r.block, r.value, r.reason)) << r.why << "\n" << describe(found.blocks);
    }
  }
  // The values of the two refused rows are found where their label is.
  EXPECT_TRUE(has(detect_document(views(rows[1].blocks), rows[1].terms), 0, "21/01234", "Champ métier"));
  EXPECT_TRUE(has(detect_document(views(rows[2].blocks), rows[2].terms), 0, "ZX77QP", "Mon champ"));
}

TEST(DetectDocument, TheTypeSettledOverAllBlocksSteersEachOne) {
  // Two keywords of a summons, one per block: together they choose the type,
  // whose dates all start ticked, the date of the second block included.
  const std::vector<std::string> blocks = {"Plaise au tribunal.", "Par ces motifs, le 12/03/2021."};
  const DocumentFindings found = detect_document(views(blocks), {term("doctype", "auto")});
  EXPECT_EQ(found.classification.sous_type, "assignation");
  ASSERT_EQ(found.blocks.size(), 2u);
  ASSERT_EQ(found.blocks[1].size(), 1u) << describe(found.blocks);
  EXPECT_TRUE(found.blocks[1][0].checked);
  EXPECT_FALSE(detect_document(views(blocks), {}).blocks[1][0].checked) << "no type: the date stays unticked";
}

TEST(DetectDocument, PersonKeysOverTheFindingsThatCanBeShown) {
  const std::vector<std::string> blocks = {"Monsieur Jean Pierre DURAND", "Monsieur Jean DURAND"};
  const DocumentFindings all = detect_document(views(blocks), {});
  ASSERT_EQ(all.blocks.size(), 2u);
  ASSERT_EQ(all.blocks[1].size(), 1u) << describe(all.blocks);
  EXPECT_EQ(all.blocks[1][0].key, "PERSONNE:jeanpierredurand") << "the shorter form takes the fuller one's key";

  const DocumentFindings shown = detect_document(
      views(blocks), {}, [](std::size_t block, const Finding&) { return block != 0; });
  ASSERT_EQ(shown.blocks[0].size(), 1u) << "a finding that cannot be shown keeps its place";
  EXPECT_EQ(shown.blocks[0][0].value, "Jean Pierre DURAND");
  EXPECT_EQ(shown.blocks[1][0].key, "PERSONNE:jeandurand") << "but lends no key";
}

TEST(DetectDocument, NoBlock) {
  const DocumentFindings found = detect_document({}, {term("doctype", "auto"), term("personne", "Dupont")});
  EXPECT_TRUE(found.blocks.empty());
  EXPECT_TRUE(found.classification.auto_type);
  EXPECT_FALSE(found.classification.sous_type);
}

}  // namespace
}  // namespace vq::detect
