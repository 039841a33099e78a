// Restoring documents: which files are restored, and a pseudonymised PDF
// made by the output builder brought back to its values.
#include <gtest/gtest.h>

#include <filesystem>

#include "road_fixtures.h"
#include "vq/pdf/pdf_restoring.h"
#include "vq/pipeline/document_restoring.h"
#include "vq/pipeline/output_building.h"
#include "vq/test/files.h"
#include "vq/test/temporary_folder.h"

namespace vq::pipeline {
namespace {

using Mode = records::ExportMode;

namespace fs = std::filesystem;

// Writes files to a temporary folder, passes each to restore_document and checks either how the
// refusal begins or what pdftotext reads in the restored bytes. The PDF tests run the whole round
// trip: a made PDF is analysed, build_output writes the output and its entries, the output goes to
// disk, and those entries drive the restoring. The entries must come from the same build_output
// call as the file, since they alone tie a pseudonym to its value.
TEST(RestoreDocument, ByExtension) {
  vq::test::TemporaryFolder folder;
  struct Case {
    std::string name;
    std::string error_start;
  };
  // Only the start of each message is compared. ".pdf" is a whole file name to std::filesystem,
  // with an empty extension, so it falls with the unsupported formats. "pas_un.PDF" gets past the
  // extension check despite its capitals and fails on its content instead.
  const std::vector<Case> cases = {
      {"compta.xls", "Formats restaurables"},
      {"compta.ods", "Formats restaurables"},
      {"photo.jpeg", "Une image pseudonymisée ne peut pas être restaurée"},
      {"photo.webp", "Une image pseudonymisée ne peut pas être restaurée"},
      {"archive.zip", "Formats restaurables : PDF, .docx, .xlsx, .pptx, .txt, .csv, .md."},
      {"sans_extension", "Formats restaurables"},
      {".pdf", "Formats restaurables"},
      {"pas_un.PDF", "PDF illisible : "},
  };
  for (const auto& c : cases) {
    const fs::path path = folder.path() / c.name;
    // Eight bytes of 'x' make a file that can be read but is no PDF, so the refusal comes from the
    // name or, for the last row, from parsing.
    vq::test::write_file(path, test::Bytes(8, std::byte{'x'}));
    pdf::test::engine();
    auto restored = restore_document(pdf::test::session(), path, {}, default_env());
    ASSERT_FALSE(restored.has_value()) << c.name;
    EXPECT_TRUE(restored.error().starts_with(c.error_start)) << c.name << ": " << restored.error();
  }
  // Same extension as archive.zip above, so the different message can only come from the order of
  // the checks.
  auto missing = restore_document(pdf::test::session(), folder.path() / "absent.zip", {}, default_env());
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(missing.error().starts_with("Lecture impossible : ")) << "read before the extension is looked at";
}

// The address stands on both pages and the name on the first only, so restoring has to work across
// pages and for two kinds of pseudonym.
TEST(RestoreDocument, APseudonymisedPdfShowsItsValuesAgain) {
  vq::test::TemporaryFolder folder;
  const LoadedDocument document = test::pdf_document(test::text_pdf(
      {{"Monsieur Jean Zorbec, dossier ZX-4471.", "Contact : jean.zorbec@exemple.fr"},
       {"Copie : jean.zorbec@exemple.fr"}}));
  records::Analysis analysis = test::analyse(document);
  const std::unordered_set<std::string> selected = test::ticked_ids(analysis);
  // The name stands in for a profile field's finding, whose pseudonym carries
  // the field's code.
  for (auto& d : analysis.detections)
    if (d.text == "Jean Zorbec") d.key = "NUM_DOSSIER:jeanzorbec";
  // A fresh memory starts the numbering at 1, which the searches for [NUM_DOSSIER_1] and [EMAIL_1]
  // below rely on.
  PseudonymMemory memory;
  auto output = build_output(pdf::test::session(), document, analysis.detections, {}, selected, Mode::pseudonymise, memory);
  ASSERT_TRUE(output.has_value()) << output.error();
  ASSERT_TRUE(output->verification.ok);
  const std::string masked = test::pdftotext(output->bytes);
  // Without this check, a name left unmasked would also be found after restoring, and the test
  // would pass without having restored it.
  ASSERT_NE(masked.find("[NUM_DOSSIER_1]"), std::string::npos) << masked;

  const fs::path path = folder.path() / "lettre-pseudonymise.pdf";
  vq::test::write_file(path, output->bytes);
  auto restored = restore_document(pdf::test::session(), path, output->entries, default_env());
  ASSERT_TRUE(restored.has_value()) << restored.error();
  EXPECT_TRUE(restored->unknown.empty());
  EXPECT_EQ(restored->replaced, selected.size());
  const std::string text = test::pdftotext(restored->bytes);
  EXPECT_NE(text.find("Jean Zorbec"), std::string::npos) << text;
  EXPECT_NE(text.find("jean.zorbec@exemple.fr"), std::string::npos) << text;
  // The prefix is searched without a number, so a leftover pseudonym of this kind fails the test
  // whatever its number.
  EXPECT_EQ(text.find("[EMAIL_"), std::string::npos) << text;
  EXPECT_EQ(text.find("[NUM_DOSSIER_"), std::string::npos) << text;

  // Without its entry, a pseudonym stays and is listed once, on whichever
  // page it appears.
  std::vector<table::Correspondence> partial;
  for (const auto& entry : output->entries)
    if (!entry.pseudonym.starts_with("[EMAIL_")) partial.push_back(entry);
  // The same file can be restored a second time because the first result was returned as bytes and
  // the file at this path was not rewritten.
  auto half = restore_document(pdf::test::session(), path, partial, default_env());
  ASSERT_TRUE(half.has_value()) << half.error();
  EXPECT_EQ(half->unknown, (std::vector<std::string>{"[EMAIL_1]"}));
  EXPECT_NE(test::pdftotext(half->bytes).find("[EMAIL_1]"), std::string::npos);
}

// Masking leaves no pseudonym to look up. Restoring such a file must still succeed, with nothing
// replaced and nothing unknown, rather than report an error.
TEST(RestoreDocument, AMaskedPdfHasNothingToRestore) {
  vq::test::TemporaryFolder folder;
  const LoadedDocument document = test::pdf_document(test::text_pdf({{"Contact : jean.zorbec@exemple.fr"}}));
  const records::Analysis analysis = test::analyse(document);
  PseudonymMemory memory;
  auto output =
      build_output(pdf::test::session(), document, analysis.detections, {}, test::ticked_ids(analysis), Mode::mask, memory);
  ASSERT_TRUE(output.has_value()) << output.error();
  const fs::path path = folder.path() / "lettre-masque.pdf";
  vq::test::write_file(path, output->bytes);
  auto restored = restore_document(pdf::test::session(), path, output->entries, default_env());
  ASSERT_TRUE(restored.has_value()) << restored.error();
  EXPECT_EQ(restored->replaced, 0u);
  EXPECT_TRUE(restored->unknown.empty());
}

}  // namespace
}  // namespace vq::pipeline
