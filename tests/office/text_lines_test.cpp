/*
 * Checks how plain text and CSV files are decoded and cut into lines. Each case opens bytes as an
 * office document and compares the lines with their terminators, which are kept in two lists of
 * equal length. Joined in turn, the two give back the decoded text without its byte order mark. In
 * text files every line feed cuts, while in CSV files a line break inside a quoted field stays in
 * its record.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "package_fixtures.h"
#include "vq/office/office_document.h"

namespace vq::office {
namespace {

using testing::bytes_of;

// The lists run in parallel: ends[i] is the terminator after lines[i], and the last one is empty
// because no terminator follows the last line.
struct TextCase {
  std::string bytes;
  std::vector<std::string> lines;
  std::vector<std::string> ends;
  const char* why;
};

TEST(TextLines, DecodesAndCutsLines) {
  // The UTF-16 cases pass their length explicitly, since their zero bytes would otherwise end the
  // string early. Literals are split after "\xD8" because the letter "a" that follows would be
  // read as another hex digit.
  const TextCase cases[] = {
      {"", {""}, {""}, "an empty file gives one empty line"},
      {"\xEF\xBB\xBF", {""}, {""}, "a mark alone gives one empty line"},
      {"a\nb\n", {"a", "b", ""}, {"\n", "\n", ""}, "a final line feed leaves an empty last line"},
      {"a\r\nb\nc", {"a", "b", "c"}, {"\r\n", "\n", ""}, "mixed terminators are kept"},
      {"a\rb\n\r\n", {"a\rb", "", ""}, {"\n", "\r\n", ""}, "a lone CR stays in its line"},
      {"\xEF\xBB\xBFl'\xC3\xA9t\xC3\xA9", {"l'\u00e9t\u00e9"}, {""}, "UTF-8 behind its mark"},
      {"caf\xC3\xA9 \xFF", {"caf\u00c3\u00a9 \u00ff"}, {""},
       "one invalid byte: the whole file is Windows-1252, a UTF-8 \u00e9 reads as two characters"},
      {"l\x92\xE9t\xE9", {"l\u2019\u00e9t\u00e9"}, {""}, "0x92 is the typographic apostrophe"},
      {"\x80 \x9C \x85 \x81", {"\u20ac \u0153 \u2026 \u0081"}, {""},
       "euro, oe, ellipsis; 0x81 is undefined and stays a C1 control"},
      {std::string("\xFF\xFE" "l\0\x19\x20\xE9\0\n\0x\0", 12), {"l\u2019\u00e9", "x"}, {"\n", ""}, "UTF-16 LE with its mark"},
      {std::string("\xFE\xFF\0l\x20\x19\0\xE9\0\r\0\n\xD8\x3D\xDE\x00", 16), {"l\u2019\u00e9", "\U0001F600"},
       {"\r\n", ""}, "UTF-16 BE with its mark, a surrogate pair"},
      {std::string("\xFF\xFE" "\x3D\xD8" "a\0" "b", 7), {"\uFFFDa\uFFFD"}, {""},
       "UTF-16 LE: a lone high surrogate before a letter, then an odd last byte"},
  };
  for (const TextCase& c : cases) {
    auto document = open_office_document(bytes_of(c.bytes), 3);
    ASSERT_TRUE(document.has_value()) << c.why;
    const TextLines* text = document->text_lines();
    // Fatal, as the next lines read through the pointer.
    ASSERT_NE(text, nullptr) << c.why;
    EXPECT_EQ(text->lines, c.lines) << c.why;
    EXPECT_EQ(text->line_ends, c.ends) << c.why;
    const auto blocks = document_blocks(*document);
    // Each line makes one block, empty ones included, so a block's index is also its line number
    // counted from zero.
    ASSERT_EQ(blocks.size(), c.lines.size()) << c.why;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      EXPECT_EQ(blocks[i].index, i) << c.why;
      EXPECT_EQ(blocks[i].text, c.lines[i]) << c.why;
      EXPECT_EQ(blocks[i].label, "") << c.why;
    }
  }
}

TEST(TextLines, CsvAndUnknownKindsReadAsText) {
  // The kind is a plain byte; a value such as 255 that names no format is read as text and not
  // refused.
  for (const std::uint8_t kind : {std::uint8_t{4}, std::uint8_t{255}}) {
    auto document = open_office_document(bytes_of("a;b\r\nc;d"), kind);
    ASSERT_TRUE(document.has_value());
    ASSERT_NE(document->text_lines(), nullptr);
    EXPECT_EQ(document->text_lines()->lines, (std::vector<std::string>{"a;b", "c;d"}));
  }
}

TEST(TextLines, CsvRecordsKeepTheLineBreaksOfQuotedFields) {
  struct Case {
    std::string bytes;
    std::vector<std::string> records;
    std::vector<std::string> ends;
    const char* why;
  };
  // Most cases turn on when a quote opens a field: only at the field's start, up to the next quote
  // that is not doubled. If the file ends before that quote comes, the cut goes back to plain
  // lines, so one stray quote cannot swallow the rest of the file.
  const Case cases[] = {
      {"\xEF\xBB\xBFNom;Note\r\nJean;\"ligne 1\r\nligne 2\"\r\nPaul;x\r\n",
       {"Nom;Note", "Jean;\"ligne 1\r\nligne 2\"", "Paul;x", ""}, {"\r\n", "\r\n", "\r\n", ""},
       "a quoted field over two lines stays in its record, its CRLF kept"},
      {"a;\"1\n2\n3\";b\nc;d", {"a;\"1\n2\n3\";b", "c;d"}, {"\n", ""}, "three lines in one field"},
      {"a;\"x\"\"\ny\"\nz", {"a;\"x\"\"\ny\"", "z"}, {"\n", ""}, "a doubled quote does not close the field"},
      {"a;b\"c\nd;e", {"a;b\"c", "d;e"}, {"\n", ""}, "a quote inside an unquoted field opens nothing"},
      {"a;\"x\"y\nz", {"a;\"x\"y", "z"}, {"\n", ""}, "text after a closing quote belongs to no field"},
      {"\"a;b\nc\",d\ne,f", {"\"a;b\nc\",d", "e,f"}, {"\n", ""},
       "the separator is read from the first line: ';' stands inside the quotes"},
      {"a;\"open\nb;c\n", {"a;\"open", "b;c", ""}, {"\n", "\n", ""},
       "a quote open to the end of the file cuts nothing: lines as they are"},
      {"a\tb\n\"x\ty\"\t\"1\n2\"\n", {"a\tb", "\"x\ty\"\t\"1\n2\"", ""}, {"\n", "\n", ""}, "a TSV file"},
  };
  for (const Case& c : cases) {
    auto document = open_office_document(bytes_of(c.bytes), kCsvKind);
    ASSERT_TRUE(document.has_value()) << c.why;
    EXPECT_EQ(document->text_lines()->lines, c.records) << c.why;
    EXPECT_EQ(document->text_lines()->line_ends, c.ends) << c.why;
    // The same bytes opened as text show that quoting matters to CSV alone. The first case gives
    // five lines against four records; cases without a joined record give equal counts, hence the
    // "at least".
    const auto as_text = open_office_document(bytes_of(c.bytes), 3);
    EXPECT_GE(as_text->text_lines()->lines.size(), c.records.size()) << "a text file is still cut at every line feed";
  }
}

}  // namespace
}  // namespace vq::office
