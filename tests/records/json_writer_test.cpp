// The writer's own forms: floats, strings and the structure's commas, to the
// byte; and the records' edge cases that every answer to the interface meets.
#include "vq/records/json_writer.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "vq/records/json.h"

namespace vq::records {
namespace {

// Fixed form holds from 1e-6 up to but not including 1e13, and an exponent is used outside. For
// 123456789 the nearest float is 123456792; the eight digits 12345679 are enough to read it back,
// and a zero fills the units, hence 123456790.0.
TEST(JsonWriterFloat, Table) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float value;
    const char* json;
    const char* why;
  } cases[] = {
      {12.0f, "12.0", "whole numbers keep a fraction"},
      {0.0f, "0.0", "zero"},
      {-0.0f, "-0.0", "negative zero keeps its sign, as it reads back"},
      {0.1f, "0.1", "the float's own shortest digits, not the double's"},
      {-2.25f, "-2.25", "negative"},
      {1e-6f, "0.000001", "smallest fixed form"},
      {9.99e-7f, "9.99e-7", "below 1e-6: exponent"},
      {1e-7f, "1e-7", "no leading zeros in the exponent"},
      {123456789.0f, "123456790.0", "shortest digits padded to the units"},
      {9999999e6f, "9999999000000.0", "just below 1e13: fixed"},
      {1e13f, "1e13", "1e13: exponent without '+'"},
      {3.4028235e38f, "3.4028235e38", "largest float"},
      {std::numeric_limits<float>::denorm_min(), "1e-45", "smallest subnormal"},
      {inf, "null", "infinity"},
      {-inf, "null", "negative infinity"},
      {std::numeric_limits<float>::quiet_NaN(), "null", "NaN"},
      {612.0f, "612.0", "page height"},
      {80.25f, "80.25", "exact binary fraction"},
  };
  for (const Case& c : cases) EXPECT_EQ(float_json(c.value), c.json) << c.why;
}

// Every finite float written reads back as itself: sampled over all bit
// patterns.
TEST(JsonWriterFloat, ReadsBackAsTheSameFloat) {
  // A fixed seed gives the same floats on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (int i = 0; i < 200000; ++i) {
    // The generator's result type may be wider than 32 bits, and bit_cast needs both sizes to be
    // equal.
    const auto bits = static_cast<std::uint32_t>(rng());
    const float f = std::bit_cast<float>(bits);
    // Infinities and NaN are written as null and cannot be read back; the table covers them.
    if (!std::isfinite(f)) continue;
    const std::string json = float_json(f);
    float back = 0;
    const auto result = std::from_chars(json.data(), json.data() + json.size(), back);
    ASSERT_EQ(result.ec, std::errc()) << json;
    // Bits are compared rather than values, since -0.0 == 0.0 would hide a lost sign.
    ASSERT_EQ(std::bit_cast<std::uint32_t>(back), bits) << json;
    // A point or an exponent must be present, so that a whole number such as 12 is still seen as a
    // float.
    ASSERT_TRUE(json.find_first_of(".e") != std::string::npos) << json;
  }
}

// The strings carry their lengths because one of them holds a NUL, where a plain C string would
// end. The literal after \xff is split because the b would otherwise be taken as another
// hexadecimal digit.
TEST(JsonWriterString, Escapes) {
  struct Case {
    std::string text;
    std::string json;
    const char* why;
  } cases[] = {
      {"a\"b", R"("a\"b")", "double quote"},
      {"a\\b", R"("a\\b")", "backslash"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")", "short control escapes"},
      {std::string("\x01\x1f\0", 3), R"("\u0001\u001f\u0000")", "other controls in lower-case hex"},
      {"a/b", R"("a/b")", "solidus copied"},
      {"\u00e9\u20ac", "\"\u00e9\u20ac\"", "accents and the euro sign as UTF-8"},
      {"\x7f", "\"\x7f\"", "DEL is no control for JSON"},
      {"a\xff" "b", "\"a\uFFFDb\"", "a stray byte becomes U+FFFD"},
      {"", R"("")", "empty"},
  };
  for (const Case& c : cases) {
    // A writer keeps adding to its text, so each case needs a new one.
    JsonWriter out;
    out.string(c.text);
    EXPECT_EQ(out.text(), c.json) << c.why;
  }
}

