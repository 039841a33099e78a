// What the analysis tests share: analysing bytes, reading a detection's
// characters back out of its block, and workbooks with named, possibly
// hidden, sheets of inline-string cells.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "package_fixtures.h"
#include "vq/office/office_analysis.h"

namespace vq::office::testing {

inline constexpr std::uint8_t kTextKind = 3;

// Throws with the analysis's message when it fails.
records::Analysis analyse(const std::vector<std::byte>& bytes, std::uint8_t kind,
                          const detect::TermList& terms = {});
records::Analysis analyse_text(std::string_view text, std::uint8_t kind = kTextKind);

// The characters [start, end) of a UTF-8 text.
std::string characters(std::string_view text, std::uint64_t start, std::uint64_t end);

// Every detection names a block and covers its own text there.
void expect_positions_hold(const records::Analysis& analysis);

const records::Detection* find_id(const records::Analysis& analysis, std::string_view id);

// "id text [start,end) key (unticked) | reason", one line per detection of
// the block, in list order.
std::string describe_block(const records::Analysis& analysis, std::uint32_t block);

struct SheetFixture {
  std::string name;
  std::string data;  // what sheetData holds
  bool hidden = false;
};

std::string inline_cell(std::string_view reference, std::string_view text);
// Inline-string cells A, B, … of row `r`; an empty text leaves its cell out.
std::string row(int r, const std::vector<std::string>& texts);

std::vector<std::byte> workbook(const std::vector<SheetFixture>& sheets, const std::vector<std::string>& shared = {},
                                const std::vector<FixtureEntry>& more = {});

}  // namespace vq::office::testing
