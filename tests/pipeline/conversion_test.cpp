/*
 * Checks how documents in older formats go through an external converter: the arguments it
 * receives, the folder it works in and what each kind of failure turns into. Several tests put a
 * small shell script in the converter's place; it logs its arguments to a file, then acts out one
 * ending. Tests read that log back to check the command line and to find the private folder, which
 * must be gone by then. Two tests run the real LibreOffice and are skipped where it is absent; one
 * of them feeds it a hand-built ZIP that unpacks to hundreds of megabytes.
 */
#include "conversion.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <zlib.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "vq/pipeline/child_process.h"
#include "test_support.h"
#include "vq/pipeline/document_loading.h"
#include "vq/test/files.h"
#include "vq/test/temporary_folder.h"

namespace vq::pipeline {
namespace {

namespace fs = std::filesystem;

class ConversionTest : public ::testing::Test {
 protected:
  // The default mode has no execute bit, which suits source documents; fake_converter passes
  // owner_all because its script has to be run.
  fs::path write(const std::string& name, const std::string& content, fs::perms perms = fs::perms::owner_read |
                                                                                        fs::perms::owner_write) {
    const fs::path path = folder_ / name;
    vq::test::write_file(path, content);
    fs::permissions(path, perms);
    return path;
  }

  // A stand-in for soffice: records its arguments one per line, then runs
  // `body` with $out set to the folder given after --outdir.
  fs::path fake_converter(const std::string& body) {
    // The quoted "$@" makes printf repeat its format once per argument, so a name with spaces or
    // quotes stays on one line of the record. The > truncates the record, so it holds the latest
    // run only. The loop remembers the previous argument in order to catch the one that follows
    // --outdir. The script's exit status is that of `body`, which is how a test chooses the
    // ending.
    const std::string script = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record().string() +
                               "'\nout=''\nprev=''\nfor a in \"$@\"; do\n  if [ \"$prev\" = --outdir ]; then out=$a; "
                               "fi\n  prev=$a\ndone\n" +
                               body + "\n";
    // The name is fixed, so a second call in the same test replaces the earlier script.
    return write("soffice", script, fs::perms::owner_all);
  }

  fs::path record() const { return folder_ / "arguments.txt"; }