// Long texts are scanned several bytes at a time: a character to escape (or
// the space and DEL, which are not) at every place of a text longer than two
// such steps, also as a key, is written as in a short text.
TEST(JsonWriterString, EscapesAtEveryPlaceOfALongText) {
  struct Case {
    std::string character;
    std::string json;
  } cases[] = {
      {"\"", "\\\""}, {"\\", "\\\\"}, {"\n", "\\n"}, {std::string(1, '\0'), "\\u0000"},
      {"\x1f", "\\u001f"}, {" ", " "}, {"\x7f", "\x7f"}, {"\u00e9", "\u00e9"}, {"\xff", "\uFFFD"},
  };
  // The character stands at places 0 to 19 among 20 plain ones, so at least one plain character
  // always follows it.
  constexpr std::size_t kLength = 20;
  for (const Case& c : cases) {
    for (std::size_t at = 0; at < kLength; ++at) {
      // The a's before and the b's after show at once if a character next to the escape is lost or
      // written twice.
      const std::string text = std::string(at, 'a') + c.character + std::string(kLength - at, 'b');
      const std::string json = std::string(at, 'a') + c.json + std::string(kLength - at, 'b');
      JsonWriter out;
      out.begin_object();
      out.key("k");
      out.string(text);
      // The same text goes through key() as well as string(), and a key needs a value after it,
      // here null.
      out.key(text);
      out.null();
      out.end_object();
      EXPECT_EQ(out.text(), "{\"k\":\"" + json + "\",\"" + json + "\":null}") << c.json << " at " << at;
    }
  }
  // A long plain text is not put together on the stack.
  const std::string long_text(300, 'x');
  JsonWriter out;
  out.begin_object();
  // The long key comes first in the object, with no comma before it; the short key after it must
  // bring one.
  out.key(long_text);
  out.string(long_text);
  out.key("k");
  out.string(long_text);
  out.end_object();
  EXPECT_EQ(out.text(), "{\"" + long_text + "\":\"" + long_text + "\",\"k\":\"" + long_text + "\"}");
}

// Closing a nested array or object must bring back the state of the one around it: "b" needs its
// comma although the array before it is empty, and so does the 0 after the object.
TEST(JsonWriterStructure, CommasOnlyBetweenMembersAndElements) {
  JsonWriter out;
  out.begin_array();
  out.begin_object();
  out.key("a");
  out.begin_array();
  out.end_array();
  out.key("b");
  out.begin_object();
  out.end_object();
  out.end_object();
  out.number(std::uint64_t{0});
  // This number is beyond what a double holds exactly, so its digits must come from the integer
  // itself.
  out.number(std::numeric_limits<std::uint64_t>::max());
  // Ready-made JSON is copied as it stands but counts as one element, with a comma on either side.
  out.raw("{\"x\":null}");
  out.boolean(false);
  out.null();
  out.end_array();
  EXPECT_EQ(out.text(), R"([{"a":[],"b":{}},0,18446744073709551615,{"x":null},false,null])");
}

// Empty lists are written as [] and zeros as 0, never left out; the infinite page width alone
// becomes null.
TEST(RecordsJsonEdges, EmptyAnalysisAndZerosWritten) {
  Analysis a;
  a.format = "pdf";
  Detection d;
  d.id = "m1";
  d.category = detect::Category::manuel;
  d.block = 0;
  a.detections = {d};
  a.pages = {{0, std::numeric_limits<float>::infinity(), 842.0f, 0, 0, false}};
  EXPECT_EQ(to_json(a),
            "{\"pages\":[{\"index\":0,\"width\":null,\"height\":842.0,\"char_count\":0,\"image_count\":0,"
            "\"ocr\":false}],\"detections\":[{\"id\":\"m1\",\"page\":0,\"char_start\":0,\"char_end\":0,"
            "\"text\":\"\",\"category\":\"manuel\",\"category_label\":\"S\u00e9lection manuelle\","
            "\"reason\":\"\",\"key\":\"\","
            "\"rects\":[],\"enabled\":true,\"area\":null,\"boxes\":[],\"ocr\":false,\"block\":0,\"cell\":null,"
            "\"general\":null}],\"warnings\":[],\"ocr_pages\":[],\"format\":\"pdf\",\"blocks\":[],"
            "\"classification\":{\"type_id\":null,\"type_label\":null,\"sous_type\":null,"
            "\"sous_type_label\":null,\"resume\":null,\"profil\":null,\"profil_label\":null,"
            "\"auto_type\":false,\"auto_profil\":false},\"sheets\":[]}");
}

// The null keeps its place, so the box still has four members and the others stay in order.
TEST(RecordsJsonEdges, OneNullInABoxLeavesTheOthers) {
  JsonWriter out;
  const PageRect boxes[] = {{1.5f, std::numeric_limits<float>::quiet_NaN(), 3.0f, 4.0f}};
  write_boxes(boxes, out);
  EXPECT_EQ(out.text(), "[[1.5,null,3.0,4.0]]");
}

}  // namespace
}  // namespace vq::records
