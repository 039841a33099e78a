/*
 * Runs the office analysis for a test and reads its result back, by cutting characters out of a
 * block, checking positions, finding a detection by id or printing a block's detections. The rest
 * builds input: cells go into rows, rows into sheets, and sheets into a zipped workbook whose
 * bytes can be handed to the analysis. No state is kept between calls.
 */
#include "analysis_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace vq::office::testing {

records::Analysis analyse(const std::vector<std::byte>& bytes, std::uint8_t kind, const detect::TermList& terms) {
  auto analysis = analyse_office_document(bytes, kind, terms);
  // An exception lets the helper return a plain value, and gtest reports it as a failure of the
  // calling test.
  if (!analysis) throw std::runtime_error(analysis.error());
  return std::move(*analysis);
}

records::Analysis analyse_text(std::string_view text, std::uint8_t kind) { return analyse(bytes_of(text), kind); }

std::string characters(std::string_view text, std::uint64_t start, std::uint64_t end) {
  // Both ends start at the end of the text, so positions beyond it give an empty or shortened
  // string.
  std::size_t from = text.size();
  std::size_t to = text.size();
  std::uint64_t n = 0;
  // Runs one step past the last byte so that an end equal to the length is found. Bytes of the
  // form 10xxxxxx continue a character and are not counted: in "é1", [1,2) gives from = 2 and to =
  // 3, hence "1".
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (n == start) from = std::min(from, i);
    if (n == end) to = std::min(to, i);
    ++n;
  }
  return std::string(text.substr(from, to - from));
}

void expect_positions_hold(const records::Analysis& analysis) {
  for (const records::Detection& d : analysis.detections) {
    // ASSERT leaves this function at the first bad block, before the line that indexes with it;
    // the calling test goes on.
    ASSERT_TRUE(d.block) << d.id;
    ASSERT_LT(*d.block, analysis.blocks.size()) << d.id;
    EXPECT_EQ(characters(analysis.blocks[*d.block].text, d.char_start.value, d.char_end.value), d.text) << d.id;
  }
}

const records::Detection* find_id(const records::Analysis& analysis, std::string_view id) {
  const auto it = std::ranges::find(analysis.detections, id, &records::Detection::id);
  // Points into the analysis passed in, so it must not outlive it.
  return it == analysis.detections.end() ? nullptr : &*it;
}

std::string describe_block(const records::Analysis& analysis, std::uint32_t block) {
  std::string out;
  for (const records::Detection& d : analysis.detections) {
    // A detection without a block compares unequal to any number and is skipped too.
    if (d.block != block) continue;
    out += d.id + " " + d.text + " [" + std::to_string(d.char_start.value) + "," + std::to_string(d.char_end.value) + ") " +
           d.key + (d.enabled ? "" : " (unticked)") + " | " + d.reason.str() + "\n";
  }
  return out;
}

std::string inline_cell(std::string_view reference, std::string_view text) {
  // The text is not escaped: a caller writes & or < as XML references.
  return "<c r=\"" + std::string(reference) + "\" t=\"inlineStr\"><is><t>" + std::string(text) + "</t></is></c>";
}

std::string row(int r, const std::vector<std::string>& texts) {
  std::string out = "<row r=\"" + std::to_string(r) + "\">";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (texts[i].empty()) continue;
    // One letter per column, so at most 26 texts. For r = 3, {"x", "", "y"} gives A3 and C3.
    out += inline_cell(std::string(1, static_cast<char>('A' + i)) + std::to_string(r), texts[i]);
  }
  return out + "</row>";
}

std::vector<std::byte> workbook(const std::vector<SheetFixture>& sheets, const std::vector<std::string>& shared,
                                const std::vector<FixtureEntry>& more) {
  std::string list;
  std::string rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  std::vector<FixtureEntry> entries{{"[Content_Types].xml", "<Types/>"}};
  for (std::size_t i = 1; i <= sheets.size(); ++i) {
    // The same number, from 1, goes into sheetId, r:id and the part's name; the relationship
    // written below ties r:id to that part.
    const std::string n = std::to_string(i);
    const SheetFixture& sheet = sheets[i - 1];
    list += "<sheet name=\"" + sheet.name + "\" sheetId=\"" + n + "\"" + (sheet.hidden ? " state=\"hidden\"" : "") +
            " r:id=\"rId" + n + "\"/>";
    rels += "<Relationship Id=\"rId" + n + "\" Target=\"worksheets/sheet" + n + ".xml\"/>";
    entries.push_back(
        {"xl/worksheets/sheet" + n + ".xml", "<worksheet><sheetData>" + sheet.data + "</sheetData></worksheet>"});
  }
  entries.push_back({"xl/workbook.xml",
                     "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                     "<sheets>" + list + "</sheets></workbook>"});
  entries.push_back({"xl/_rels/workbook.xml.rels", rels + "</Relationships>"});
  if (!shared.empty()) {
    std::string sst = "<sst>";
    for (const std::string& item : shared) sst += "<si><t>" + item + "</t></si>";
    entries.push_back({"xl/sharedStrings.xml", sst + "</sst>"});
  }
  entries.insert(entries.end(), more.begin(), more.end());
  return zip_package(entries);
}

}  // namespace vq::office::testing
