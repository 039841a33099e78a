#include "conversion.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "test_support.h"
#include "vq/pipeline/document_loading.h"

namespace vq::pipeline {
namespace {

namespace fs = std::filesystem;

class ConversionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vq-conversion-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path write(const std::string& name, const std::string& content, fs::perms perms = fs::perms::owner_read |
                                                                                        fs::perms::owner_write) {
    const fs::path path = folder_ / name;
    std::ofstream(path, std::ios::binary) << content;
    fs::permissions(path, perms);
    return path;
  }

  // A stand-in for soffice: records its arguments one per line, then runs
  // `body` with $out set to the folder given after --outdir.
  fs::path fake_converter(const std::string& body) {
    const std::string script = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record().string() +
                               "'\nout=''\nprev=''\nfor a in \"$@\"; do\n  if [ \"$prev\" = --outdir ]; then out=$a; "
                               "fi\n  prev=$a\ndone\n" +
                               body + "\n";
    return write("soffice", script, fs::perms::owner_all);
  }

  fs::path record() const { return folder_ / "arguments.txt"; }

  std::vector<std::string> recorded_arguments() const {
    std::ifstream in(record());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  fs::path folder_;
};

std::string text_of(const std::vector<std::byte>& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

TEST_F(ConversionTest, RunsTheConverterWithoutAShellInAPrivateFolder) {
  // Quotes, a command substitution and a semicolon in the name would run
  // something if a shell ever saw it.
  const fs::path source = write("rapport $(touch pwned); 'x'.doc", "ancien document");
  const ConverterSettings settings{fake_converter("printf 'PK converti' > \"$out/rapport.docx\""),
                                   std::chrono::seconds(20)};

  auto package = convert_with_libreoffice(source, settings);
  ASSERT_TRUE(package) << package.error().detail;
  EXPECT_EQ(text_of(*package), "PK converti");
  EXPECT_FALSE(fs::exists(folder_ / "pwned"));

  const std::vector<std::string> argv = recorded_arguments();
  ASSERT_EQ(argv.size(), 8u);
  EXPECT_EQ(argv[0], "--headless");
  EXPECT_EQ(argv[1], "--norestore");
  ASSERT_TRUE(argv[2].starts_with("-env:UserInstallation=file:///")) << argv[2];
  EXPECT_EQ(argv[3], "--convert-to");
  EXPECT_EQ(argv[4], "docx");
  EXPECT_EQ(argv[5], "--outdir");
  EXPECT_EQ(argv[7], source.string());

  // The profile and the output sit in one private folder, gone afterwards.
  const fs::path output = argv[6];
  EXPECT_TRUE(output.is_absolute()) << output;
  EXPECT_FALSE(fs::exists(output.parent_path())) << output.parent_path() << " was left behind";
}

TEST_F(ConversionTest, RelativeSourceIsPassedAbsolute) {
  write("note.rtf", "{\\rtf1 texte}");
  const fs::path previous = fs::current_path();
  fs::current_path(folder_);
  auto package = convert_with_libreoffice("note.rtf", {fake_converter("printf 'PK' > \"$out/note.docx\""),
                                                       std::chrono::seconds(20)});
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
    EXPECT_FALSE(fs::exists(fs::path(argv[6]).parent_path())) << c.why << ": private folder left behind";
  }
}

TEST_F(ConversionTest, ConverterThatHangsIsStoppedByTheTimeLimit) {
  const fs::path source = write("ancien.doc", "ancien document");
  // The child that lingers is in the converter's process group, as
  // soffice.bin is beneath soffice.
  const auto started = std::chrono::steady_clock::now();
  auto package = convert_with_libreoffice(source, {fake_converter("sleep 30 & wait"), std::chrono::milliseconds(300)});
  const auto elapsed = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(package);
  EXPECT_EQ(package.error().reason, ConversionFailure::Reason::Failed);
  EXPECT_LT(elapsed, std::chrono::seconds(10));
}

TEST_F(ConversionTest, MissingConverterCannotStart) {
  const fs::path source = write("ancien.doc", "ancien document");
  auto package = convert_with_libreoffice(source, {folder_ / "absent" / "soffice", std::chrono::seconds(5)});
  ASSERT_FALSE(package);
  EXPECT_EQ(package.error().reason, ConversionFailure::Reason::CannotStart);
  EXPECT_FALSE(package.error().detail.empty());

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
  const std::vector<std::string> make_doc{soffice.string(),
                                          "--headless",
                                          "--norestore",
                                          "-env:UserInstallation=file://" + (folder_ / "profil").string(),
                                          "--convert-to",
                                          "doc",
                                          "--outdir",
                                          folder_.string(),
                                          text.string()};
  auto made = run_child(make_doc, std::chrono::minutes(2));
  ASSERT_TRUE(made) << made.error();
  const fs::path doc = folder_ / "lettre.doc";
  ASSERT_TRUE(fs::exists(doc)) << "LibreOffice made no .doc fixture";

  auto loaded = load_document(pdf::test::session(), doc);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->out_ext, "docx");
  EXPECT_EQ(loaded->source_format, SourceFormat{SourceFormat::Office{0}});
  EXPECT_TRUE(loaded->converted);
  const std::string package = text_of(loaded->bytes);
  EXPECT_TRUE(package.starts_with("PK")) << "not a ZIP package";
  EXPECT_NE(package.find("word/document.xml"), std::string::npos) << "not a Word package";
}

}  // namespace
}  // namespace vq::pipeline
