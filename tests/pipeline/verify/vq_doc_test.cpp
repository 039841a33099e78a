// End to end with the development tool on a generated PDF: export in both
// modes, read the outputs with pdftotext, restore the pseudonymised one.
#include <gtest/gtest.h>

#include <algorithm>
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

// Runs vq-doc without a shell, its standard output and error kept in files.
ToolRun vq_doc(const std::vector<std::string>& args, const fs::path& scratch) {
  std::vector<std::string> argv{VQ_DOC_TOOL};
  argv.insert(argv.end(), args.begin(), args.end());
  return vq::test::run_program_keeping(argv, {scratch / "stdout.txt", scratch / "stderr.txt"});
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

// A zlib stream of `size` zero bytes, written by hand so that the test makes
// gigabytes of image in a moment: one fixed-Huffman block (RFC 1951, 3.2.6)
// of a literal 0 and then copies of 258 bytes at distance 1.
std::string zero_bytes_deflated(std::uint64_t size) {
  std::string out = "\x78\x01";
  std::uint32_t bits = 0;
  int count = 0;
  auto put = [&](std::uint32_t value, int n) {  // least significant bit first
    bits |= value << count;
    count += n;
    while (count >= 8) {
      out += static_cast<char>(bits & 0xFF);
      bits >>= 8;
      count -= 8;
    }
  };
  auto code = [&](std::uint32_t value, int n) {  // Huffman codes go most significant bit first
    for (int i = n - 1; i >= 0; --i) put((value >> i) & 1, 1);
  };
  put(1, 1);  // the last block
  put(1, 2);  // fixed codes
  std::uint64_t left = size;
  code(0x30, 8);  // literal 0
  --left;
  for (; left >= 258; left -= 258) {
    code(0xC5, 8);  // length 258
    code(0, 5);     // distance 1
  }
  for (; left > 0; --left) code(0x30, 8);
  code(0, 7);  // end of block
  if (count > 0) put(0, 8 - count);
  // Adler-32 of zeros: the first sum stays 1, the second adds 1 per byte.
  const std::uint32_t adler = static_cast<std::uint32_t>(size % 65521) << 16 | 1;
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((adler >> shift) & 0xFF);
  return out;
}

// A page with a name and, in a corner, a 30,000 x 30,000 image of one colour:
// about 17 MB of file that inflates to 2.7 GB.
test::Bytes page_with_a_huge_image() {
  const std::string pixels = zero_bytes_deflated(std::uint64_t{30000} * 30000 * 3);
  const std::string content =
      "BT /F1 12 Tf 60 760 Td (Monsieur Jean Zorbec, 12 rue des Lilas, 75011 Paris.) Tj ET\n"
      "q 40 0 0 40 500 60 cm /Im1 Do Q\n";
  return pdf::test::pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R"
      " /Resources << /Font << /F1 5 0 R >> /XObject << /Im1 6 0 R >> >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Type /XObject /Subtype /Image /Width 30000 /Height 30000 /ColorSpace /DeviceRGB /BitsPerComponent 8"
      " /Filter /FlateDecode /Length " + std::to_string(pixels.size()) + " >>\nstream\n" + pixels + "\nendstream",
  });
}

// The verification searches the output's streams for what is left of the
// treated values; an image stream of gigabytes must neither be inflated
// whole nor end the export.
TEST(VqDoc, AHugeImageOfOneColourLeavesTheExportWithinBoundedMemory) {
  vq::test::TemporaryFolder folder;
  const fs::path source = folder.path() / "plan.pdf";
  vq::test::write_file(source, page_with_a_huge_image());
  const fs::path out = folder.path() / "plan-masque.pdf";
  const ToolRun run = vq_doc({"export", source.string(), "masquer", out.string()}, folder.path());
  ASSERT_EQ(run.status, 0) << run.errors;
  const auto result = nlohmann::json::parse(run.output);
  EXPECT_EQ(result["verification"]["ok"], true) << run.output;
  EXPECT_GT(result["verification"]["checked_values"].get<int>(), 0) << run.output;
  EXPECT_EQ(test::pdftotext(out).find("Zorbec"), std::string::npos);
  EXPECT_LT(run.peak_kib, 512 * 1024) << "kibibytes at the peak of the export";
}

