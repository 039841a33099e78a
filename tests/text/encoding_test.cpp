// The UTF-8 <-> UTF-16 pair, the lossy reading of bytes and the byte offset
// <-> character index table, each with the ill-formed input it must survive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vq/text/unicode.h"

namespace vq::text {
namespace {

// The UTF-8 bytes of U+FFFD, used to build expected values where the output is UTF-8. Two counting
// rules are pinned here and must not be mixed up: next_code_point and utf8_to_utf16 give one
// U+FFFD per malformed byte, while lossy_utf8 gives one per cut sequence, so E2 82 before 'b' is
// two replacements for the former and one for the latter.
const std::string kReplacement = "\xEF\xBF\xBD";

TEST(NextCodePoint, DecodesEachFormAndReadsAMalformedByteAsOneReplacement) {
  struct Case {
    const char* why;
    std::string bytes;
    std::vector<char32_t> code_points;
  };
  // The text holding a null byte is built with an explicit length, since a plain literal would end
  // at that null.
  const std::vector<Case> cases = {
      {"ASCII, the null byte and DEL", std::string("a\0\x7F", 3), {U'a', 0, 0x7F}},
      {"the Latin-1 range", "\u0080\u00E9\u00FF", {0x80, 0xE9, 0xFF}},
      {"a letter and its combining mark", "e\u0301", {U'e', 0x301}},
      {"three and four bytes", "\u20AC\U0001F600\U0010FFFF", {0x20AC, 0x1F600, 0x10FFFF}},
      {"an encoded U+FFFD is itself", "\xEF\xBF\xBD", {0xFFFD}},
      {"a stray continuation byte", "\x80z", {0xFFFD, U'z'}},
      {"an overlong form", "\xC0\xAF", {0xFFFD, 0xFFFD}},
      {"an encoded surrogate", "\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
      {"a sequence cut by the end", "a\xE2\x82", {U'a', 0xFFFD, 0xFFFD}},
      {"a lead byte before ASCII", "\xC3z", {0xFFFD, U'z'}},
  };
  for (const Case& c : cases) {
    std::vector<char32_t> read;
    // The loop has no step of its own: it ends only because next_code_point moves pos forward on
    // each call, by a single byte when that byte is malformed.
    for (std::size_t pos = 0; pos < c.bytes.size();) read.push_back(next_code_point(c.bytes, pos));
    EXPECT_EQ(read, c.code_points) << c.why;
  }
}

TEST(IsValidUtf8, AgreesWhereverTheFaultSitsInAWordOfASCII) {
  // ASCII is skipped eight bytes at a time: a fault must be seen in every
  // place of such a word, in the bytes past the last whole one, and in a
  // sequence that a word's end cuts.
  struct Fault {
    const char* why;
    std::string bytes;
    bool valid;
  };
  const std::vector<Fault> faults = {
      {"a two-byte letter", "\u00E9", true},
      {"a four-byte character", "\U0001F600", true},
      {"an encoded U+FFFD", "\xEF\xBF\xBD", true},
      {"a stray continuation byte", "\x80", false},
      {"a byte that opens nothing", "\xFF", false},
      {"an overlong form", "\xE0\x80\xAF", false},
      {"an encoded surrogate", "\xED\xA0\x80", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"a lead byte before ASCII", "\xC3z", false},
      {"a third byte out of range", "\xE2\x82z", false},
  };
  for (const Fault& f : faults) {
    // Twenty lengths of prefix put the fault at each offset of an eight-byte word, with up to two
    // whole words before it. With 7 bytes before, a two-byte letter takes bytes 7 and 8 and so
    // straddles the first word's end. The tail of 'b' runs from 0 to 8 bytes and cannot complete a
    // sequence, as 'b' is no continuation byte.
    for (std::size_t before = 0; before < 20; ++before) {
      const std::string text = std::string(before, 'a') + f.bytes + std::string(before % 9, 'b');
      EXPECT_EQ(is_valid_utf8(text), f.valid) << f.why << " after " << before << " ASCII bytes";
    }
    // The eight letters fill one word, which leaves the shortened sequence in the bytes after it.
    // A one-byte fault would leave nothing but valid ASCII here, hence the size check below.
    const std::string cut = std::string(8, 'a') + f.bytes.substr(0, f.bytes.size() - 1);
    if (f.bytes.size() > 1) {
      EXPECT_FALSE(is_valid_utf8(cut)) << f.why << ", cut by the end of the text";
    }
  }
  EXPECT_TRUE(is_valid_utf8(""));
  // Null bytes are valid ASCII, and 64 of them make eight whole words with no tail.
  EXPECT_TRUE(is_valid_utf8(std::string(64, '\0')));
}

// The pair for U+1F600 comes from 0x1F600 - 0x10000 = 0xF600: the top ten bits, 0x3D, give D83D
// and the low ten, 0x200, give DE00.
TEST(Utf8ToUtf16, WritesSurrogatePairsAndReadsMalformedBytesAsNextCodePointDoes) {
  struct Case {
    const char* why;
    std::string utf8;
    std::u16string utf16;
  };
  // Some literals are split before a 'b' because a hex escape takes in every hex digit that
  // follows: "\x82b" would be read as one escape.
  const std::vector<Case> cases = {
      {"empty", "", u""},
      {"ASCII and BMP letters are one unit each", "Zo\u00e9 \u20ac", u"Zo\u00e9 \u20ac"},
      {"a character above U+FFFF is a high-low pair", "a\U0001F600b", u"a\xD83D\xDE00" u"b"},
      {"the last scalar value", "\U0010FFFF", u"\xDBFF\xDFFF"},
      {"a null byte is a character", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {"a cut sequence: one U+FFFD per byte", "a\xE2\x82" "b", u"a\uFFFD\uFFFD" u"b"},
      {"an encoded surrogate never becomes a surrogate unit", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"a stray continuation byte", "\x80", u"\uFFFD"},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8_to_utf16(c.utf8), c.utf16) << c.why;
}

// A high surrogate takes the next unit with it only if that unit is a low one. In D83D D83D DE00
// the first unit is therefore replaced alone and the other two give U+1F600.
TEST(Utf16ToUtf8, ReadsEachLoneSurrogateAsOneReplacement) {
  struct Case {
    const char* why;
    std::u16string utf16;
    std::string utf8;
  };
  const std::vector<Case> cases = {
      {"empty", u"", ""},
      {"BMP characters", u"\u00c9t\u00e9 \u20ac", "\u00c9t\u00e9 \u20ac"},
      {"a high-low pair is one character", u"\xD83D\xDE00", "\U0001F600"},
      {"a high surrogate at the end", u"A\xD83D", "A" + kReplacement},
      {"a high surrogate before a letter: the letter is kept", u"\xD83D" u"A", kReplacement + "A"},
      {"a low surrogate alone", u"\xDE00", kReplacement},
      {"low then high is no pair", u"\xDE00\xD83D", kReplacement + kReplacement},
      {"a second high surrogate still pairs with the low after it", u"\xD83D\xD83D\xDE00",
       kReplacement + "\U0001F600"},
      {"a null unit is a character", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) {
    const std::string utf8 = utf16_to_utf8(c.utf16);
    EXPECT_EQ(utf8, c.utf8) << c.why;
    // A surrogate written out as three bytes would fail this check, so the output must be
    // well-formed even when the input is not.
    EXPECT_TRUE(is_valid_utf8(utf8)) << c.why;
  }
}

TEST(Utf16ToUtf8, ValidTextGoesThereAndBackUnchanged) {
  // Only valid text can make the round trip: a malformed byte would come back as the three bytes
  // of U+FFFD.
  for (const std::string text : {"", "L\u2019\u00e9t\u00e9 \u00e0 Z\u00fcrich", "\u4e2d\u6587 \U0001F600\U00010348"})
    EXPECT_EQ(utf16_to_utf8(utf8_to_utf16(text)), text) << text;
}

// Bytes share one replacement only while they could still begin a valid sequence. F0 9F 98 could,
// so it counts once; A0 cannot follow ED, so ED A0 80 counts three times.
TEST(LossyUtf8, ReplacesEachMaximalIllFormedSubpartOnce) {
  struct Case {
    const char* why;
    std::string bytes;
    std::string text;
  };
  const std::string r = kReplacement;
  const std::vector<Case> cases = {
      {"well-formed text is kept", "Été €😀", "Été €😀"},
      {"a stray continuation byte", "a\x80" "b", "a" + r + "b"},
      {"a sequence cut short is one replacement", "a\xE2\x82" "b", "a" + r + "b"},
      {"cut short at the very end", "a\xF0\x9F\x98", "a" + r},
      {"two bytes that open nothing", "\xFF\xFE", r + r},
      {"an overlong form is two", "\xC0\xAF", r + r},
      {"a surrogate is three", "\xED\xA0\x80", r + r + r},
      {"above U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
      {"a good character right after a cut one is kept", "\xC3" "\xC3\xA9", r + "é"},
  };
  for (const Case& c : cases) EXPECT_EQ(lossy_utf8(c.bytes), c.text) << c.why;
}

TEST(CharOffsets, ConvertsBothWaysAndRoundsAnOffsetInsideACharacterUp) {
  // "a" (1 byte), "é" (2), "€" (3), "😀" (4), "b" (1): characters start at
  // bytes 0, 1, 3, 6 and 10; the text is 11 bytes long.
  const std::string text = "a\u00e9\u20ac\U0001F600b";
  const CharOffsets offsets(text);
  ASSERT_EQ(offsets.char_count(), 5u);

  struct Case {
    std::size_t byte_offset;
    std::size_t char_index;
    const char* why;
  };
  // Rounding up makes several offsets share an index: 8 lies inside the character at bytes 6 to 9,
  // so it gives 4, just as 10 does.
  const Case cases[] = {
      {0, 0, "the start"},
      {1, 1, "a two-byte character starts here"},
      {2, 2, "inside 'é': the next character"},
      {6, 3, "the four-byte character"},
      {8, 4, "inside the four-byte character"},
      {10, 4, "the last character"},
      {11, 5, "the end is the character count"},
  };
  for (const Case& c : cases) EXPECT_EQ(offsets.char_index(c.byte_offset), c.char_index) << c.why;

  // Six entries for five characters: the last is the text's length, so the character count is
  // itself a valid index. Index to byte and back is exact, but byte to index and back is not, as 8
  // would return as 10.
  const std::size_t starts[] = {0, 1, 3, 6, 10, 11};
  for (std::size_t i = 0; i < std::size(starts); ++i) {
    EXPECT_EQ(offsets.byte_offset(i), starts[i]) << "character " << i;
    EXPECT_EQ(offsets.char_index(offsets.byte_offset(i)), i) << "character " << i << " there and back";
  }
}

TEST(CharOffsets, EmptyTextAndMalformedBytes) {
  const CharOffsets empty("");
  EXPECT_EQ(empty.char_count(), 0u);
  EXPECT_EQ(empty.char_index(0), 0u);
  EXPECT_EQ(empty.byte_offset(0), 0u);

  // Each byte next_code_point cannot place is one character, so the count
  // agrees with a reader that steps through the text.
  const CharOffsets malformed("a\xE2\x82" "b");
  EXPECT_EQ(malformed.char_count(), 4u);
  // The characters start at bytes 0, 1, 2 and 3, so 'b' is number 3; counting the cut sequence
  // once, as lossy_utf8 does, would make it number 2.
  EXPECT_EQ(malformed.char_index(3), 3u);
}

}  // namespace
}  // namespace vq::text
