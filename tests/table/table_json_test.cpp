/*
 * Fixes the JSON form of a table from both sides. The writer is held to its exact text, which is
 * then read back and compared with the table. The reader runs through rows of hand-written JSON:
 * accepted ones are compared field by field, refused ones by the complete message with its line
 * and column. Member order, blanks and unknown members are free, while types, ranges and missing
 * or repeated members are not.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "vq/table/table.h"

namespace vq::table {
namespace {

// One entry has two values and the other none, so an empty list has to survive the round trip.
Table sample_table() {
  Table t;
  t.version = 1;
  t.document = "contrat-pseudonymise.docx";
  t.created = 1760000000;
  t.entries = {
      {"[PERSONNE_1]", "Nom de personne", {"Jean Dupont", "M. Dupont"}},
      {"[SOCIETE_1]", "Société", {}},
  };
  return t;
}

TEST(TableJson, EmptyTableIsWrittenCompactAndReadsBackEqual) {
  // version is left at its default, which the expected text shows to be 1.
  Table t;
  t.document = "vide.pdf";
  t.created = 0;
  const std::string json = table_to_json(t);
  EXPECT_EQ(json, R"({"version":1,"document":"vide.pdf","created":0,"entries":[]})");
  auto back = parse_table_json(json);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(*back, t);
}

// The slash, the accented letters and 0x7F are written as they stand. Control characters below
// 0x20 use the short escape where JSON has one, as for line feed and tab, and otherwise four
// lower-case hex digits: 0x1F gives 001f after the u.
TEST(TableJson, EscapesOnlyQuotesBackslashAndControlCharacters) {
  Table t;
  t.document = "a/b";
  t.created = 42;
  t.entries = {{"[PERSONNE_1]", "Nom de personne",
                {"dit \"le \\ grand\"\nà\tParis", "é/\x1f\x7f", std::string("\b\f\r\x01", 4)}}};
  const std::string json = table_to_json(t);
  EXPECT_EQ(json,
            "{\"version\":1,\"document\":\"a/b\",\"created\":42,\"entries\":[{\"pseudonym\":\"[PERSONNE_1]\","
            "\"category\":\"Nom de personne\",\"values\":[\"dit \\\"le \\\\ grand\\\"\\nà\\tParis\","
            "\"é/\\u001f\x7f\",\"\\b\\f\\r\\u0001\"]}]}");
  auto back = parse_table_json(json);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(*back, t);
}

TEST(TableJson, NewTableIsVersionOneCreatedNow) {
  // Whole seconds, taken before the call, so the lower bound holds even when both fall within the
  // same second. The upper bound leaves five seconds for a slow machine.
  const auto before = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch()).count();
  const Table t = new_table("sortie.pdf", sample_table().entries);
  EXPECT_EQ(t.version, 1u);
  EXPECT_EQ(t.document, "sortie.pdf");
  EXPECT_EQ(t.entries, sample_table().entries);
  EXPECT_GE(t.created, static_cast<std::uint64_t>(before));
  EXPECT_LE(t.created, static_cast<std::uint64_t>(before) + 5);
}

TEST(TableJson, SampleTableRoundTrips) {
  const Table t = sample_table();
  auto back = parse_table_json(table_to_json(t));
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(*back, t);
}

// Accepted inputs all mean the table {version 1, "d", created 5, one entry}
// unless the row says otherwise.
struct AcceptCase {
  const char* why;
  std::string json;
  std::uint32_t version = 1;
  std::uint64_t created = 5;
};

// In the array forms position replaces the name, so the values must follow the declared order:
// version, document, created, entries. The last row needs true 64-bit reading, since
// 18446744073709551615 has no exact double and would be changed on its way through one.
TEST(TableJson, ReaderAcceptsEveryFormOfTheSameTable) {
  const std::string entry = R"({"pseudonym":"[P_1]","category":"c","values":["v"]})";
  const AcceptCase cases[] = {
      {"declared order", R"({"version":1,"document":"d","created":5,"entries":[)" + entry + "]}"},
      {"members reordered", R"({"entries":[)" + entry + R"(],"created":5,"document":"d","version":1})"},
      {"unknown members of every kind skipped",
       R"({"x":{"a":[1,{"b":null}]},"version":1,"y":[true,false,"s\"",-1.5e3],"document":"d","created":5,)"
       R"("entries":[{"values":["v"],"z":null,"category":"c","pseudonym":"[P_1]"}]})"},
      {"blanks around every token", " \n\t{ \"version\" : 1 ,\r\n \"document\" : \"d\" , \"created\" : 5 , "
                                     "\"entries\" : [ " + entry + " ] } \n"},
      {"table as a four-element array", R"([1,"d",5,[)" + entry + "]]"},
      {"entry as a three-element array", R"({"version":1,"document":"d","created":5,"entries":[["[P_1]","c",["v"]]]})"},
      {"escaped slash and unicode escapes", R"({"version":1,"document":"\u0064","created":5,"entries":[)"
                                            R"({"pseudonym":"[P\u005f1]","category":"c","values":["\/v"]}]})"},
      {"version 7 is kept, not checked", R"({"version":7,"document":"d","created":5,"entries":[)" + entry + "]}", 7},
      {"largest version and created", R"({"version":4294967295,"document":"d","created":18446744073709551615,)"
                                      R"("entries":[)" + entry + "]}", 4294967295u, 18446744073709551615ull},
  };
  for (const AcceptCase& c : cases) {
    auto t = parse_table_json(c.json);
    ASSERT_TRUE(t.has_value()) << c.why << "\n" << c.json << "\n" << t.error();
    EXPECT_EQ(t->version, c.version) << c.why;
    EXPECT_EQ(t->created, c.created) << c.why;
    ASSERT_EQ(t->entries.size(), 1u) << c.why;
    // The row with the escaped slash yields /v instead of v. It is recognised by its name, so
    // renaming that row means changing this line as well.
    const Correspondence expected_entry{"[P_1]", "c", {c.why == std::string("escaped slash and unicode escapes") ? "/v" : "v"}};
    EXPECT_EQ(t->entries[0], expected_entry) << c.why;
    EXPECT_EQ(t->document, "d") << c.why;
  }
}

// The two escapes are the halves of U+1F600, four bytes in UTF-8. They have to be joined before
// encoding, as neither half is a character by itself.
TEST(TableJson, SurrogatePairEscapeDecodesToOneCharacter) {
  auto t = parse_table_json(R"({"version":1,"document":"\ud83d\ude00","created":0,"entries":[]})");
  ASSERT_TRUE(t.has_value()) << t.error();
  EXPECT_EQ(t->document, "\xF0\x9F\x98\x80");
}

struct RefuseCase {
  const char* why;
  std::string json;
  std::string error;
};

// All brackets are opened before the first is closed, so a depth of 2 gives [[]].
std::string nested_arrays(int depth) { return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']'); }

// Columns are numbered from 1 in each line, and 0 means that nothing was read. A refused number is
// reported at its last character, because it is read whole first: -1 starts at column 12 and gives
// 13. A null in place of a string is reported where it starts. Missing members come to light at
// the closing brace, since they could still follow until then: {"version":1,"document":"d"} has 28
// characters and gives column 28.
TEST(TableJson, ReaderRefusesWithTheFirstFaultAndItsPosition) {
  // In the last row the object is level 1 and its brackets begin at column 6. The 128th bracket is
  // therefore level 129 and stands at column 133, where reading stops.
  const RefuseCase cases[] = {
      {"empty text", "", "EOF while parsing a value at line 1 column 0"},
      {"text after the table", R"({"version":1,"document":"d","created":0,"entries":[]} x)",
       "trailing characters at line 1 column 55"},
      {"a second table", R"([1,"d",0,[]][1,"d",0,[]])", "trailing characters at line 1 column 13"},
      {"three-element table array", R"([1,"d",0])", "invalid length 3, expected struct Table with 4 elements at line 1 column 9"},
      {"five-element table array", R"([1,"d",0,[],1])", "invalid length, expected struct Table with 4 elements at line 1 column 13"},
      {"two-element entry array", R"([1,"d",0,[["p","c"]]])",
       "invalid length 2, expected struct Correspondence with 3 elements at line 1 column 19"},
      {"first missing member in declared order", R"({"version":1,"document":"d"})",
       "missing field `created` at line 1 column 28"},
      {"missing entries reported where the object ends", "{\"version\":1,\"document\":\"d\",\n\"created\":0\n}",
       "missing field `entries` at line 3 column 1"},
      {"missing entry member", R"({"version":1,"document":"d","created":0,"entries":[{"pseudonym":"p","values":[]}]})",
       "missing field `category` at line 1 column 80"},
      {"duplicate member", R"({"version":1,"version":1,"document":"d","created":0,"entries":[]})",
       "duplicate field `version` at line 1 column 23"},
      {"negative version", R"({"version":-1,"document":"d","created":0,"entries":[]})",
       "invalid value: negative integer, expected u32 at line 1 column 13"},
      {"fractional version", R"({"version":1.5,"document":"d","created":0,"entries":[]})",
       "invalid type: floating point, expected u32 at line 1 column 14"},
      {"version with an exponent", R"({"version":1e0,"document":"d","created":0,"entries":[]})",
       "invalid type: floating point, expected u32 at line 1 column 14"},
      {"version above 32 bits", R"({"version":4294967296,"document":"d","created":0,"entries":[]})",
       "invalid value: integer too large, expected u32 at line 1 column 21"},
      {"created above 64 bits", R"({"version":1,"document":"d","created":18446744073709551616,"entries":[]})",
       "invalid value: integer too large, expected u64 at line 1 column 58"},
      {"leading zero", R"({"version":01,"document":"d","created":0,"entries":[]})", "invalid number at line 1 column 13"},
      {"version as a string", R"({"version":"1","document":"d","created":0,"entries":[]})",
       "invalid type: string, expected u32 at line 1 column 12"},
      {"null document", R"({"version":1,"document":null,"created":0,"entries":[]})",
       "invalid type: null, expected a string at line 1 column 25"},
      {"null value", R"([1,"d",0,[["p","c",[null]]]])", "invalid type: null, expected a string at line 1 column 21"},
      {"null entries", R"([1,"d",0,null])", "invalid type: null, expected a sequence at line 1 column 10"},
      {"string where the table stands", R"("table")", "invalid type: string, expected struct Table at line 1 column 1"},
      {"number where an entry stands", R"([1,"d",0,[5]])", "invalid type: number, expected struct Correspondence at line 1 column 11"},
      {"trailing comma", R"([1,"d",0,[],])", "trailing comma at line 1 column 13"},
      {"unterminated string", R"([1,"d)", "EOF while parsing a string at line 1 column 5"},
      {"raw control character in a string", "[1,\"a\x01\",0,[]]",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 6"},
      {"invalid UTF-8 in a string", "[1,\"\xC3\x28\",0,[]]", "invalid unicode code point at line 1 column 4"},
      {"lone surrogate", R"([1,"\ud83d",0,[]])", "lone leading surrogate in hex escape at line 1 column 10"},
      {"unknown escape", R"([1,"\q",0,[]])", "invalid escape at line 1 column 6"},
      {"unknown member that is not JSON", R"({"x":tru,"version":1})", "expected value at line 1 column 6"},
      {"129 nested containers", R"({"x":)" + nested_arrays(128) + "}", "recursion limit exceeded at line 1 column 133"},
  };
  for (const RefuseCase& c : cases) {
    auto t = parse_table_json(c.json);
    ASSERT_FALSE(t.has_value()) << c.why << "\n" << c.json;
    // The whole message is compared, so a change of wording or of position in the reader shows up
    // here.
    EXPECT_EQ(t.error(), c.error) << c.why << "\n" << c.json;
  }
}

TEST(TableJson, ReaderAllowsNestingOfExactly128) {
  // The table's own object is the first level.
  const std::string json = R"({"x":)" + nested_arrays(127) + R"(,"version":1,"document":"d","created":0,"entries":[]})";
  auto t = parse_table_json(json);
  EXPECT_TRUE(t.has_value()) << t.error();
}

}  // namespace
}  // namespace vq::table
