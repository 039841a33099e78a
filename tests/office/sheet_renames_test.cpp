/*
 * Pins down which new names an export gives to spreadsheet tabs whose names contain treated
 * values. One table calls the fallback name generator directly; the other hands the planner block
 * replacements and compares the whole list of renames, so order and absent entries count too. The
 * two meet where a candidate built from the replacements is unusable: the expected name then has
 * the generator's form. Comparing names without regard to case matters in both tables and has a
 * test of its own.
 */
#include "export/sheet_renames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vq/text/unicode.h"

namespace vq::office {
namespace {

using Mode = records::ExportMode;

// Each block takes three bytes in UTF-8, so "Client " plus this mask is 13 characters but 25
// bytes; lengths and positions in these tests are in characters.
const std::string kMask = "\u2588\u2588\u2588\u2588\u2588\u2588";

// Only the names vary; the other two fields are the same for every sheet, so no expectation here
// may depend on them. The index in the vector is the sheet's position.
std::vector<SheetEntry> sheets_named(const std::vector<std::string>& names) {
  std::vector<SheetEntry> sheets;
  for (const std::string& name : names) sheets.push_back({std::nullopt, name, false});
  return sheets;
}

TEST(SheetRenames, UniqueSheetName) {
  // The last case shows the length limit: "Onglet 1" with five times " bis" has 28 characters and
  // is taken, a sixth would make 32, so a bracketed number is used instead; "(2)" is taken as
  // well, which leaves "(3)".
  const struct {
    const char* why;
    std::vector<std::string> names;
    // Zero-based, while the number in the name starts at one: position 2 gives "Onglet 3".
    std::uint32_t position;
    // Names already handed out in the same plan. They block a candidate just as existing sheet
    // names do, again whatever their case.
    std::vector<std::string> taken;
    const char* expected;
  } cases[] = {
      {"the sheet's number", {"Dupont", "Martin"}, 0, {}, "Onglet 1"},
      {"the third sheet", {"A", "B", "Dupont"}, 2, {}, "Onglet 3"},
      {"another sheet's name, case ignored", {"Dupont", "onglet 1"}, 0, {}, "Onglet 1 bis"},
      {"until no sheet has it", {"Dupont", "Onglet 1", "ONGLET 1 BIS"}, 0, {}, "Onglet 1 bis bis"},
      {"its own name does not count", {"Onglet 1"}, 0, {}, "Onglet 1"},
      {"a name given to another sheet", {"Dupont", "Martin"}, 0, {"ONGLET 1"}, "Onglet 1 bis"},
      {"never past 31 characters",
       {"Dupont", "Onglet 1", "Onglet 1 bis", "Onglet 1 bis bis", "Onglet 1 bis bis bis",
        "Onglet 1 bis bis bis bis", "Onglet 1 bis bis bis bis bis", "Onglet 1 (2)"},
       0, {}, "Onglet 1 (3)"},
  };
  for (const auto& c : cases) {
    const std::string name = unique_sheet_name(c.position, sheets_named(c.names), c.taken);
    EXPECT_EQ(name, c.expected) << c.why;
    // Guards the table itself: an expected name that broke the sheet naming rules would fail here
    // even if the function returned it.
    EXPECT_TRUE(is_valid_sheet_name(name)) << c.why;
  }
}

TEST(SheetRenames, SameSheetNameIgnoresCaseInEveryScript) {
  EXPECT_TRUE(same_sheet_name("\u00c9TAT", "\u00e9tat"));
  // The capital sigma stands against a final sigma. Lowercasing letter by letter gives the medial
  // form, which differs, so the comparison must treat both small sigmas as one letter.
  EXPECT_TRUE(same_sheet_name("\u0394\u03a5\u03a3", "\u03b4\u03c5\u03c2"));
  // Only case is ignored; an accent still makes a different name.
  EXPECT_FALSE(same_sheet_name("Etat", "\u00c9tat"));
}

TEST(SheetRenames, PlanSheetRenames) {
  constexpr std::size_t kSegments = 4;  // sheet k owns block 4 + k
  const struct {
    const char* why;
    std::vector<std::string> names;
    // Block number, then ranges of start, exclusive end and new text. In "Client Dupont" the range
    // 7 to 13 covers the six letters of "Dupont".
    BlockReplacements replacements;
    Mode mode;
    // Old and new name in sheet order. A sheet whose only range is skipped still has an entry,
    // with the same name twice; blocks outside the sheets' numbers leave the list empty.
    std::vector<SheetRename> expected;
  } cases[] = {
      {"masking gives the fixed name", {"Dupont"}, {{4, {{0, 6, "[PERSONNE_1]"}}}}, Mode::mask, {{"Dupont", "Onglet 1"}}},
      {"masking: the third sheet alone", {"A", "B", "Dupont"}, {{6, {{0, 6, kMask}}}}, Mode::mask,
       {{"Dupont", "Onglet 3"}}},
      {"masking beside a sheet that has the fixed name", {"Dupont", "onglet 1"}, {{4, {{0, 6, kMask}}}}, Mode::mask,
       {{"Dupont", "Onglet 1 bis"}}},
      {"a pseudonym without its brackets", {"Client Dupont"}, {{4, {{7, 13, "[PERSONNE_1]"}}}}, Mode::pseudonymise,
       {{"Client Dupont", "Client PERSONNE_1"}}},
      {"a generalised date", {"N\u00e9 12/03/1985"}, {{4, {{3, 13, "1985"}}}}, Mode::pseudonymise,
       {{"N\u00e9 12/03/1985", "N\u00e9 1985"}}},
      {"the mask is allowed", {"Client Dupont"}, {{4, {{7, 13, kMask}}}}, Mode::pseudonymise,
       {{"Client Dupont", "Client " + kMask}}},
      {"32 characters fall back", {"Dupont"}, {{4, {{0, 6, std::string(32, 'x')}}}}, Mode::pseudonymise, {{"Dupont", "Onglet 1"}}},
      {"31 characters do not", {"Dupont"}, {{4, {{0, 6, std::string(31, 'x')}}}}, Mode::pseudonymise,
       {{"Dupont", std::string(31, 'x')}}},
      {"a colon falls back", {"Dupont"}, {{4, {{0, 6, "a:b"}}}}, Mode::pseudonymise, {{"Dupont", "Onglet 1"}}},
      {"a slash falls back", {"Dupont"}, {{4, {{0, 6, "a/b"}}}}, Mode::pseudonymise, {{"Dupont", "Onglet 1"}}},
      {"a leading apostrophe falls back", {"Dupont"}, {{4, {{0, 6, "'PERSONNE_1"}}}}, Mode::pseudonymise, {{"Dupont", "Onglet 1"}}},
      {"so does a trailing one", {"Dupont"}, {{4, {{0, 6, "PERSONNE_1'"}}}}, Mode::pseudonymise, {{"Dupont", "Onglet 1"}}},
      {"a blank candidate falls back", {"Dupont"}, {{4, {{0, 6, "  "}}}}, Mode::pseudonymise, {{"Dupont", "Onglet 1"}}},
      {"another sheet's name, case ignored", {"Dupont", "personne_1"}, {{4, {{0, 6, "[PERSONNE_1]"}}}}, Mode::pseudonymise,
       {{"Dupont", "Onglet 1"}}},
      {"two sheets given one name: the second falls back", {"Dupont", "DUPONT"},
       {{4, {{0, 6, "[PERSONNE_1]"}}}, {5, {{0, 6, "[PERSONNE_1]"}}}}, Mode::pseudonymise,
       {{"Dupont", "PERSONNE_1"}, {"DUPONT", "Onglet 2"}}},
      {"a fallback avoids a name given to another sheet", {"Dupont", "Martin"},
       {{4, {{0, 6, "Onglet 2"}}}, {5, {{0, 6, "a:b"}}}}, Mode::pseudonymise,
       {{"Dupont", "Onglet 2"}, {"Martin", "Onglet 2 bis"}}},
      {"of two overlapping ranges the later one", {"abcdefghij"}, {{4, {{2, 8, "X"}, {5, 10, "Y"}}}}, Mode::pseudonymise,
       {{"abcdefghij", "abcdeY"}}},
      {"a range past the name is skipped", {"Dupont"}, {{4, {{0, 7, "X"}}}}, Mode::pseudonymise, {{"Dupont", "Dupont"}}},
      {"positions count characters", {"\u00c9lodie Martin"}, {{4, {{0, 6, "P"}}}}, Mode::pseudonymise,
       {{"\u00c9lodie Martin", "P Martin"}}},
      {"blocks that are no sheet names are passed over", {"Dupont"}, {{3, {{0, 1, "X"}}}, {5, {{0, 1, "X"}}}}, Mode::pseudonymise,
       {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plan_sheet_renames(c.replacements, kSegments, sheets_named(c.names), c.mode), c.expected)
        << c.why;
  }
}

}  // namespace
}  // namespace vq::office
