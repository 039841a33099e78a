/*
 * Checks how sheet names are replaced wherever a workbook refers to them: in formulas, in
 * attributes, and in formula text that is also searched for terms to mask. The three functions
 * under test take the list of renames and work on one text at a time. The rewriting of plain text
 * returns a string in every case, while the other two return no value when nothing changes, so
 * that a caller can leave the original as it stands.
 */
#include "export/sheet_references.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vq::office {
namespace {

const std::string kMask = "\u2588\u2588\u2588\u2588\u2588\u2588";

TEST(SheetReferences, FollowRenames) {
  const std::vector<SheetRename> dupont = {{"Dupont", "Onglet 1"}};
  // Two renames, for references that name two sheets. In a 3-D reference one pair of quotes
  // surrounds both names, so renaming just one end still needs the whole pair written anew.
  const std::vector<SheetRename> two = {{"Dupont", "Onglet 1"}, {"Martin", "Onglet 2"}};
  // Old names match whole and with their case, and a new name is written in quotes even where it
  // would not need them, as 'B' shows. The swap of A and B shows why the text is read once: a
  // second pass would turn the new 'B' back into 'A'.
  const struct {
    const char* why;
    std::vector<SheetRename> renames;
    const char* text;
    const char* expected;
  } cases[] = {
      {"unquoted and quoted", dupont, "SUM(Dupont!A1:A9)+'Dupont'!B2", "SUM('Onglet 1'!A1:A9)+'Onglet 1'!B2"},
      {"at the start of the text", dupont, "Dupont!A1", "'Onglet 1'!A1"},
      {"a longer name ending in the old one", dupont, "MaDupont!A1", "MaDupont!A1"},
      {"a name with a dot", dupont, "Dupont.x!A1", "Dupont.x!A1"},
      {"no '!' after the name", dupont, "\"Dupont\"&Dupont", "\"Dupont\"&Dupont"},
      {"case counts", dupont, "dupont!A1+'dupont'!A1", "dupont!A1+'dupont'!A1"},
      {"an apostrophe inside a quoted name", {{"Client d'Orsay", "Onglet 2"}}, "'Client d''Orsay'!C3",
       "'Onglet 2'!C3"},
      {"a name with a blank is only read quoted", {{"Client d'Orsay", "Onglet 2"}}, "Client d'Orsay!C3",
       "Client d'Orsay!C3"},
      {"another sheet whose quoted name ends in the old one", dupont, "'x''Dupont'!A1", "'x''Dupont'!A1"},
      {"the new name is quoted, its apostrophe doubled, its '$' literal", {{"Dupont", "L'onglet $1"}}, "Dupont!A1",
       "'L''onglet $1'!A1"},
      {"letters beyond ASCII", {{"N\u00e9", "Onglet 1"}}, "N\u00e9!A1+AuN\u00e9!A1", "'Onglet 1'!A1+AuN\u00e9!A1"},
      {"one pass: a new name that is another's old name is not renamed again",
       {{"Feuil1", "Feuil2"}, {"Feuil2", "Onglet 3"}}, "Feuil1!A1+Feuil2!B1", "'Feuil2'!A1+'Onglet 3'!B1"},
      {"two sheets swapping names", {{"A", "B"}, {"B", "A"}}, "A!A1+B!B1", "'B'!A1+'A'!B1"},
      {"3-D reference, unquoted, one end renamed", dupont, "SUM(Dupont:Martin!A1)", "SUM('Onglet 1:Martin'!A1)"},
      {"3-D reference, quoted, both ends renamed", two, "SUM('Dupont:Martin'!A1)", "SUM('Onglet 1:Onglet 2'!A1)"},
      {"3-D reference of sheets that keep their names", dupont, "SUM(Feuil1:Feuil3!A1)", "SUM(Feuil1:Feuil3!A1)"},
      {"a range ending on a renamed sheet is no 3-D reference", two, "SUM(Feuil3!A1:Martin!B2)",
       "SUM(Feuil3!A1:'Onglet 2'!B2)"},
      {"a cell before ':' is no sheet name", two, "A1:Martin!B2", "A1:'Onglet 2'!B2"},
      {"another workbook's path is no 3-D reference", {{"C", "Onglet 1"}}, "'C:\\dossier\\[a.xlsx]Feuil1'!A1",
       "'C:\\dossier\\[a.xlsx]Feuil1'!A1"},
  };
  for (const auto& c : cases) EXPECT_EQ(rewrite_sheet_references(c.text, c.renames), c.expected) << c.why;
}

TEST(SheetReferences, RenameAttributeValue) {
  const std::vector<SheetRename> dupont = {{"Dupont", "Onglet 1"}};
  using Result = std::optional<std::string>;
  // The element and attribute decide how a value is read. As a name it must match entirely, so a
  // trailing blank prevents the rename; as a reference, the part before '!' is replaced. The same
  // "ref" value changes on worksheetSource but not on reference, and the prefix in "x:sheet" does
  // not matter.
  const struct {
    const char* element;
    const char* attribute;
    const char* value;
    Result expected;
  } cases[] = {
      {"sheet", "name", "Dupont", "Onglet 1"},
      {"sheet", "name", "dupont", std::nullopt},
      {"sheet", "name", "Dupont ", std::nullopt},
      {"sheet", "r:id", "Dupont", std::nullopt},
      {"sheet", "location", "Dupont!A1", "'Onglet 1'!A1"},
      {"hyperlink", "location", "'Dupont'!A1", "'Onglet 1'!A1"},
      {"hyperlink", "location", "Martin!A1", std::nullopt},
      {"worksheetSource", "sheet", "Dupont", "Onglet 1"},
      {"worksheetSource", "ref", "Dupont!A1:B9", "'Onglet 1'!A1:B9"},
      {"reference", "ref", "Dupont!A1:B9", std::nullopt},
      {"pivotArea", "x:sheet", "Dupont", "Onglet 1"},
      {"definedName", "name", "Dupont", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rename_attribute_value(c.element, c.attribute, c.value, dupont), c.expected)
        << c.element << " " << c.attribute << "=" << c.value;
  }
  // With no renames even a value that would match elsewhere gives no value.
  EXPECT_EQ(rename_attribute_value("sheet", "name", "Dupont", {}), std::nullopt);
}

TEST(SheetReferences, FormulaText) {
  const TermsPattern dupont = build_terms_regex(std::vector<ReplacementPair>{{"Dupont", kMask}});
  // A pattern built from no terms, so that these cases show the effect of the renames alone.
  const TermsPattern none = build_terms_regex({});
  const std::vector<SheetRename> rename = {{"Dupont", "Onglet 1"}};
  using Result = std::optional<std::string>;
  const struct {
    const char* why;
    // Held by reference: both patterns are declared above the table and live as long as it.
    const TermsPattern& terms;
    std::vector<SheetRename> renames;
    const char* formula;
    // The formula comes in unescaped, and a changed one goes out ready for XML, with '<' as &lt;
    // and '&' as &amp;. In the last case the rename also reaches inside the literal; as it runs
    // first, the old name is gone when the terms are searched and no mask appears. Searching first
    // would have masked it.
    Result expected;
  } cases[] = {
      {"only string literals change", dupont, {}, "IF(A1=\"Dupont\",\"oui\",\"non\")",
       "IF(A1=\"" + kMask + "\",\"oui\",\"non\")"},
      {"a name outside quotes stays", dupont, {}, "Dupont+1", std::nullopt},
      {"doubled quotes belong to the literal", dupont, {}, "\"say \"\"Dupont\"\"\"",
       "\"say \"\"" + kMask + "\"\"\""},
      {"a literal never closed stays", dupont, {}, "A1&\"Dupont", std::nullopt},
      {"a change is escaped again, quotes left as they are", none, rename, "IF(A1<3,Dupont!B1,\"x\")",
       "IF(A1&lt;3,'Onglet 1'!B1,\"x\")"},
      {"without a pattern only sheet references change", none, rename, "\"Dupont\"&Dupont!A1",
       "\"Dupont\"&amp;'Onglet 1'!A1"},
      {"a literal is searched after the rename", dupont, rename, "Dupont!A1&\"Dupont!A1\"",
       "'Onglet 1'!A1&amp;\"'Onglet 1'!A1\""},
  };
  for (const auto& c : cases) EXPECT_EQ(rewrite_formula_text(c.formula, c.renames, c.terms), c.expected) << c.why;
}

}  // namespace
}  // namespace vq::office