// A content stream that PDFium refuses while poppler, and every viewer built
// on it, shows the names: the analysis warns and reads the page as a scan,
// and the export never passes with a name still readable.
TEST(VqDoc, NamesThatPdfiumCannotReadAreNeverLeftReadableInAPassedExport) {
  vq::test::TemporaryFolder folder;
  const fs::path source = folder.path() / "convocation.pdf";
  vq::test::write_file(source, pdf::test::pdf_with_lines_pdfium_cannot_read(
                                   "Convocation", {"Madame Marline Vatrin, domiciliee 12 rue des Lilas a Lyon,",
                                                   "nee le 12/03/1980, est convoquee le 4 mai 2026.",
                                                   "Contact : marline.vatrin@exemple.fr"}));
  const ToolRun analysed = vq_doc({"analyse", source.string()}, folder.path());
  ASSERT_EQ(analysed.status, 0) << analysed.errors;
  const auto warnings = nlohmann::json::parse(analysed.output)["warnings"];
  EXPECT_NE(std::find(warnings.begin(), warnings.end(),
                      "Page(s) partiellement illisibles par le moteur PDF : 1. Vérifiez-les avant l'export."),
            warnings.end())
      << analysed.output;

  for (const std::string mode : {"masquer", "pseudonymiser"}) {
    const fs::path out = folder.path() / (mode + ".pdf");
    const ToolRun run = vq_doc({"export", source.string(), mode, out.string()}, folder.path());
    ASSERT_EQ(run.status, 0) << run.errors;
    const auto result = nlohmann::json::parse(run.output);
    EXPECT_GT(result["verification"]["checked_values"].get<int>(), 0) << mode << ": " << run.output;
    if (result["written"] == true) {
      const std::string text = test::pdftotext(out);
      for (const char* name : {"Vatrin", "marline.vatrin@exemple.fr"})
        EXPECT_EQ(text.find(name), std::string::npos) << mode << ": " << name << " passed readable in " << text;
    } else {
      EXPECT_FALSE(fs::exists(out)) << mode;
      EXPECT_EQ(result["verification"]["ok"], false) << mode;
    }
  }
}

// An export writes the output and then its table, a restore reads a table
// and writes the output: none of these may land on another, whatever the
// spelling of the paths, and a clash is refused before anything is written.
TEST(VqDoc, RefusesADestinationThatIsAnotherFileOfTheSameRun) {
  vq::test::TemporaryFolder folder;
  const fs::path source = folder.path() / "lettre.pdf";
  vq::test::write_file(source, test::text_pdf({{"Monsieur Jean Zorbec, 12 rue des Lilas, 75011 Paris."}}));
  const fs::path out = folder.path() / "lettre-pseudonymise.pdf";
  const fs::path same_out = folder.path() / "." / "lettre-pseudonymise.pdf";

  const ToolRun over_output =
      vq_doc({"export", source.string(), "pseudonymiser", out.string(), "--table", same_out.string()}, folder.path());
  EXPECT_EQ(over_output.status, 1);
  EXPECT_EQ(over_output.errors, "vq-doc : La table de correspondance ne peut pas être la sortie.\n");
  EXPECT_FALSE(fs::exists(out)) << "nothing written";

  const fs::path table = folder.path() / "table.json";
  ASSERT_EQ(vq_doc({"export", source.string(), "pseudonymiser", out.string(), "--table", table.string()}, folder.path())
                .status,
            0);
  const test::Bytes table_bytes = vq::test::read_file_bytes(table);
  const ToolRun over_table = vq_doc({"restore", out.string(), table.string(), table.string()}, folder.path());
  EXPECT_EQ(over_table.status, 1);
  EXPECT_EQ(over_table.errors, "vq-doc : La sortie ne peut pas être la table de correspondance.\n");
  EXPECT_EQ(vq::test::read_file_bytes(table), table_bytes) << "the only copy of the table is left as it was";
}

}  // namespace
}  // namespace vq::pipeline
