/*
 * Builds Office test packages in memory by two separate routes. word_package and workbook_package
 * assemble lists of named XML parts and hand them to zip_package, which has libzip write the
 * archive into a memory buffer and copies the bytes out. The raw route appends header fields
 * straight to a byte vector, taking CRC and sizes from the caller as given. There,
 * append_local_entry comes first for each entry, its returned offset is stored in the matching
 * RawEntry, and append_central_directory closes the archive.
 */
#include "package_fixtures.h"

#include <zip.h>

#include <cstring>
#include <stdexcept>

namespace vq::office::testing {
namespace {

// ZIP stores numbers low byte first. Bits above the sixteenth are dropped, so 0x12345 is written
// as 45 23; put32 therefore sends the low half first, and 0x04034b50 comes out as 50 4B 03 04.
void put16(std::vector<std::byte>& out, std::uint32_t value) {
  out.push_back(static_cast<std::byte>(value & 0xFF));
  out.push_back(static_cast<std::byte>((value >> 8) & 0xFF));
}

void put32(std::vector<std::byte>& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

void put_text(std::vector<std::byte>& out, std::string_view text) {
  for (const char c : text) out.push_back(static_cast<std::byte>(c));
}

}  // namespace

std::vector<std::byte> zip_package(const std::vector<FixtureEntry>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (buffer == nullptr) throw std::runtime_error("zip_source_buffer_create");
  // zip_close drops the archive's own reference to the source. This extra one keeps the written
  // bytes readable afterwards and is given back by zip_source_free at the end.
  zip_source_keep(buffer);
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  if (archive == nullptr) throw std::runtime_error("zip_open_from_source");
  for (const FixtureEntry& entry : entries) {
    // The final 0 leaves the data owned by the entry. libzip reads it when zip_close writes the
    // archive, so `entries` must stay alive and unchanged until then.
    zip_source_t* data = zip_source_buffer(archive, entry.data.data(), entry.data.size(), 0);
    // Without the overwrite flag libzip refuses a name already in the archive, so a duplicate in
    // `entries` ends in the exception below. On success the archive owns `data`.
    const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), data, ZIP_FL_ENC_UTF_8);
    if (index < 0) throw std::runtime_error("zip_file_add " + entry.name);
    const auto at = static_cast<zip_uint64_t>(index);
    if (entry.stored) zip_set_file_compression(archive, at, ZIP_CM_STORE, 0);
    if (entry.password != nullptr && zip_file_set_encryption(archive, at, ZIP_EM_AES_256, entry.password) != 0) {
      throw std::runtime_error("zip_file_set_encryption");
    }
  }
  if (zip_close(archive) != 0) throw std::runtime_error("zip_close");

  std::vector<std::byte> out;
  if (zip_source_open(buffer) != 0) throw std::runtime_error("zip_source_open");
  zip_source_seek(buffer, 0, SEEK_END);
  out.resize(static_cast<std::size_t>(zip_source_tell(buffer)));
  zip_source_seek(buffer, 0, SEEK_SET);
  zip_source_read(buffer, out.data(), out.size());
  zip_source_close(buffer);
  zip_source_free(buffer);
  zip_error_fini(&error);
  return out;
}

std::vector<std::byte> word_package(std::string_view document_xml, const std::vector<FixtureEntry>& more) {
  std::vector<FixtureEntry> entries{
      {"[Content_Types].xml", "<?xml version=\"1.0\"?><Types/>"},
      {"word/document.xml", std::string(document_xml)},
  };
  entries.insert(entries.end(), more.begin(), more.end());
  return zip_package(entries);
}

