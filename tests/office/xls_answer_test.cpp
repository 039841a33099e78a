// The .xls reader's answer between the helper program and the converter:
// whatever crosses it must give the package the reader's own cells give, and
// an answer that is cut or damaged must be refused, never half read.
#include "conversion/xls_answer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "vq/office/spreadsheet_conversion.h"
#include "workbook/workbook_source.h"

namespace vq::office {
namespace {

// Has to match the converter's wording to the letter, since the tests compare whole messages.
constexpr std::string_view kUnreadableEnd =
    "). S'il est protégé par un mot de passe, retirez la protection puis réessayez.";

std::string unreadable(std::string_view detail) {
  return "Ce classeur ne peut pas être lu (" + std::string(detail) + std::string(kUnreadableEnd);
}

// What the converter looks at first: the compound-file signature of .xls.
const std::vector<std::byte>& xls_signature() {
  // Built once and returned by reference, so a view on these bytes stays valid for the rest of the
  // run.
  static const std::vector<std::byte> bytes = [] {
    const unsigned char signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::vector<std::byte> out;
    for (const unsigned char c : signature) out.push_back(std::byte{c});
    return out;
  }();
  return bytes;
}

// One sheet as the fake reader presents it; an error in cells stands for a sheet that is listed
// but cannot be read.
struct FakeSheet {
  SourceSheet sheet;
  std::expected<std::vector<SourceCell>, std::string> cells;
};

// An in-memory reader. The sheet entries are copied into list_ because sheets() has to return a
// span over contiguous SourceSheet objects, which the pairs in sheets_ are not; the span is valid
// while the source lives. cells() hands out a copy and does not check the index.
class FakeSource final : public WorkbookSource {
 public:
  explicit FakeSource(std::vector<FakeSheet> sheets) : sheets_(std::move(sheets)) {
    for (const FakeSheet& s : sheets_) list_.push_back(s.sheet);
  }
  [[nodiscard]] std::span<const SourceSheet> sheets() const override { return list_; }
  [[nodiscard]] std::expected<std::vector<SourceCell>, std::string> cells(std::size_t index) override {
    return sheets_[index].cells;
  }

