/*
 * Checks how names that contain a replaced value are renamed, for Excel's defined names and for
 * Word's bookmarks. The planning functions turn an opened package and a terms pattern into a list
 * of old and new names; the rewriting functions apply such a list to one formula or one field
 * instruction. The two steps are tested apart: the rewriting tests write their lists by hand, and
 * the planning tests build a small package in memory and open it first.
 */
#include "export/defined_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "package_fixtures.h"

namespace vq::office {
namespace {

TEST(DefinedNames, ARenamedNameIsRenamedWhereverAFormulaUsesIt) {
  // The second name is also the tail of the first, so replacing plain substrings would damage
  // longer names that merely contain Dupont.
  const std::vector<NameRename> renames = {{"Clients_Dupont", "Nom_1"}, {"Dupont", "Nom_2"}};
  const struct {
    const char* formula;
    const char* expected;
    const char* why;
  } cases[] = {
      {"SUM(Clients_Dupont)+COUNTA(dupont)", "SUM(Nom_1)+COUNTA(Nom_2)", "names compared without regard to case"},
      {"Feuil1!Clients_Dupont", "Feuil1!Nom_1", "a name scoped to a sheet"},
      {"IF(A1=\"Dupont\",Dupont,0)", "IF(A1=\"Dupont\",Nom_2,0)", "a string literal is no name"},
      {"'Dupont'!A1+Dupont!A1", "'Dupont'!A1+Dupont!A1", "a sheet's name before ! is no name"},
      {"Dupont(1)+Dupont[Col]+T[Dupont]", "Dupont(1)+Dupont[Col]+T[Dupont]",
       "a function, a table and a table's column are no names"},
      {"Clients_Dupont2+XClients_Dupont", "Clients_Dupont2+XClients_Dupont", "only a whole name"},
      {"\"a\"\"Dupont\"&Dupont", "\"a\"\"Dupont\"&Nom_2", "a doubled quote stays inside its literal"},
  };
  for (const auto& c : cases) EXPECT_EQ(rename_names_in_formula(c.formula, renames), c.expected) << c.why;
}

TEST(DefinedNames, NamesHoldingATreatedValueGetUnusedNames) {
  const auto bytes = testing::workbook_package(
      {.sheets = {"<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"},
       .defined_names = "<definedNames><definedName name=\"Clients_Dupont\">Feuil1!$A$1</definedName>"
                        "<definedName name=\"Nom_1\">Feuil1!$A$1</definedName>"
                        "<definedName name=\"clients_dupont\" localSheetId=\"0\">Feuil1!$A$1</definedName>"
                        "<definedName name=\"_xlnm.Print_Area\" localSheetId=\"0\">Dupont!$A$1</definedName>"
                        "<definedName name=\"Dupontel\">1</definedName></definedNames>"});
  const auto document = open_office_document(bytes, kExcelKind);
  ASSERT_TRUE(document) << document.error();
  const TermsPattern terms = build_terms_regex(std::vector<ReplacementPair>{{"Dupont", "[PERSONNE_1]"}});
  // An underscore ends a word here but a letter does not: Dupont is found in Clients_Dupont and
  // not in Dupontel. The print area mentions Dupont in its reference alone, which is no reason to
  // rename it.
  EXPECT_EQ(plan_name_renames(*document->package(), terms), (std::vector<NameRename>{{"Clients_Dupont", "Nom_2"}}))
      << "one rename for a name defined twice; a name the workbook has is not taken; Excel's own names and a "
         "longer word stay";
  // A pattern built from no terms must match nothing; if it matched the empty string, every name
  // would be renamed.
  EXPECT_TRUE(plan_name_renames(*document->package(), build_terms_regex({})).empty());
}

TEST(DefinedNames, AFieldNamingARenamedBookmarkNamesItsNewName) {
  const std::vector<NameRename> renames = {{"Dossier_Dupont", "Signet_1"}};
  const struct {
    const char* instruction;
    const char* expected;
  } cases[] = {
      {" REF Dossier_Dupont \\h ", " REF Signet_1 \\h "},
      {"PAGEREF dossier_dupont", "PAGEREF Signet_1"},
      {"HYPERLINK \\l \"Dossier_Dupont\"", "HYPERLINK \\l \"Signet_1\""},
      {" REF Dossier_Dupont2 ", " REF Dossier_Dupont2 "},
      {" MERGEFIELD Nom ", " MERGEFIELD Nom "},
  };
  for (const auto& c : cases) EXPECT_EQ(rename_bookmarks_in_field(c.instruction, renames), c.expected) << c.instruction;
}

TEST(DefinedNames, BookmarksHoldingATreatedValueGetUnusedNames) {
  // A bookmarkEnd finds its start by w:id and carries no name, so the plan concerns bookmarkStart
  // elements. Both _Hlk_Dupont and Dossier_Dupont hold the value after an underscore; the leading
  // underscore is what sets the hidden one apart.
  const auto bytes = testing::word_package(
      "<w:document><w:body><w:p><w:bookmarkStart w:id=\"0\" w:name=\"Dossier_Dupont\"/><w:bookmarkEnd w:id=\"0\"/>"
      "<w:bookmarkStart w:id=\"1\" w:name=\"_Hlk_Dupont\"/><w:bookmarkStart w:id=\"2\" w:name=\"Signet_1\"/>"
      "<w:r><w:t>x</w:t></w:r></w:p></w:body></w:document>");
  const auto document = open_office_document(bytes, kWordKind);
  ASSERT_TRUE(document) << document.error();
  const TermsPattern terms = build_terms_regex(std::vector<ReplacementPair>{{"Dupont", "[PERSONNE_1]"}});
  EXPECT_EQ(plan_bookmark_renames(*document->package(), terms),
            (std::vector<NameRename>{{"Dossier_Dupont", "Signet_2"}}))
      << "Word's hidden bookmarks stay; a name the document has is not taken";
}

}  // namespace
}  // namespace vq::office
