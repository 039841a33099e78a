/*
 * Checks how tables and their columns are renamed in a workbook when their names hold a value to
 * be replaced. One test hands ready-made renames to the formula rewriter and compares the text of
 * structured references. The other builds a small workbook in memory, opens it and plans the
 * renames from a terms pattern. The plan yields table names, column names per table and, through
 * the edits passed in, new text for header cells. Those three must agree, because a table's column
 * name and its header cell hold the same label.
 */
#include "export/table_renames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/defined_names.h"
#include "package_fixtures.h"

namespace vq::office {
namespace {

TEST(TableRenames, StructuredReferencesFollowTheirTable) {
  // The second table keeps its name and is listed for its column alone, so a rename entry does not
  // imply a new table name. The key "Dupont#2" is the plain name; a formula writes it as
  // "Dupont'#2", with an apostrophe before the special character.
  const std::vector<TableRename> tables = {
      {"Clients_Dupont", "Tableau_1", 0, {{"Dupont", "Colonne_1"}, {"Dupont#2", "Colonne_2"}}},
      {"Ventes", "Ventes", 1, {{"Dupont Martin", "Colonne_1"}}},
  };
  const struct {
    const char* formula;
    const char* expected;
    const char* why;
  } cases[] = {
      {"COUNTA(Clients_Dupont[Dupont])", "COUNTA(Tableau_1[Colonne_1])", "a column of a renamed table"},
      {"SUM(clients_dupont[[#This Row],[Dupont]])", "SUM(Tableau_1[[#This Row],[Colonne_1]])",
       "the table compared without regard to case; special items stay"},
      {"Clients_Dupont[@Dupont]+Clients_Dupont[#All]", "Tableau_1[@Colonne_1]+Tableau_1[#All]",
       "this row's item, and a reference naming no column"},
      {"ROWS(Clients_Dupont[[Dupont]:[Montant]])", "ROWS(Tableau_1[[Colonne_1]:[Montant]])", "a range of columns"},
      {"Clients_Dupont[Dupont'#2]", "Tableau_1[Colonne_2]", "a name read with its escapes"},
      {"Ventes[[#Headers],[Dupont Martin]]", "Ventes[[#Headers],[Colonne_1]]",
       "a table keeping its name, a column name with a space"},
      {"Autre[Dupont]&\"Clients_Dupont[Dupont]\"", "Autre[Dupont]&\"Clients_Dupont[Dupont]\"",
       "another table's column of the same name, and a literal"},
      {"Clients_Dupont[Dupont", "Tableau_1[Dupont", "an unclosed reference is left as read"},
  };
  // The empty second argument means no defined names are renamed here, so each change comes from
  // the table list.
  for (const auto& c : cases) EXPECT_EQ(rename_names_in_formula(c.formula, {}, tables), c.expected) << c.why;

  // The fourth argument gives the columns of the table that owns the formula. "[@Dupont]" has no
  // table name in front to look up, so this list alone can resolve it; "[Montant]" is not in it
  // and stays.
  const std::vector<NameRename> own = {{"Dupont", "Colonne_1"}};
  EXPECT_EQ(rename_names_in_formula("[@Dupont]*2+[Montant]", {}, {}, own), "[@Colonne_1]*2+[Montant]")
      << "in a table's own part, a reference that names no table";
}

// Both arguments go into the XML as they stand, so a caller must pass text that is already escaped
// and well formed.
std::string table_part(std::string_view attributes, std::string_view columns) {
  return "<?xml version=\"1.0\"?><table xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" " +
         std::string(attributes) + "><tableColumns>" + std::string(columns) + "</tableColumns></table>";
}

TEST(TableRenames, TablesAndColumnsHoldingATreatedValueGetUnusedNames) {
  // The first target is relative to xl/worksheets and leads to xl/tables/table1.xml; the second is
  // absolute from the package root. Both spellings must reach their part. The third table has no
  // relationship here.
  const std::string sheet_rels =
      "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/table\" "
      "Target=\"../tables/table1.xml\"/>"
      "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/table\" "
      "Target=\"/xl/tables/table2.xml\"/></Relationships>";
  // The names already present force the numbering: the defined name Tableau_1 pushes the first
  // table to Tableau_2, and the column Colonne_1 pushes its first renamed column to Colonne_2.
  const auto bytes = testing::workbook_package(
      {.sheets = {"<row r=\"2\"><c r=\"B2\"><v>1</v></c></row>"},
       .more = {{"xl/worksheets/_rels/sheet1.xml.rels", sheet_rels},
                {"xl/tables/table1.xml",
                 table_part("id=\"1\" name=\"Clients_Dupont\" displayName=\"Clients_Dupont\" ref=\"B2:E3\"",
                            "<tableColumn id=\"1\" name=\"Dupont\"/><tableColumn id=\"2\" name=\"Colonne_1\"/>"
                            "<tableColumn id=\"3\" name=\"Montant\"/><tableColumn id=\"4\" name=\"DUPONT Martin\"/>")},
                {"xl/tables/table2.xml",
                 table_part("id=\"2\" name=\"Ventes\" displayName=\"Ventes\" ref=\"A10:A12\" headerRowCount=\"0\"",
                            "<tableColumn id=\"1\" name=\"Dupont\"/>")},
                {"xl/tables/table3.xml",
                 table_part("id=\"3\" name=\"Dupontel\" displayName=\"Dupontel\" ref=\"A20:A22\"",
                            "<tableColumn id=\"1\" name=\"Dupont\"/>")}},
       .defined_names = "<definedNames><definedName name=\"Tableau_1\">Feuil1!$A$1</definedName></definedNames>"});
  const auto document = open_office_document(bytes, kExcelKind);
  ASSERT_TRUE(document) << document.error();
  const Package& package = *document->package();
  const TermsPattern terms = build_terms_regex(std::vector<ReplacementPair>{{"Dupont", "[PERSONNE_1]"}});
  // One entry per package part, addressed by part index, so the vector must have its full size
  // before the plan writes into it.
  std::vector<PartEdits> edits(package.parts.size());
  const TablePlan plan = plan_table_renames(package, terms, {}, edits);

  // The second table is absent because its own name does not change. The underscore in the first
  // table's name ends a word, which is why the term is found there.
  EXPECT_EQ(plan.names, (std::vector<NameRename>{{"Clients_Dupont", "Tableau_2"}}))
      << "a defined name's name is not taken; a longer word stays";
  // Fatal on purpose, since the lines below index both entries.
  ASSERT_EQ(plan.tables.size(), 2u) << "the table no sheet refers to keeps its columns";
  EXPECT_EQ(plan.tables[0].new_name, "Tableau_2");
  EXPECT_EQ(plan.tables[0].columns,
            (std::vector<NameRename>{{"Dupont", "Colonne_2"}, {"DUPONT Martin", "Colonne_3"}}))
      << "a label the table has is not taken";
  EXPECT_EQ(plan.tables[1].new_name, "Ventes");
  // Numbering starts afresh in each table: Colonne_1 is free here although the first table already
  // has a column of that name.
  EXPECT_EQ(plan.tables[1].columns, (std::vector<NameRename>{{"Dupont", "Colonne_1"}}))
      << "a table without a header row";

  // The sheet's part index selects its edits, as header cells live in the sheet and not in the
  // table part.
  const std::uint32_t sheet = *package.sheets[0].part;
  const CellReplacements& cells = edits[sheet].cell_replacements;
  // The first table covers B2:E3, so its header row is row 2 and its first and fourth columns fall
  // on B2 and E2. The second has headerRowCount 0, so A10 is data and gets no replacement.
  EXPECT_EQ(cells.size(), 2u) << "only the header cells of the first table";
  EXPECT_EQ(cells.at("B2").text, "Colonne_2");
  EXPECT_EQ(cells.at("E2").text, "Colonne_3");
}

}  // namespace
}  // namespace vq::office
