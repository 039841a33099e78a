// .xls workbooks that LibreOffice writes at run time, converted through
// FreeXL.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "vq/office/office_document.h"
#include "vq/office/spreadsheet_conversion.h"
#include "vq/test/files.h"
#include "vq/test/programs.h"
#include "vq/test/temporary_folder.h"

namespace vq::office {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUnreadableEnd =
    "). S'il est protégé par un mot de passe, retirez la protection puis réessayez.";

// Returns no bytes when LibreOffice is not installed or wrote no file, and the callers then skip
// instead of failing. The private profile keeps the run apart from the user's own settings and any
// open instance. LibreOffice names its output after the input, so VQ_XLS_FIXTURE has to have the
// stem "classeur".
std::vector<std::byte> made_xls(const vq::test::TemporaryFolder& folder) {
  if (!fs::exists("/usr/bin/soffice")) return {};
  const fs::path out = folder.path() / "sortie";
  vq::test::run_program({"/usr/bin/soffice", "--headless", "--norestore",
                         "-env:UserInstallation=file://" + (folder.path() / "profil").string(), "--convert-to", "xls",
                         "--outdir", out.string(), VQ_XLS_FIXTURE});
  const fs::path xls = out / "classeur.xls";
  return fs::exists(xls) ? vq::test::read_file_bytes(xls) : std::vector<std::byte>{};
}

// Copies the entry out, as the opened document ends with this call. A missing entry gives an empty
// string, which then fails the caller's search.
std::string sheet_text(const std::vector<std::byte>& package, std::string_view name) {
  auto document = open_office_document(package, kExcelKind);
  EXPECT_TRUE(document) << document.error();
  if (!document) return {};
  for (const PackageEntry& e : document->package()->entries) {
    if (e.name == name) return {reinterpret_cast<const char*>(e.data.data()), e.data.size()};
  }
  return {};
}

// The globals' INTERFACEHDR record turned into FILEPASS: the mark of a
// workbook encrypted with a password.
bool mark_as_encrypted(std::vector<std::byte>& xls) {
  const std::byte bof[] = {std::byte{0x09}, std::byte{0x08}, std::byte{0x10}, std::byte{0x00},
                           std::byte{0x00}, std::byte{0x06}, std::byte{0x05}, std::byte{0x00}};
  const auto at = std::search(xls.begin(), xls.end(), std::begin(bof), std::end(bof));
  if (at == xls.end()) return false;
  // 20 bytes skip the record just found: a 4-byte header and the 16 bytes (0x10) its size field
  // announces.
  std::size_t pos = static_cast<std::size_t>(at - xls.begin()) + 20;
  // Walks from record to record by their sizes, for at most 16 records, and stops before a header
  // that would cross the end of the data.
  for (int record = 0; record < 16 && pos + 4 <= xls.size(); ++record) {
    const auto type = std::to_integer<unsigned>(xls[pos]) | std::to_integer<unsigned>(xls[pos + 1]) << 8;
    const auto size = std::to_integer<unsigned>(xls[pos + 2]) | std::to_integer<unsigned>(xls[pos + 3]) << 8;
    if (type == 0xE1) {
      // Only the low byte changes, as the high byte of the type is already zero. The record keeps
      // its size, so the ones after it stay in place.
      xls[pos] = std::byte{0x2F};
      return true;
    }
    pos += 4 + size;
  }
  return false;
}

TEST(XlsConversion, AWorkbookOfLibreOfficeKeepsItsSheetsTextsDatesAndNumbers) {
  vq::test::TemporaryFolder folder;
  const std::vector<std::byte> xls = made_xls(folder);
  if (xls.empty()) GTEST_SKIP() << "LibreOffice absent ou en échec : classeur .xls non fabriqué";
  auto package = convert_to_xlsx(xls);
  ASSERT_TRUE(package) << package.error();
  const std::string clients = sheet_text(*package, "xl/worksheets/sheet1.xml");
  EXPECT_NE(clients.find("<c r=\"A2\" t=\"inlineStr\"><is><t xml:space=\"preserve\">Clémence Zorbec</t></is></c>"),
            std::string::npos)
      << clients;
  // 30753 is 12 March 1984 in the 1900 date system. The date has to keep a style, while the plain
  // number beside it has none.
  EXPECT_NE(clients.find("<c r=\"D2\" s=\"1\"><v>30753</v></c><c r=\"E2\"><v>1234.5</v></c>"), std::string::npos)
      << clients;
  const std::string notes = sheet_text(*package, "xl/worksheets/sheet2.xml");
  // The line break inside the text has to survive, and the row starts at C1 because the empty
  // cells before it are not written.
  EXPECT_NE(notes.find("<row r=\"1\"><c r=\"C1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">Rappeler Clémence "
                       "Zorbec\navant le 4 mars</t></is></c></row>"),
            std::string::npos)
      << notes;
}

TEST(XlsConversion, DamagedAndProtectedWorkbooksAreRefused) {
  vq::test::TemporaryFolder folder;
  const std::vector<std::byte> xls = made_xls(folder);
  if (xls.empty()) GTEST_SKIP() << "LibreOffice absent ou en échec : classeur .xls non fabriqué";
  std::vector<std::byte> encrypted = xls;
  // Without this check a workbook left unmarked would be converted normally and the password case
  // would fail for a misleading reason.
  ASSERT_TRUE(mark_as_encrypted(encrypted));
  std::vector<std::byte> damaged = xls;
  // The signature at the start of the file stays intact, so the file is still taken for an .xls
  // and the refusal comes from reading its structure.
  damaged[30] = std::byte{0x7F};  // the sector size: 2^0x7F bytes
  struct Case {
    const char* why;
    std::vector<std::byte> bytes;
    std::string detail;
  };
  const Case cases[] = {
      {"password", encrypted, "classeur protégé par un mot de passe"},
      {"damaged header", damaged, "structure du fichier endommagée"},
  };
  for (const Case& c : cases) {
    auto converted = convert_to_xlsx(c.bytes);
    ASSERT_FALSE(converted) << c.why;
    EXPECT_EQ(converted.error(), "Ce classeur ne peut pas être lu (" + c.detail + std::string(kUnreadableEnd)) << c.why;
  }
}

}  // namespace
}  // namespace vq::office