 private:
  std::vector<FakeSheet> sheets_;
  std::vector<SourceSheet> list_;
};

// Collects the answer in memory, piece by piece in the order written. The sink returns true each
// time to report the piece as taken, and the writer has to report success even when the answer
// carries a sheet's failure.
std::string answer_of(WorkbookSource& source) {
  std::string answer;
  const bool written = write_source_answer(source, [&answer](std::string_view piece) {
    answer += piece;
    return true;
  });
  EXPECT_TRUE(written);
  return answer;
}

// The callback takes the place of the helper program and ignores the workbook bytes, so the result
// depends on the answer alone. The signature is still required for the converter to take the input
// as .xls.
std::expected<std::vector<std::byte>, std::string> converted_from(const std::string& answer) {
  return convert_to_xlsx(xls_signature(), [&answer](std::span<const std::byte>) -> std::expected<std::string, std::string> {
    return answer;
  });
}

// Rows and columns count from 0, so cell(0, 1, ...) is B1. The caller fills in the value field
// that belongs to the kind.
SourceCell cell(std::uint32_t row, std::uint32_t column, SourceValue::Kind kind) {
  SourceCell c{row, column, {}};
  c.value.kind = kind;
  return c;
}

SourceCell number_cell(std::uint32_t row, std::uint32_t column, SourceValue::Kind kind, double number) {
  SourceCell c = cell(row, column, kind);
  c.value.number = number;
  return c;
}

SourceCell text_cell(std::uint32_t row, std::uint32_t column, SourceValue::Kind kind, std::string text) {
  SourceCell c = cell(row, column, kind);
  c.value.text = std::move(text);
  return c;
}

// Values chosen for what a transfer could lose: the smallest 64-bit integer, negative zero, NaN,
// an exponent, a day count with a half-day fraction. The cell at 65535, 255 is IV65536, the last
// one of an .xls sheet. The hidden second sheet has no cells, so an empty list has to cross as
// well.
std::vector<FakeSheet> every_kind() {
  using Kind = SourceValue::Kind;
  SourceCell smallest = cell(0, 0, Kind::Integer);
  smallest.value.integer = std::numeric_limits<std::int64_t>::min();
  SourceCell truth = cell(0, 1, Kind::Boolean);
  truth.value.boolean = true;
  return {
      {{"R&D <2024>", false},
       std::vector<SourceCell>{
           smallest,
           truth,
           cell(0, 2, Kind::Boolean),
           number_cell(1, 0, Kind::Float, -0.0),
           number_cell(1, 1, Kind::Float, std::nan("")),
           number_cell(1, 2, Kind::Float, 1e21),
           number_cell(1, 3, Kind::DateTime, 45063.5),
           text_cell(2, 0, Kind::Text, std::string("nul\0 au milieu, \xC3\xA9 et \xFF", 21)),
           text_cell(2, 1, Kind::IsoDate, "2023-05-17T14:30:00"),
           text_cell(2, 2, Kind::IsoDuration, "PT1H30M"),
           text_cell(2, 3, Kind::Error, "#DIV/0!"),
           text_cell(65535, 255, Kind::Text, "dernière cellule"),
       }},
      {{"Cachée", true}, std::vector<SourceCell>{}},
  };
}

TEST(XlsAnswer, EveryValueKindGivesThePackageOfTheReadersOwnCells) {
  FakeSource direct(every_kind());
  FakeSource answered(every_kind());
  const auto expected = xlsx_from_source(direct);
  ASSERT_TRUE(expected) << expected.error();
  const auto converted = converted_from(answer_of(answered));
  ASSERT_TRUE(converted) << converted.error();
  // Whole packages are compared byte for byte. Comparing cell values would fail on NaN, which is
  // unequal to itself, and would miss the sign of -0.0.
  EXPECT_EQ(*converted, *expected);
}

TEST(XlsAnswer, FailuresOfTheReaderReachTheConversionMessage) {
  // The failing sheet stands between two readable ones: its name and detail have to reach the
  // message, whatever surrounds it. That message stands without the password advice that
  // unreadable() adds for the other two cases.
  FakeSource broken({{{"Bon", false}, std::vector<SourceCell>{}},
                     {{"Abîmé", false}, std::unexpected(std::string("enregistrements du classeur endommagés"))},
                     {{"Jamais lu", false}, std::vector<SourceCell>{}}});
  std::string closed;
  ASSERT_TRUE(write_unreadable_answer("classeur protégé par un mot de passe", [&closed](std::string_view piece) {
    closed += piece;
    return true;
  }));
  struct Case {
    const char* why;
    std::expected<std::string, std::string> answer;
    std::string message;
  };
  const Case cases[] = {
      {"a sheet the reader cannot read", answer_of(broken),
       "Onglet « Abîmé » illisible : enregistrements du classeur endommagés"},
      {"a workbook the reader cannot open", closed, unreadable("classeur protégé par un mot de passe")},
      {"no answer at all (the reader stopped)", std::unexpected(std::string("lecture trop longue, abandonnée")),
       unreadable("lecture trop longue, abandonnée")},
  };
  for (const Case& c : cases) {
    const auto converted = convert_to_xlsx(
        xls_signature(), [&c](std::span<const std::byte>) -> std::expected<std::string, std::string> { return c.answer; });
    ASSERT_FALSE(converted) << c.why;
    EXPECT_EQ(converted.error(), c.message) << c.why;
  }
}

// One sheet "A" with a boolean at A1 and an integer at B1. Offsets: the
// sheet list fills 6 to 16 (the visibility at 11), the sheet's cells start
// at 17 with their count at 18, the first cell at 22
// (its kind at 30, its value at 31), the second at 32 (its column at 36),
// the end mark at 49.
std::string small_answer() {
  using Kind = SourceValue::Kind;
  // Sizes behind the offsets above: a cell is 4 bytes of row, 4 of column, 1 of kind, then its
  // value. The boolean takes 10 bytes (22 to 31) and the integer, with 8 bytes of value, 17 (32 to
  // 48), which leaves 49 for the end mark.
  SourceCell b1 = cell(0, 1, Kind::Integer);
  b1.value.integer = 7;
  FakeSource source({{{"A", false}, std::vector<SourceCell>{cell(0, 0, Kind::Boolean), b1}}});
  return answer_of(source);
}

TEST(XlsAnswer, EveryCutOfAnAnswerIsRefused) {
  const std::string answer = small_answer();
  // Pins the layout that the offsets of the damage cases rely on; the intact answer must convert
  // first, so that each refusal below is due to the cut.
  ASSERT_EQ(answer.size(), 50u);
  ASSERT_TRUE(converted_from(answer));
  // Runs from the empty answer to 49 bytes, where only the end mark is missing.
  for (std::size_t size = 0; size < answer.size(); ++size) {
    const auto converted = converted_from(answer.substr(0, size));
    ASSERT_FALSE(converted) << "cut at " << size;
    EXPECT_EQ(converted.error(), unreadable("réponse du lecteur .xls illisible")) << "cut at " << size;
  }
  EXPECT_FALSE(converted_from(answer + "Z")) << "a byte past the end";
}

TEST(XlsAnswer, DamagedAnswersAreRefused) {
  struct Case {
    const char* why;
    std::size_t at;
    char value;
  };
  // Each case changes one byte of a valid answer. Byte 21 is the last of the four count bytes, so
  // 0x7F claims at least 127 cells where 28 bytes remain. Zero at 36 moves B1 onto A1. If 8 ever
  // becomes a valid kind, that case needs another value. The last two put a further sheet record
  // where the end mark belongs.
  const Case cases[] = {
      {"another magic", 0, 'X'},
      {"a visibility neither 0 nor 1", 11, '\x02'},
      {"more cells than the answer can hold", 21, '\x7F'},
      {"an unknown value kind", 30, '\x08'},
      {"a boolean neither 0 nor 1", 31, '\x02'},
      {"a cell at the place of the one before", 36, '\x00'},
      {"cells for a sheet the list does not hold", 49, 'C'},
      {"a sheet failure after every sheet was read", 49, 'E'},
  };
  for (const Case& c : cases) {
    std::string answer = small_answer();
    answer[c.at] = c.value;
    const auto converted = converted_from(answer);
    ASSERT_FALSE(converted) << c.why;
    EXPECT_EQ(converted.error(), unreadable("réponse du lecteur .xls illisible")) << c.why;
  }
}

}  // namespace
}  // namespace vq::office
