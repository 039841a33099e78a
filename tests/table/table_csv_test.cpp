/*
 * Checks the exact text of the CSV export, first for whole tables, then for the quoting of a
 * single field.
 */
#include <gtest/gtest.h>

#include "vq/table/table.h"

namespace vq::table {
namespace {

// The UTF-8 byte order mark, by which spreadsheet programs recognise the encoding.
const std::string kBom = "\xEF\xBB\xBF";

TEST(TableCsv, EmptyTableIsBomAndHeaderLine) {
  EXPECT_EQ(export_table_csv({}), kBom + "pseudonyme;categorie;valeurs\n");
}

TEST(TableCsv, EveryFieldQuotedValuesJoinedLineBreaksFlattened) {
  const std::vector<Correspondence> entries = {
      {"[PERSONNE_1]", "Nom de personne", {"Jean Dupont", "M. Dupont"}},
      {"[SOCIETE_1]", "Société", {}},
      {"[LIEU_1]", "Lieu; ville", {"dit \"Le Port\"", "ligne 1\r\nligne 2\nfin"}},
  };
  // Values are joined with a bar into one field. CR and LF are each replaced by a blank, so a CR
  // LF pair leaves two and a lone LF leaves one. An entry without values still gets its quoted
  // empty field.
  EXPECT_EQ(export_table_csv(entries),
            kBom +
                "pseudonyme;categorie;valeurs\n"
                "\"[PERSONNE_1]\";\"Nom de personne\";\"Jean Dupont | M. Dupont\"\n"
                "\"[SOCIETE_1]\";\"Société\";\"\"\n"
                "\"[LIEU_1]\";\"Lieu; ville\";\"dit \"\"Le Port\"\" | ligne 1  ligne 2 fin\"\n");
}

// In a"b" the final quote is doubled and then followed by the enclosing one, which makes three in
// a row.
TEST(TableCsv, QuoteDoublesQuotesAndBlanksLineEnds) {
  struct Case {
    const char* why;
    std::string field;
    std::string quoted;
  } const cases[] = {
      {"empty field still quoted", "", "\"\""},
      {"inner quotes doubled", "a\"b\"", "\"a\"\"b\"\"\""},
      {"CR LF gives two spaces", "a\r\nb", "\"a  b\""},
      {"semicolon needs nothing more", "a;b", "\"a;b\""},
  };
  for (const Case& c : cases) EXPECT_EQ(csv_quote(c.field), c.quoted) << c.why << ": " << c.field;
}

}  // namespace
}  // namespace vq::table
