#include "vq/office/csv_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vq::office {
namespace {

std::vector<records::Block> blocks_of(const std::vector<std::string>& lines) {
  std::vector<records::Block> blocks;
  for (const std::string& line : lines) blocks.push_back({static_cast<std::uint32_t>(blocks.size()), "", line});
  return blocks;
}

TEST(CsvFields, Separator) {
  const struct {
    std::vector<std::string> lines;
    char32_t separator;
  } cases[] = {
      {{"a;b,c"}, U','},  // one of each: ',' wins the tie
      {{"a;b;c,d"}, U';'},
      {{"a\tb|c"}, U'|'},
      {{"a\tb,c"}, U'\t'},
      {{"name"}, U';'},
      {{"\"a;b\",c"}, U','},  // the ';' inside quotes is not counted
      {{"a\"b;c\";d,e"}, U','},  // a quote in the middle of a field flips too
      {{"", "  \t", "a,b", "a;b;c;d"}, U','},  // the first line with visible text, alone
      {{"", " "}, U';'},
      {{}, U';'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(detect_csv_separator(blocks_of(c.lines)), c.separator) << ::testing::PrintToString(c.lines);
  }
}

TEST(CsvFields, Splitting) {
  const struct {
    const char* line;
    char32_t separator;
    std::vector<FieldRange> fields;
    const char* texts;  // the fields' texts joined by '|'
  } cases[] = {
      {"", U';', {{0, 0}}, ""},
      {";", U';', {{0, 0}, {1, 1}}, "|"},
      {"a;b;", U';', {{0, 1}, {2, 3}, {4, 4}}, "a|b|"},
      {"\"x;y\";z", U';', {{1, 4}, {6, 7}}, "x;y|z"},
      {"\"ab\"\"cd\"", U';', {{1, 7}}, "ab\"\"cd"},  // the doubled quote stays doubled
      {"\"ab\"cd;x", U';', {{1, 3}, {7, 8}}, "ab|x"},  // cd belongs to no field
      {"\"open;x", U';', {{1, 7}}, "open;x"},
      {"ab\"c;d", U';', {{0, 4}, {5, 6}}, "ab\"c|d"},
      {"\u00e9;x", U';', {{0, 1}, {2, 3}}, "\u00e9|x"},  // characters, not bytes
      {"\"\u00e9\u00e9\";\U0001F600,b", U';', {{1, 3}, {5, 8}}, "\u00e9\u00e9|\U0001F600,b"},
      {"a\tb;c", U'\t', {{0, 1}, {2, 5}}, "a|b;c"},
      {"\"\"", U';', {{1, 1}}, ""},
      {"\"a\"", U';', {{1, 2}}, "a"},
  };
  for (const auto& c : cases) {
    const std::vector<FieldRange> fields = split_csv_line(c.line, c.separator);
    EXPECT_EQ(fields, c.fields) << c.line;
    const std::vector<char32_t> chars = line_characters(c.line);
    std::string texts;
    for (const FieldRange& field : fields) {
      if (&field != &fields.front()) texts += '|';
      texts += string_from_chars(std::span(chars).subspan(field.start, field.end - field.start));
    }
    EXPECT_EQ(texts, c.texts) << c.line;
  }
}

}  // namespace
}  // namespace vq::office
