// Packages the Office tests build in memory: ZIP archives written with
// libzip from hand-written parts, and raw archives laid out byte by byte for
// the cases libzip would never write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vq/office/office_document.h"
#include "vq/test/bytes.h"

namespace vq::office::testing {

struct FixtureEntry {
  std::string name;
  std::string data;
  bool stored = false;                 // no compression, so the test can flip a data byte
  const char* password = nullptr;      // AES-encrypted with this password
};

std::vector<std::byte> zip_package(const std::vector<FixtureEntry>& entries);

// A minimal Word package around the body of word/document.xml.
std::vector<std::byte> word_package(std::string_view document_xml,
                                    const std::vector<FixtureEntry>& more = {});

// A workbook whose sheets are named Feuil1, Feuil2, … in order, each bound
// to xl/worksheets/sheetN.xml through the workbook's relationships.
struct WorkbookFixture {
  std::vector<std::string> sheets = {};  // what each worksheet's sheetData holds
  std::vector<std::string> shared = {};  // shared strings, as the text of each item's t element
  std::string styles = {};               // the whole xl/styles.xml; none when empty
  std::string workbook_properties = {};  // written before the sheet list: "<workbookPr date1904=\"1\"/>"
  std::vector<FixtureEntry> more = {};
  std::vector<std::string> names = {};   // sheet names, escaped; Feuil{n} past the list
  std::string defined_names = {};        // written after the sheet list: "<definedNames>…</definedNames>"
};

std::vector<std::byte> workbook_package(const WorkbookFixture& workbook);

using vq::test::bytes_of;

// One entry of a raw archive's central directory.
struct RawEntry {
  std::string name;
  std::uint32_t local_offset = 0;  // offset of its local header in the archive
  std::uint16_t method = 8;
  std::uint32_t crc = 0;
  std::uint32_t compressed_size = 0;
  std::uint32_t size = 0;
};

// Appends a local header followed by `data` to `archive`; returns its offset.
std::uint32_t append_local_entry(std::vector<std::byte>& archive, const RawEntry& entry, std::string_view data);

// Appends the central directory of `entries` and its end record.
void append_central_directory(std::vector<std::byte>& archive, const std::vector<RawEntry>& entries);

}  // namespace vq::office::testing