  // Gives an empty list when the script never ran, since the file then does not open; callers
  // therefore assert on the size before they index.
  std::vector<std::string> recorded_arguments() const {
    std::ifstream in(record());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  vq::test::TemporaryFolder folder_;
};

std::string text_of(const std::vector<std::byte>& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

TEST_F(ConversionTest, RunsTheConverterWithoutAShellInAPrivateFolder) {
  // Quotes, a command substitution and a semicolon in the name would run
  // something if a shell ever saw it.
  const fs::path source = write("rapport $(touch pwned); 'x'.doc", "ancien document");
  // The output's name differs from the source's stem on purpose: the conversion has to accept the
  // .docx it finds in the folder, whatever its name.
  const ConverterSettings settings{fake_converter("printf 'PK converti' > \"$out/rapport.docx\""),
                                   std::chrono::seconds(20)};

  auto package = convert_with_libreoffice(source, settings);
  ASSERT_TRUE(package) << package.error().detail;
  EXPECT_EQ(text_of(*package), "PK converti");
  EXPECT_FALSE(fs::exists(folder_ / "pwned"));

  const std::vector<std::string> argv = recorded_arguments();
  // Three flags, two option and value pairs, then the source make eight. The assertion ends the
  // test here if the count is wrong, before argv[7] is read.
  ASSERT_EQ(argv.size(), 8u);
  EXPECT_EQ(argv[0], "--headless");
  EXPECT_EQ(argv[1], "--norestore");
  ASSERT_TRUE(argv[2].starts_with("-env:UserInstallation=file:///")) << argv[2];
  EXPECT_EQ(argv[3], "--convert-to");
  EXPECT_EQ(argv[4], "docx");
  EXPECT_EQ(argv[5], "--outdir");
  // Compared whole, so escaping, quoting or splitting the name at its spaces would show.
  EXPECT_EQ(argv[7], source.string());

  // The profile and the output sit in one private folder, gone afterwards.
  const fs::path output = argv[6];
  EXPECT_TRUE(output.is_absolute()) << output;
  EXPECT_FALSE(fs::exists(output.parent_path())) << output.parent_path() << " was left behind";
}

// A relative path only has a meaning against the current folder, so the test moves into the
// temporary folder, passes a bare name and expects the converter to be given the full path.
TEST_F(ConversionTest, RelativeSourceIsPassedAbsolute) {
  write("note.rtf", "{\\rtf1 texte}");
  const fs::path previous = fs::current_path();
  fs::current_path(folder_.path());
  auto package = convert_with_libreoffice("note.rtf", {fake_converter("printf 'PK' > \"$out/note.docx\""),
                                                       std::chrono::seconds(20)});
  // Restored before the assertions: a failed ASSERT returns at once, and the current folder
  // belongs to the whole process, so later tests would inherit the temporary one.
  fs::current_path(previous);
  ASSERT_TRUE(package) << package.error().detail;
  const std::vector<std::string> argv = recorded_arguments();
  ASSERT_FALSE(argv.empty());
  EXPECT_EQ(argv.back(), (folder_ / "note.rtf").string());
}

TEST_F(ConversionTest, BadEndingsAreFailures) {
  struct Case {
    const char* why;
    const char* body;
    ConversionFailure::Reason reason;
  };
  // Each body leaves exactly one thing wrong. In the third, for instance, a non-empty .docx is
  // there but the status is 3, and the status must win; in the last the status is 0 but the only
  // file is a .pdf.
  const Case cases[] = {
      {"exit 0 without output", "exit 0", ConversionFailure::Reason::Failed},
      {"an empty output file", ": > \"$out/vide.docx\"", ConversionFailure::Reason::Failed},
      {"a non-zero status even with output", "printf 'PK' > \"$out/a.docx\"; exit 3",
       ConversionFailure::Reason::Failed},
      {"death by a signal", "kill -9 $$", ConversionFailure::Reason::Failed},
      {"output of another type only", "printf 'PK' > \"$out/a.pdf\"", ConversionFailure::Reason::Failed},
  };
  const fs::path source = write("ancien.doc", "ancien document");
  for (const Case& c : cases) {
    auto package = convert_with_libreoffice(source, {fake_converter(c.body), std::chrono::seconds(20)});
    ASSERT_FALSE(package) << c.why;
    EXPECT_EQ(package.error().reason, c.reason) << c.why << ": " << package.error().detail;
    const std::vector<std::string> argv = recorded_arguments();
    ASSERT_EQ(argv.size(), 8u) << c.why;
    // The private folder has to go on the failing paths too, so its place is taken from the
    // --outdir value of each run.
    EXPECT_FALSE(fs::exists(fs::path(argv[6]).parent_path())) << c.why << ": private folder left behind";
  }
}

TEST_F(ConversionTest, ConverterThatHangsIsStoppedByTheTimeLimit) {
  const fs::path source = write("ancien.doc", "ancien document");
  // The child that lingers is in the converter's process group, as
  // soffice.bin is beneath soffice.
  const auto started = std::chrono::steady_clock::now();
  // The shell starts a sleep in the background and waits for it, so stopping the shell alone would
  // leave the sleep running.
  auto package = convert_with_libreoffice(source, {fake_converter("sleep 30 & wait"), std::chrono::milliseconds(300)});
  const auto elapsed = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(package);
  EXPECT_EQ(package.error().reason, ConversionFailure::Reason::Failed);
  // Far above the 300 ms limit, to allow for a slow machine, yet well below the 30 s of the sleep,
  // so waiting for the child to end by itself fails the test.
  EXPECT_LT(elapsed, std::chrono::seconds(10));
}

TEST_F(ConversionTest, MissingConverterCannotStart) {
  const fs::path source = write("ancien.doc", "ancien document");
  auto package = convert_with_libreoffice(source, {folder_ / "absent" / "soffice", std::chrono::seconds(5)});
  ASSERT_FALSE(package);
  // A converter that cannot be launched has a reason of its own, apart from Failed, which covers
  // the runs that started and ended badly.
  EXPECT_EQ(package.error().reason, ConversionFailure::Reason::CannotStart);
  EXPECT_FALSE(package.error().detail.empty());

  // The same missing program seen through load_document, where the failure becomes a message for
  // the user; only its start is compared, as the rest carries the detail.
  auto env = make_system_env({folder_ / "absent" / "soffice", std::chrono::seconds(5)});
  auto loaded = load_document(pdf::test::session(), source, *env);
  ASSERT_FALSE(loaded);
  EXPECT_TRUE(loaded.error().starts_with("Conversion impossible : ")) << loaded.error();
}

TEST_F(ConversionTest, LibreOfficeTurnsADocIntoAWordPackage) {
  const fs::path soffice = "/usr/bin/soffice";
  if (!fs::exists(soffice)) GTEST_SKIP() << "LibreOffice is not installed (scripts/setup.sh installs it)";

  // The .doc fixture is made by LibreOffice too, from a text file.
  const fs::path text = write("lettre.txt", "Madame Camille Durand\n12 rue des Lilas, Lyon\n");
  // Run directly with run_child, not through the code under test. The profile is placed in the
  // test's folder so that the user's own LibreOffice profile is not used.
  const std::vector<std::string> make_doc{soffice.string(),
                                          "--headless",
                                          "--norestore",
                                          "-env:UserInstallation=file://" + (folder_ / "profil").string(),
                                          "--convert-to",
                                          "doc",
                                          "--outdir",
                                          folder_.path().string(),
                                          text.string()};
  auto made = run_child(make_doc, std::chrono::minutes(2));
  ASSERT_TRUE(made) << made.error();
  const fs::path doc = folder_ / "lettre.doc";
  ASSERT_TRUE(fs::exists(doc)) << "LibreOffice made no .doc fixture";

  auto loaded = load_document(pdf::test::session(), doc, default_env());
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->out_ext, "docx");
  EXPECT_EQ(loaded->source_format, SourceFormat{SourceFormat::Office{0}});
  EXPECT_TRUE(loaded->converted);
  const std::string package = text_of(loaded->bytes);
  EXPECT_TRUE(package.starts_with("PK")) << "not a ZIP package";
  // ZIP stores member names uncompressed, so a plain search of the bytes finds this one without
  // unpacking anything.
  EXPECT_NE(package.find("word/document.xml"), std::string::npos) << "not a Word package";
}

// A ZIP member: its name, its stored or deflated bytes, and what they hold.
struct ZipMember {
  std::string name;
  std::string data;
  bool deflated = false;
  // Both the checksum and the size describe the unpacked bytes, even when `data` is deflated; the
  // packed size is taken from data.size().
  std::uint32_t crc = 0;
  std::uint32_t size = 0;
};

// Writes the lowest byte first, as ZIP requires: 0x04034b50 over 4 bytes gives 50 4B 03 04, the
// "PK" that opens a package.
void put_le(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Lays out each member's local header and data, then the central directory, then the end record.
// Sizes and offsets take 32 bits and the member count 16, without the ZIP64 extension, so the
// archive must stay under 4 GB.
std::string zip_of(const std::vector<ZipMember>& members) {
  std::string out;
  std::string directory;
  for (const ZipMember& m : members) {
    // Taken before the local header is appended, because the central directory must point at that
    // header's first byte.
    const auto offset = static_cast<std::uint32_t>(out.size());
    // Local and central records share their middle fields, so one lambda writes both. The central
    // one has an extra version field in front and, after the lengths, the fields that end with the
    // member's offset.
    const auto header = [&](std::string& to, bool central) {
      put_le(to, central ? 0x02014b50 : 0x04034b50, 4);
      if (central) put_le(to, 20, 2);
      put_le(to, 20, 2);
      put_le(to, 0, 2);
      put_le(to, m.deflated ? 8 : 0, 2);
      put_le(to, 0, 4);  // time and date
      put_le(to, m.crc, 4);
      put_le(to, static_cast<std::uint32_t>(m.data.size()), 4);
      put_le(to, m.size, 4);
      put_le(to, static_cast<std::uint32_t>(m.name.size()), 2);
      put_le(to, 0, 2);
      if (central) {
        put_le(to, 0, 2);  // comment, disk, attributes
        put_le(to, 0, 2);
        put_le(to, 0, 2);
        put_le(to, 0, 4);
        put_le(to, offset, 4);
      }
      to += m.name;
    };
    header(out, false);
    out += m.data;
    header(directory, true);
  }
  // Read before the directory is appended, while the end of `out` is still where the directory
  // will start.
  const auto directory_offset = static_cast<std::uint32_t>(out.size());
  out += directory;
  put_le(out, 0x06054b50, 4);
  put_le(out, 0, 4);
  put_le(out, static_cast<std::uint32_t>(members.size()), 2);
  put_le(out, static_cast<std::uint32_t>(members.size()), 2);
  put_le(out, static_cast<std::uint32_t>(directory.size()), 4);
  put_le(out, directory_offset, 4);
  put_le(out, 0, 2);
  return out;
}

ZipMember stored(std::string name, std::string data) {
  // Checksum and size are computed before `data` is moved into the member, as the moved-from
  // string can no longer be relied on.
  const auto crc = static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
  const auto size = static_cast<std::uint32_t>(data.size());
  return {std::move(name), std::move(data), false, crc, size};
}

// An OpenDocument text of under 1 MB whose content unpacks to some 350 MB:
// about twenty million one-letter paragraphs. The block of 65,536 paragraphs
// is deflated once after a full flush, which leaves the compressor as new, so
// its bytes can be repeated as they are.
std::string odt_zip_bomb() {
  const std::string head =
      R"(<?xml version="1.0" encoding="UTF-8"?><office:document-content )"
      R"(xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
      R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2">)"
      "<office:body><office:text>";
  std::string block;
  for (int i = 0; i < 65536; ++i) block += "<text:p>A</text:p>";
  const std::string tail = "</office:text></office:body></office:document-content>";
  constexpr int kBlocks = 300;

  // Negative window bits ask zlib for raw deflate with no header or trailer, which is the form a
  // ZIP member holds.
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // All calls share one stream, so their order matters: head, block, then tail with Z_FINISH. The
  // buffer is sized by deflateBound with some spare for the flush marker, so a single deflate call
  // takes the whole input; the unused end is then cut off.
  const auto deflate_part = [&z](const std::string& input, int flush) {
    std::string out(deflateBound(&z, static_cast<uLong>(input.size())) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    z.avail_in = static_cast<uInt>(input.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_NE(deflate(&z, flush), Z_STREAM_ERROR);
    out.resize(out.size() - z.avail_out);
    return out;
  };
  // The full flush after the head matters as much as the one after the block: without it the
  // packed block could refer back to the head, and its repeats would unpack wrongly.
  std::string content = deflate_part(head, Z_FULL_FLUSH);
  const std::string packed_block = deflate_part(block, Z_FULL_FLUSH);
  for (int i = 0; i < kBlocks; ++i) content += packed_block;
  content += deflate_part(tail, Z_FINISH);
  deflateEnd(&z);

  const auto crc_of = [](uLong crc, const std::string& s) {
    return crc32(crc, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size()));
  };
  // The checksum covers the unpacked text, so the plain block is fed in 300 times; running it on
  // avoids ever holding the whole text in memory.
  uLong crc = crc_of(0, head);
  for (int i = 0; i < kBlocks; ++i) crc = crc_of(crc, block);
  crc = crc_of(crc, tail);
  // A paragraph is 18 bytes, so a block is 65,536 x 18 = 1,179,648 bytes and 300 blocks are
  // 353,894,400, which fits the 32-bit field.
  const auto unpacked = static_cast<std::uint32_t>(head.size() + kBlocks * block.size() + tail.size());
  const std::string manifest =
      R"(<?xml version="1.0" encoding="UTF-8"?><manifest:manifest )"
      R"(xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2">)"
      R"(<manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.text"/>)"
      R"(<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/></manifest:manifest>)";
  // The mimetype member comes first and uncompressed, as OpenDocument packages have it, so that
  // the type can be read without unpacking.
  return zip_of({stored("mimetype", "application/vnd.oasis.opendocument.text"),
                 stored("META-INF/manifest.xml", manifest),
                 {"content.xml", std::move(content), true, static_cast<std::uint32_t>(crc), unpacked}});
}

// Without a bound on its memory, LibreOffice took gigabytes over a small
// .odt; with the bound it fails, and the failure reads as any failed
// conversion's.
TEST_F(ConversionTest, ZipBombStopsAtTheConvertersMemoryLimit) {
  const fs::path soffice = "/usr/bin/soffice";
  if (!fs::exists(soffice)) GTEST_SKIP() << "LibreOffice is not installed (scripts/setup.sh installs it)";
  const std::string bomb = odt_zip_bomb();
  ASSERT_LT(bomb.size(), 1'000'000u);
  const fs::path source = write("bombe.odt", bomb);

  // A lower bound than the default reaches the point sooner; the default is
  // the one the .doc conversion below passes under.
  constexpr std::uint64_t kLimit = std::uint64_t{1} << 30;
  const auto started = std::chrono::steady_clock::now();
  auto env = make_system_env({soffice, std::chrono::minutes(2), kLimit});
  auto loaded = load_document(pdf::test::session(), source, *env);
  const auto elapsed = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(loaded) << "the zip bomb was converted";
  EXPECT_EQ(loaded.error(),
            "La conversion de ce document a échoué. Ouvrez-le dans Word ou LibreOffice et enregistrez-le au format .docx.");
  // A run ended by the two-minute limit would give the same message, so the elapsed time tells the
  // two apart.
  EXPECT_LT(elapsed, std::chrono::minutes(2)) << "stopped by the time limit, not by the memory limit";
  rusage children{};
  ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &children), 0);
  // Linux reports ru_maxrss in kilobytes, hence the factor of 1024. The figure is the largest
  // among the children waited for so far, not a sum.
  EXPECT_LT(static_cast<std::uint64_t>(children.ru_maxrss) * 1024, kLimit) << "peak of the largest child";
}

}  // namespace
}  // namespace vq::pipeline
