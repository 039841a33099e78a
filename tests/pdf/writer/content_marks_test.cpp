// Which texts of marked content name a removed value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "writer/redaction_steps.h"

namespace vq::pdf {
namespace {

// The values are passed already folded, in lower case and without accents, the form removed_values
// returns in the test below; the property is passed raw and folded by the call. A match has to end
// where a word ends, so marie is not found inside Mariette.
TEST(NamesAValue, AWholeWordFoldedLikeTheValue) {
  const std::vector<std::string> values{"jean zorbec", "marie"};
  struct Case {
    const char* property;
    bool names;
    const char* why;
  };
  const Case cases[] = {
      {"Photo de Jean Zorbec", true, "the value inside a sentence"},
      {"PHOTO DE JEAN ZORBEC.", true, "case and punctuation do not hide it"},
      {"Dossier de Marie", true, "the value ends the text"},
      {"Mariette et Paul", false, "a longer word is another name"},
      {"Photo du bureau", false, "nothing of the values"},
      {"Jean Zorbec\xc3\xa9", false, "a letter outside ASCII still continues the word"},
  };
  for (const Case& c : cases) EXPECT_EQ(names_a_value(c.property, values), c.names) << c.property << ": " << c.why;
}

// The characters have indexes 0 to 4 and a range leaves out its end: 0..3 gives Jér, folded to
// jer, and the second item with the same range adds nothing. 4..40 runs past the last character
// and is cut there, leaving x.
TEST(RemovedValues, TheFoldedTextOfEachItemOnceBlankOnesLeftOut) {
  std::vector<PageChar> chars;
  for (const char* t : {"J", "é", "r", " ", "x"}) chars.push_back(PageChar{.text = t});
  records::ReplacementItem jer, again, blank, past_end;
  const auto range = [](records::ReplacementItem& item, std::size_t start, std::size_t end) {
    item.start = records::CharIndex{start};
    item.end = records::CharIndex{end};
  };
  range(jer, 0, 3);
  range(again, 0, 3);
  range(blank, 3, 4);
  range(past_end, 4, 40);
  const std::vector<const records::ReplacementItem*> items{&jer, &again, &blank, &past_end};
  EXPECT_EQ(removed_values(items, chars), (std::vector<std::string>{"jer", "x"}));
}

}  // namespace
}  // namespace vq::pdf
