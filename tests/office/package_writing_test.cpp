/*
 * Writes ZIP archives with write_package and has a Python script, run as a child process, read
 * them back as an independent judge. The tests cover entries replaced by name, directories dropped
 * by masking, parts deflated piece by piece with EntryDeflater, and the sizes refused because they
 * would need ZIP64. Those that need Python skip themselves where it is absent. The deflater tests
 * do without it: one compares two archives byte for byte, the other just lets the object go.
 */
#include "package/package_writing.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "package_fixtures.h"
#include "vq/office/office_document.h"
#include "vq/office/package_masking.h"

namespace vq::office {
namespace {

using Mode = records::ExportMode;

namespace fs = std::filesystem;
using testing::bytes_of;

PackageEntry entry(std::string name, std::string_view text) { return {std::move(name), bytes_of(text)}; }

void write_file(const fs::path& path, std::span<const std::byte> bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Between single quotes the shell takes spaces, brackets and accents literally. The text must hold
// no single quote itself, since that would end the quoting.
std::string shell_quoted(const std::string& text) { return "'" + text + "'"; }

// Runs the Python checker over the archive; its output, empty when it
// passes. `contents[i]` is what entry i must hold.
std::string python_check(std::span<const std::byte> archive, const std::vector<std::string>& names,
                         const std::vector<std::string>& contents = {}) {
  // mkdtemp writes the folder's real name over the six X's, so the pattern has to be a modifiable
  // string. A fresh folder per call keeps test processes that run side by side from overwriting
  // each other's out.zip.
  std::string folder_pattern = (fs::temp_directory_path() / "vq-archive-XXXXXX").string();
  if (mkdtemp(folder_pattern.data()) == nullptr) return "mkdtemp";
  const fs::path folder = folder_pattern;
  const fs::path path = folder / "out.zip";
  write_file(path, archive);
  // Expected contents go into files next to the archive, out.zip.0 for entry 0 and so on, so that
  // 400 000 letters need not fit on a command line. Without contents no such file is written.
  for (std::size_t i = 0; i < contents.size(); ++i) {
    write_file(path.string() + "." + std::to_string(i), bytes_of(contents[i]));
  }
  std::string command = "python3 " + shell_quoted(VQ_ARCHIVE_CHECK) + " " + shell_quoted(path.string());
  for (const std::string& name : names) command += " " + shell_quoted(name);
  // Standard error joins the report, so a Python traceback shows up in the test's message too.
  command += " > " + shell_quoted((folder / "report").string()) + " 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream report(folder / "report");
  std::string text((std::istreambuf_iterator<char>(report)), std::istreambuf_iterator<char>());
  fs::remove_all(folder);
  // The exit status leads the text, so a checker that fails without printing a word still gives a
  // non-empty result.
  return status == 0 ? std::string() : "exit " + std::to_string(status) + "\n" + text;
}

bool has_python() { return std::system("python3 -c '' >/dev/null 2>&1") == 0; }

// Letters no compressor shrinks much: their deflated form spans several of
// the writer's buffers.
std::string scattered_letters(std::size_t count) {
  std::string text;
  // A fixed seed gives the same letters on each run. The unsigned product wraps at 32 bits by
  // definition, and the letter is taken from bit 16 up, because the low bits of such a generator
  // repeat after short cycles.
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < count; ++i) {
    state = state * 1103515245u + 12345u;
    text += static_cast<char>('a' + (state >> 16) % 26);
  }
  return text;
}

TEST(PackageWriting, ArchiveAsPythonReadsIt) {
  if (!has_python()) GTEST_SKIP() << "python3 absent : vérification de l'archive par zipfile sautée";
  const std::string large = scattered_letters(400'000);
  const std::vector<PackageEntry> entries = {
      entry("[Content_Types].xml", "<Types/>"),
      entry("word/document.xml", "ancien"),
      entry("word/media/Réunion.png", "png"),
      entry("word/media/grande.bin", large),
      entry("word/document.xml", "doublon"),
      entry("vide.bin", ""),
  };
  NewEntries new_entries;
  new_entries.emplace("word/document.xml", "<w:document/>");
  const auto archive = write_package(entries, new_entries);
  ASSERT_TRUE(archive.has_value()) << archive.error();
  // One replacement serves both entries of that name: "ancien" and "doublon" each become the new
  // document, in their own places. The other entries keep their bytes, the empty one included.
  EXPECT_EQ(python_check(*archive,
                         {"[Content_Types].xml", "word/document.xml", "word/media/Réunion.png",
                          "word/media/grande.bin", "word/document.xml", "vide.bin"},
                         {"<Types/>", "<w:document/>", "png", large, "<w:document/>", ""}),
            "");
}

TEST(PackageWriting, MaskedPackageLeavesItsDirectoriesOut) {
  if (!has_python()) GTEST_SKIP() << "python3 absent : vérification de l'archive par zipfile sautée";
  const auto source = testing::zip_package({{"[Content_Types].xml", "<Types/>"},
                                            {"word/", ""},
                                            {"word/document.xml", "<w:document xmlns:w=\"w\"/>"},
                                            {"docProps/", ""},
                                            {"docProps/core.xml", "<x/>"}});
  // Five entries go in and three come out: "word/" and "docProps/" are directories, which the
  // files' own paths already imply.
  const auto masked = mask_office_package(source, kWordKind, {}, Mode::mask);
  ASSERT_TRUE(masked.has_value()) << masked.error();
  EXPECT_EQ(python_check(masked->bytes, {"[Content_Types].xml", "word/document.xml", "docProps/core.xml"}), "");
}

// Deflated as they come, the pieces make the archive that the writer makes
// of them given all at once: same bytes, whatever their number and sizes.
TEST(PackageWriting, PiecesDeflatedAsTheyComeMakeTheSameArchive) {
  const std::string large = scattered_letters(400'000);
  const struct {
    const char* why;
    std::vector<std::string> pieces;
  } cases[] = {
      {"no piece", {}},
      {"one empty piece", {""}},
      {"one piece", {"<c r=\"A1\"/>"}},
      {"pieces with an empty one between", {"<sheetData>", "", "<row/>", "</sheetData>"}},
      {"pieces over several of the compressor's buffers",
       {large.substr(0, 150'000), large.substr(150'000, 1), large.substr(150'001)}},
      {"more pieces than wait for the compressor at once", [&] {
         // 400 000 letters in steps of 9 000 make 45 pieces, the last of 4 000, since substr stops
         // at the end of the text.
         std::vector<std::string> many;
         for (std::size_t at = 0; at < large.size(); at += 9'000) many.push_back(large.substr(at, 9'000));
         return many;
       }()},
  };
  const std::vector<PackageEntry> entries = {entry("[Content_Types].xml", "<Types/>"),
                                             entry("xl/worksheets/sheet1.xml", "ancien"), entry("fin.bin", "fin")};
  for (const auto& c : cases) {
    NewEntries whole;
    whole.emplace("xl/worksheets/sheet1.xml", NewEntry(c.pieces));
    // The deflater gets the same name as the key it is stored under below, so that both archives
    // describe the same entry.
    EntryDeflater deflater("xl/worksheets/sheet1.xml");
    for (const std::string& piece : c.pieces) deflater.add(piece);
    // finish ends the input and gives the deflated entry or an error; it is checked before the
    // entry is moved into the map.
    auto deflated = deflater.finish();
    ASSERT_TRUE(deflated.has_value()) << c.why << ": " << deflated.error();
    NewEntries as_they_came;
    as_they_came.emplace("xl/worksheets/sheet1.xml", std::move(*deflated));
    const auto expected = write_package(entries, whole);
    const auto archive = write_package(entries, as_they_came);
    ASSERT_TRUE(expected.has_value() && archive.has_value()) << c.why;
    EXPECT_TRUE(*archive == *expected) << c.why;
  }
}

// A writer that fails halfway lets its deflater go unfinished: it ends with
// the pieces it was given, its thread with it, without waiting for more.
TEST(PackageWriting, ADeflaterLetGoUnfinishedEndsAtOnce) {
  const std::string large = scattered_letters(400'000);
  // 40 pieces of 10 000 letters use up the text exactly. The deflater is destroyed at the end of
  // each round without finish, so a destructor that waited for more pieces would hang the test
  // here.
  for (const std::size_t pieces : {1u, 2u, 40u}) {
    EntryDeflater deflater("xl/worksheets/sheet1.xml");
    for (std::size_t k = 0; k < pieces; ++k) deflater.add(large.substr(k * 10'000, 10'000));
  }
}

TEST(PackageWriting, RefusesWhatWouldNeedZip64) {
  // ZIP counts entries in 16 bits and keeps 65535, all bits set, as the mark that sends readers to
  // the ZIP64 record. The largest plain count is therefore 65534, which the end of this test
  // accepts.
  std::vector<PackageEntry> many(65'535);
  for (std::size_t i = 0; i < many.size(); ++i) many[i].name = std::to_string(i);
  const auto too_many = write_package(many, {});
  ASSERT_FALSE(too_many.has_value());
  EXPECT_TRUE(too_many.error().starts_with("Archive : 65535 entrées")) << too_many.error();

  // The length of a name is a 16-bit field too, so 65536 is the first length that cannot be
  // written.
  const std::vector<PackageEntry> long_name = {entry(std::string(65'536, 'a'), "x")};
  const auto refused = write_package(long_name, {});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "Archive : nom d'entrée trop long (65536 octets)");

  many.resize(65'534);
  EXPECT_TRUE(write_package(many, {}).has_value());
}

}  // namespace
}  // namespace vq::office
