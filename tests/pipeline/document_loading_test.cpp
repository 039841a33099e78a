/*
 * Loads files through load_document with an in-memory environment and checks the bytes, source
 * format, output extension and converted flag that come back, or the French message. The cases
 * cover files kept as they are, workbooks rebuilt as an Excel package, word-processing files
 * handed to the converter, and files that cannot be read or decoded. Each case gets a fresh
 * MemoryEnv, and its reads and conversions logs show which route the file took.
 */
#include "vq/pipeline/document_loading.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "image_fixtures.h"
#include "memory_env.h"
#include "package_fixtures.h"
#include "vq/office/office_document.h"
#include "test_support.h"
#include "vq/text/errors.h"

namespace vq::pipeline {
namespace {

using image::test::Bytes;

// Shared by a converter that ran and failed and by one that gave back no bytes. The failure's own
// detail, such as "code 1", does not reach the message.
constexpr std::string_view kConversionFailed =
    "La conversion de ce document a échoué. Ouvrez-le dans Word ou LibreOffice et enregistrez-le au format .docx.";

using test::MemoryEnv;

TEST(LoadDocument, ReadsPdfAndOfficeKindsByExtension) {
  struct Case {
    const char* path;
    SourceFormat format;
    const char* out_ext;
    const char* why;
  };
  // The Office numbers are the ones file_kind returns: 0 for Word, 1 for Excel, 2 for PowerPoint,
  // 3 for text and 4 for delimited tables.
  const Case cases[] = {
      {"/docs/RAPPORT.PDF", {SourceFormat::Pdf{}}, "pdf", "upper-case PDF"},
      {"/docs/Note.TXT", {SourceFormat::Office{3}}, "txt", "upper-case text keeps a lower-case output extension"},
      {"/docs/lettre.docx", {SourceFormat::Office{0}}, "docx", "Word package"},
      {"/docs/compte.XLSM", {SourceFormat::Office{1}}, "xlsm", "macro-enabled workbook"},
      {"/docs/diapo.pptx", {SourceFormat::Office{2}}, "pptx", "PowerPoint package"},
      {"/docs/page.html", {SourceFormat::Office{3}}, "html", "HTML reads as text"},
      {"/docs/liste.tsv", {SourceFormat::Office{4}}, "tsv", "tab-separated table"},
  };
  for (const Case& c : cases) {
    MemoryEnv env;
    // These bytes are neither a PDF nor a package, so success here means that loading such kinds
    // does not look inside them. A broken file gets through this step.
    env.files[c.path] = image::test::bytes_of("contenu");
    auto loaded = load_document(pdf::test::session(), c.path, env);
    ASSERT_TRUE(loaded) << c.path << ": " << loaded.error();
    EXPECT_EQ(loaded->source_format, c.format) << c.path << ": " << c.why;
    EXPECT_EQ(loaded->out_ext, c.out_ext) << c.path << ": " << c.why;
    EXPECT_EQ(loaded->bytes, image::test::bytes_of("contenu")) << c.path;
    EXPECT_FALSE(loaded->converted) << c.path;
    // A single read means the bytes returned come from the same reading of the file as the
    // decision to accept it.
    EXPECT_EQ(env.reads.size(), 1u) << c.path;
  }
}

TEST(LoadDocument, UnreadableFileNamesTheSystemError) {
  // One path for each family, with nothing stored in the environment. All three must give the same
  // prefix followed by the system's own text.
  for (const char* path : {"/absent/rapport.pdf", "/absent/note.txt", "/absent/scan.png"}) {
    MemoryEnv env;
    auto loaded = load_document(pdf::test::session(), path, env);
    ASSERT_FALSE(loaded) << path;
    EXPECT_EQ(loaded.error(), "Lecture impossible : No such file or directory") << path;
  }
}

TEST(LoadDocument, WorkbooksAreConvertedToAnExcelPackage) {
  // A minimal OpenDocument workbook with one sheet, "Clients", and one text cell. The mimetype
  // entry stands first, as the OpenDocument packaging rules require.
  const Bytes ods = office::testing::zip_package(
      {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", true},
       {"content.xml",
        "<office:document-content xmlns:office=\"o\" xmlns:table=\"t\" xmlns:text=\"x\"><office:body>"
        "<office:spreadsheet><table:table table:name=\"Clients\"><table:table-row>"
        "<table:table-cell office:value-type=\"string\"><text:p>Jean Zorbec</text:p></table:table-cell>"
        "</table:table-row></table:table></office:spreadsheet></office:body></office:document-content>"}});
  struct Case {
    const char* why;
    const char* path;
    // With nullopt the file is never stored, so the read itself fails.
    std::optional<Bytes> file;
    std::string error_start;  // empty: converted
  };
  const Case cases[] = {
      {"an OpenDocument workbook", "/docs/compta.ODS", ods, ""},
      {"recognised by its content, whatever its extension says", "/docs/compta.xls", ods, ""},
      {"bytes of no workbook", "/docs/compta.xls", image::test::bytes_of("classeur"),
       "Ce classeur ne peut pas être lu (ni un classeur Excel 97-2003"},
      {"a file that cannot be read", "/docs/absent.ods", std::nullopt, "Lecture impossible : No such file"},
  };
  for (const Case& c : cases) {
    MemoryEnv env;
    if (c.file) env.files[c.path] = *c.file;
    auto loaded = load_document(pdf::test::session(), c.path, env);
    // Checked ahead of the branch below, so it holds for workbooks that are refused as well as for
    // those that are converted.
    EXPECT_TRUE(env.conversions.empty()) << c.why << ": LibreOffice is not asked";
    if (!c.error_start.empty()) {
      ASSERT_FALSE(loaded) << c.why;
      // Only the start is compared, which leaves the rest of the message free to carry details of
      // the failure.
      EXPECT_TRUE(loaded.error().starts_with(c.error_start)) << c.why << ": " << loaded.error();
      continue;
    }
    ASSERT_TRUE(loaded) << c.why << ": " << loaded.error();
    EXPECT_EQ(loaded->out_ext, "xlsx") << c.why;
    EXPECT_EQ(loaded->source_format, SourceFormat{SourceFormat::Office{1}}) << c.why;
    EXPECT_TRUE(loaded->converted) << c.why;
    // Opening the result again shows that it is a real Excel package. The sheet name can only have
    // come from content.xml, so the content was carried over, not just the extension changed.
    auto workbook = office::open_office_document(loaded->bytes, office::kExcelKind);
    ASSERT_TRUE(workbook) << c.why << ": " << workbook.error();
    ASSERT_EQ(workbook->package()->sheets.size(), 1u) << c.why;
    EXPECT_EQ(workbook->package()->sheets[0].name, "Clients") << c.why;
  }
}

TEST(LoadDocument, WordProcessingFilesGoThroughTheConverter) {
  struct Case {
    const char* why;
    // What the fake converter answers, set before the load. An empty Bytes is a success for the
    // converter but must become an error for the caller.
    std::expected<Bytes, ConversionFailure> conversion;
    std::expected<std::string, std::string> result;  // the package's text, or the message
  };
  const Case cases[] = {
      {"a package comes back", image::test::bytes_of("PK package"), "PK package"},
      {"the converter cannot start",
       std::unexpected(ConversionFailure{ConversionFailure::Reason::CannotStart, "No such file or directory"}),
       std::unexpected(std::string("Conversion impossible : No such file or directory"))},
      {"the converter fails", std::unexpected(ConversionFailure{ConversionFailure::Reason::Failed, "code 1"}),
       std::unexpected(std::string(kConversionFailed))},
      {"an empty output counts as a failure", Bytes{}, std::unexpected(std::string(kConversionFailed))},
  };
  for (const Case& c : cases) {
    for (const char* path : {"/docs/ancien.doc", "/docs/lettre.RTF", "/docs/texte.odt", "/docs/page.webarchive",
                             "/docs/notes.rtfd", "/docs/export.wordml"}) {
      MemoryEnv env;
      // No file is stored under the path: the converter is given the path, not bytes, so the load
      // has to work without reading anything.
      env.conversion = c.conversion;
      auto loaded = load_document(pdf::test::session(), path, env);
      // Exactly one request, with the path as it was given, upper case included. A failed
      // conversion is not tried again.
      EXPECT_EQ(env.conversions, std::vector<std::string>{path}) << c.why;
      EXPECT_TRUE(env.reads.empty()) << c.why << ": the converter reads the file itself";
      if (!c.result) {
        ASSERT_FALSE(loaded) << path << ": " << c.why;
        EXPECT_EQ(loaded.error(), c.result.error()) << path << ": " << c.why;
        continue;
      }
      ASSERT_TRUE(loaded) << path << ": " << c.why << ": " << loaded.error();
      EXPECT_EQ(loaded->bytes, image::test::bytes_of(*c.result)) << path;
      EXPECT_EQ(loaded->out_ext, "docx") << path;
      // Whatever the source was, the result is treated as a Word package from here on, so later
      // steps need no case for .doc or .rtf.
      EXPECT_EQ(loaded->source_format, SourceFormat{SourceFormat::Office{0}}) << path;
      EXPECT_TRUE(loaded->converted) << path;
    }
  }
}

TEST(LoadDocument, ImageExtensionWithoutAnImageInside) {
  MemoryEnv env;
  // The .png extension sends the file to the image route, and only the decoder can tell that it
  // holds text. Its detail follows the prefix checked below.
  env.files["/docs/image.png"] = image::test::bytes_of("Ceci est un fichier texte, pas une image.\n");
  auto loaded = load_document(pdf::test::session(), "/docs/image.png", env);
  ASSERT_FALSE(loaded);
  EXPECT_TRUE(loaded.error().starts_with("Image illisible ou format non pris en charge : ")) << loaded.error();
}

TEST(ErrorContext, StepLabelColonDetail) {
  // The separator has a space on both sides of the colon, as French typography asks, and the
  // messages expected above follow the same pattern.
  EXPECT_EQ(text::step_error("Création de la page", "erreur de format"), "Création de la page : erreur de format");
  EXPECT_EQ(text::step_error("Encodage JPEG", "mémoire insuffisante"), "Encodage JPEG : mémoire insuffisante");
}

}  // namespace
}  // namespace vq::pipeline