std::vector<std::byte> workbook_package(const WorkbookFixture& workbook) {
  constexpr std::string_view kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  constexpr std::string_view kRelationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  std::string sheet_list;
  std::string rels = "<?xml version=\"1.0\"?><Relationships "
                     "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  std::vector<FixtureEntry> entries{{"[Content_Types].xml", "<?xml version=\"1.0\"?><Types/>"}};
  // Counts from 1 because the sheet ids, relationship ids and part names do, hence the i - 1 into
  // the vectors. Two sheets with the single name "Ventes" are listed as Ventes and Feuil2.
  for (std::size_t i = 1; i <= workbook.sheets.size(); ++i) {
    const std::string n = std::to_string(i);
    const std::string name = i <= workbook.names.size() ? workbook.names[i - 1] : "Feuil" + n;
    sheet_list += "<sheet name=\"" + name + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    rels += "<Relationship Id=\"rId" + n + "\" Target=\"worksheets/sheet" + n + ".xml\"/>";
    // The sheet's text is pasted in unescaped. A caller may close sheetData and add elements
    // beside it, provided it opens sheetData again for the closing tag written here.
    entries.push_back({"xl/worksheets/sheet" + n + ".xml",
                       "<?xml version=\"1.0\"?><worksheet xmlns=\"" + std::string(kMain) + "\"><sheetData>" +
                           workbook.sheets[i - 1] + "</sheetData></worksheet>"});
  }
  rels += "</Relationships>";
  entries.push_back({"xl/workbook.xml", "<?xml version=\"1.0\"?><workbook xmlns=\"" + std::string(kMain) +
                                            "\" xmlns:r=\"" + std::string(kRelationships) + "\">" +
                                            workbook.workbook_properties + "<sheets>" + sheet_list +
                                            "</sheets>" + workbook.defined_names + "</workbook>"});
  entries.push_back({"xl/_rels/workbook.xml.rels", rels});
  if (!workbook.shared.empty()) {
    std::string shared = "<?xml version=\"1.0\"?><sst xmlns=\"" + std::string(kMain) + "\">";
    for (const std::string& item : workbook.shared) shared += "<si><t>" + item + "</t></si>";
    entries.push_back({"xl/sharedStrings.xml", shared + "</sst>"});
  }
  if (!workbook.styles.empty()) entries.push_back({"xl/styles.xml", workbook.styles});
  entries.insert(entries.end(), workbook.more.begin(), workbook.more.end());
  return zip_package(entries);
}

std::uint32_t append_local_entry(std::vector<std::byte>& archive, const RawEntry& entry, std::string_view data) {
  // Taken before anything is appended. The fixed header is 30 bytes, so in an empty archive a
  // 5-byte name with 10 bytes of data puts the next entry at 45.
  const auto offset = static_cast<std::uint32_t>(archive.size());
  put32(archive, 0x04034b50);
  put16(archive, 20);  // version needed
  put16(archive, 0);   // flags
  put16(archive, entry.method);
  put16(archive, 0);       // time
  put16(archive, 0x21);    // date: 1 January 1980
  // CRC and sizes are copied from the entry, never computed from `data`, so a test can declare
  // values that disagree with the bytes.
  put32(archive, entry.crc);
  put32(archive, entry.compressed_size);
  put32(archive, entry.size);
  put16(archive, static_cast<std::uint32_t>(entry.name.size()));
  put16(archive, 0);
  put_text(archive, entry.name);
  put_text(archive, data);
  return offset;
}

void append_central_directory(std::vector<std::byte>& archive, const std::vector<RawEntry>& entries) {
  const auto start = static_cast<std::uint32_t>(archive.size());
  for (const RawEntry& entry : entries) {
    put32(archive, 0x02014b50);
    put16(archive, 20);  // made by
    put16(archive, 20);  // needed
    put16(archive, 0);
    put16(archive, entry.method);
    put16(archive, 0);
    put16(archive, 0x21);
    put32(archive, entry.crc);
    put32(archive, entry.compressed_size);
    put32(archive, entry.size);
    put16(archive, static_cast<std::uint32_t>(entry.name.size()));
    put16(archive, 0);  // extra
    put16(archive, 0);  // comment
    put16(archive, 0);  // disk
    put16(archive, 0);  // internal attributes
    put32(archive, 0);  // external attributes
    put32(archive, entry.local_offset);
    put_text(archive, entry.name);
  }
  // Measured before the end record is added, since the directory's size must not include it. One
  // entry with a 5-byte name gives 46 + 5 = 51.
  const auto size = static_cast<std::uint32_t>(archive.size()) - start;
  put32(archive, 0x06054b50);
  put16(archive, 0);
  put16(archive, 0);
  put16(archive, static_cast<std::uint32_t>(entries.size()));
  put16(archive, static_cast<std::uint32_t>(entries.size()));
  put32(archive, size);
  put32(archive, start);
  put16(archive, 0);
}

}  // namespace vq::office::testing
