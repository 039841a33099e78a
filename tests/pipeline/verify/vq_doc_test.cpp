// End to end with the development tool on a generated PDF: export in both
// modes, read the outputs with pdftotext, restore the pseudonymised one.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "road_fixtures.h"
#include "vq/test/files.h"
#include "vq/test/programs.h"
#include "vq/test/temporary_folder.h"

namespace vq::pipeline {
namespace {

namespace fs = std::filesystem;

using ToolRun = vq::test::ProgramRun;

// Runs vq-doc without a shell, its standard output kept in a file.
ToolRun vq_doc(const std::vector<std::string>& args, const fs::path& scratch) {
  std::vector<std::string> argv{VQ_DOC_TOOL};
  argv.insert(argv.end(), args.begin(), args.end());
  return vq::test::run_program_keeping(argv, {.output = scratch / "stdout.txt", .errors = {}});
}

const std::vector<std::string> kValues = {"Zorbec", "jean.zorbec@exemple.fr", "FR76 3000 6000 0112 3456 7890 189"};

TEST(VqDoc, ExportsInBothModesAndRestoresThePseudonymisedOutput) {
  vq::test::TemporaryFolder folder;
  const fs::path source = folder.path() / "lettre.pdf";
  vq::test::write_file(source, test::text_pdf({{"Monsieur Jean Zorbec, 12 rue des Lilas, 75011 Paris.",
                                                "Contact : jean.zorbec@exemple.fr",
                                                "IBAN : FR76 3000 6000 0112 3456 7890 189"},
                                               {"Copie à M. Zorbec."}}));

  const ToolRun analysed = vq_doc({"analyse", source.string()}, folder.path());
  ASSERT_EQ(analysed.status, 0);
  const auto analysis = nlohmann::json::parse(analysed.output);
  EXPECT_EQ(analysis["format"], "pdf");
  EXPECT_FALSE(analysis["detections"].empty());

  for (const std::string mode : {"masquer", "pseudonymiser"}) {
    const fs::path out = folder.path() / (mode + ".pdf");
    const fs::path table = folder.path() / (mode + ".json");
    const ToolRun exported = vq_doc({"export", source.string(), mode, out.string(), "--table", table.string()}, folder.path());
    ASSERT_EQ(exported.status, 0) << mode;
    const auto result = nlohmann::json::parse(exported.output);
    EXPECT_EQ(result["written"], true) << exported.output;
    EXPECT_EQ(result["verification"]["ok"], true) << exported.output;
    EXPECT_GT(result["verification"]["checked_values"].get<int>(), 0) << exported.output;
    EXPECT_TRUE(result["report"].contains("zones")) << exported.output;
    const std::string text = test::pdftotext(out);
    for (const auto& value : kValues) EXPECT_EQ(text.find(value), std::string::npos) << mode << ": " << value;
    EXPECT_NE(text.find("Copie"), std::string::npos) << mode << ": the rest of the text stays";
  }

  const fs::path restored = folder.path() / "restaure.pdf";
  const ToolRun run = vq_doc({"restore", (folder.path() / "pseudonymiser.pdf").string(),
                          (folder.path() / "pseudonymiser.json").string(), restored.string()},
                         folder.path());
  ASSERT_EQ(run.status, 0);
  const auto result = nlohmann::json::parse(run.output);
  EXPECT_GT(result["replaced"].get<int>(), 0) << run.output;
  EXPECT_TRUE(result["unknown"].empty()) << run.output;
  const std::string text = test::pdftotext(restored);
  for (const auto& value : kValues) EXPECT_NE(text.find(value), std::string::npos) << value << " in " << text;
}

// A page's text breaks lines where the page does: a postal code ends one line
// and its town opens the next, a civility in lower case ends one line and the
// name opens the next. Neither may stay readable in either mode.
TEST(VqDoc, PostalCodeAndCivilityWrappedFromWhatTheyAnnounceAreTreated) {
  vq::test::TemporaryFolder folder;
  const fs::path source = folder.path() / "courrier.pdf";
  vq::test::write_file(source, test::text_pdf({{"Patiente demeurant 7 avenue de la Gare, 93200",
                                                "Saint-Denis, adressée par le docteur",
                                                "Inès Corvalan pour avis."}}));
  const std::vector<std::string> treated = {"93200", "Saint-Denis", "Inès", "Corvalan"};
  for (const std::string mode : {"masquer", "pseudonymiser"}) {
    const fs::path out = folder.path() / (mode + ".pdf");
    const ToolRun exported = vq_doc({"export", source.string(), mode, out.string()}, folder.path());
    ASSERT_EQ(exported.status, 0) << mode;
    const auto result = nlohmann::json::parse(exported.output);
    EXPECT_EQ(result["written"], true) << exported.output;
    EXPECT_EQ(result["verification"]["ok"], true) << exported.output;
    const std::string text = test::pdftotext(out);
    for (const auto& value : treated) {
      EXPECT_EQ(text.find(value), std::string::npos) << mode << ": " << value << " in " << text;
    }
    EXPECT_NE(text.find("pour avis"), std::string::npos) << mode << ": the rest of the text stays";
  }
}

TEST(VqDoc, AnOutputThatFailsTheVerificationIsNotWrittenUnlessForced) {
  vq::test::TemporaryFolder folder;
  const fs::path source = folder.path() / "acte.pdf";
  vq::test::write_file(source, test::text_pdf({{"Monsieur Jean Zorbec, né le 12/03/1980 à Lyon.",
                                                "Rendez-vous le 12/03/1980 au cabinet."}}));
  const fs::path out = folder.path() / "acte-masque.pdf";
  const ToolRun refused = vq_doc({"export", source.string(), "masquer", out.string()}, folder.path());
  ASSERT_EQ(refused.status, 0);
  EXPECT_EQ(nlohmann::json::parse(refused.output)["written"], false) << refused.output;
  EXPECT_FALSE(fs::exists(out));
  const ToolRun forced = vq_doc({"export", source.string(), "masquer", out.string(), "--force"}, folder.path());
  ASSERT_EQ(forced.status, 0);
  EXPECT_EQ(nlohmann::json::parse(forced.output)["written"], true) << forced.output;
  EXPECT_TRUE(fs::exists(out));
}

TEST(VqDoc, RefusesToWriteOverItsSourceAndBadUsage) {
  vq::test::TemporaryFolder folder;
  const fs::path source = folder.path() / "lettre.pdf";
  vq::test::write_file(source, test::text_pdf({{"Contact : jean.zorbec@exemple.fr"}}));
  const auto before = vq::test::read_file_bytes(source);
  EXPECT_EQ(vq_doc({"export", source.string(), "masquer", source.string()}, folder.path()).status, 1);
  EXPECT_EQ(vq::test::read_file_bytes(source), before);
  EXPECT_EQ(vq_doc({"export", source.string(), "cacher", "x.pdf"}, folder.path()).status, 1);
  EXPECT_EQ(vq_doc({"analyse"}, folder.path()).status, 2);
  EXPECT_EQ(vq_doc({"restore", source.string(), "t.json", "o.pdf", "--force"}, folder.path()).status, 2);
}

}  // namespace
}  // namespace vq::pipeline
