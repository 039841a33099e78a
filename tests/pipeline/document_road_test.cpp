// The road of a document through fake services: what the format table
// refuses before any service is asked, the service each family's files go
// to, and how a batch file's output is verified, named and written.
#include "document_road.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fake_services.h"
#include "image_fixtures.h"
#include "memory_env.h"

namespace vq::pipeline {
namespace {

using Mode = records::ExportMode;

using test::MemoryEnv;

// Given whole for an extension that has no row in the format table, and for a name without any
// extension.
constexpr std::string_view kSupportedFormats =
    "Formats pris en charge : PDF, Word (.docx, .doc, .rtf, .odt), Excel (.xlsx, .xls, .ods), PowerPoint (.pptx), "
    "texte (.txt, .csv, .md), images (.png, .jpg, .tiff, .webp, .bmp).";

TEST(LoadDocument, RefusesWithoutReading) {
  const std::string save_as = "Le format .{} n'est pas encore pris en charge. Enregistrez le document au format {} "
                              "puis ouvrez-le.";
  struct Case {
    const char* path;
    std::string message;
    const char* why;
  };
  // There are two kinds of refusal. An extension without a row gets the general list of formats,
  // while a row that refuses gives its own message with the format to save in. ancien.PPT is
  // lowered to ppt before the lookup, which is why its message says .ppt.
  const Case cases[] = {
      {"/docs/.pdf", std::string(kSupportedFormats), "a name whose only dot opens it has no extension"},
      {"/docs/sans_point", std::string(kSupportedFormats), "no extension at all"},
      {"/docs/archive.tar.gz", std::string(kSupportedFormats), "the extension is gz"},
      {"/absent/archive.tar.gz", std::string(kSupportedFormats), "a missing file is refused the same way"},
      {"/docs/..", std::string(kSupportedFormats), "the parent component"},
      {"/docs/diapo.key",
       "Le format .key n'est pas encore pris en charge. Enregistrez le document au format .pptx (PowerPoint) puis "
       "ouvrez-le.",
       "Keynote"},
      {"/docs/ancien.PPT",
       "Le format .ppt n'est pas encore pris en charge. Enregistrez le document au format .pptx (PowerPoint) puis "
       "ouvrez-le.",
       "the message names the lower-cased extension"},
      {"/docs/diapo.odp",
       "Le format .odp n'est pas encore pris en charge. Enregistrez le document au format .pptx (PowerPoint) puis "
       "ouvrez-le.",
       "OpenDocument presentation"},
      {"/docs/lettre.pages",
       "Le format .pages n'est pas encore pris en charge. Enregistrez le document au format .docx (Word) puis "
       "ouvrez-le.",
       "Pages"},
      {"/docs/budget.numbers",
       "Le format .numbers n'est pas encore pris en charge. Enregistrez le document au format .xlsx (Excel) puis "
       "ouvrez-le.",
       "Numbers"},
      {"/docs/Photo.HEIC",
       "Les photos HEIC ne sont pas encore prises en charge. Dans votre logiciel de photos (GIMP par exemple), "
       "exportez-la en JPEG puis ouvrez le fichier JPEG.",
       "HEIC photo"},
      {"/docs/photo.heif",
       "Les photos HEIC ne sont pas encore prises en charge. Dans votre logiciel de photos (GIMP par exemple), "
       "exportez-la en JPEG puis ouvrez le fichier JPEG.",
       "HEIF photo"},
  };
  for (const Case& c : cases) {
    MemoryEnv env;
    env.files[c.path] = image::test::bytes_of("contenu");
    test::FakeServices services;
    auto loaded = load_with(services, c.path, env);
    ASSERT_FALSE(loaded) << c.path << ": " << c.why;
    EXPECT_EQ(loaded.error(), c.message) << c.path << ": " << c.why;
    // The three empty logs together show that the refusal was settled from the name alone, before
    // a possibly long read or conversion.
    EXPECT_TRUE(env.reads.empty()) << c.path << " was read";
    EXPECT_TRUE(env.conversions.empty()) << c.path << " was converted";
    EXPECT_TRUE(services.calls().empty()) << c.path << " was handed to a service";
  }
}

TEST(LoadWith, EachFamilyIsAskedForItsOwnFiles) {
  struct Case {
    const char* path;
    const char* call;
    const char* out_ext;
  };
  // The expected extension comes from the row, not from the file: scan.TIFF gives png, while
  // photo.jpeg keeps jpeg. The office fake converts nothing, so docx for ancien.doc also comes
  // from its row.
  const Case cases[] = {
      {"/docs/RAPPORT.PDF", "pdf:load", "pdf"},
      {"/docs/scan.TIFF", "image:load", "png"},
      {"/docs/photo.jpeg", "image:load", "jpeg"},
      {"/docs/notes.md", "office:load", "md"},
      {"/docs/ancien.doc", "office:load", "docx"},
      {"/docs/compta.XLS", "office:load", "xlsx"},
      {"/docs/compta.ods", "office:load", "xlsx"},
  };
  for (const Case& c : cases) {
    MemoryEnv env;
    env.files[c.path] = image::test::bytes_of("contenu");
    test::FakeServices services;
    auto loaded = load_with(services, c.path, env);
    ASSERT_TRUE(loaded) << c.path << ": " << loaded.error();
    // Comparing the whole list proves two things at once: the right family was asked, and no other
    // family or step was.
    EXPECT_EQ(services.calls(), std::vector<std::string>{c.call}) << c.path;
    EXPECT_EQ(loaded->out_ext, c.out_ext) << c.path;
  }
}

// Files in memory; what is created is kept, and takes its name.
class RoadEnv final : public Env {
 public:
  // Input files by path. read_file looks only here, so an output cannot be read back as if it were
  // a source.
  std::map<std::string, std::vector<std::byte>> files;
  // Outputs by path, kept apart from the inputs so that a test can check that nothing was written.
  std::map<std::string, std::vector<std::byte>> created;

  // Hands out a copy, so the stored input stays intact for a later read.
  std::expected<std::vector<std::byte>, std::string> read_file(const std::filesystem::path& path) override {
    auto found = files.find(path.native());
    if (found == files.end()) return std::unexpected(std::string("No such file or directory"));
    return found->second;
  }
  std::expected<std::vector<std::byte>, ConversionFailure> convert_to_word_package(
      const std::filesystem::path&) override {
    return std::unexpected(ConversionFailure{});
  }
  std::expected<std::string, std::string> read_xls_workbook(std::span<const std::byte>) override {
    return std::unexpected(std::string("no reader"));
  }
  // A path found in either map is a regular file, so a name held by an input or by an earlier
  // output counts as taken. Any other path gives the system's error.
  std::expected<FileType, std::string> file_type(const std::filesystem::path& path) override {
    if (files.contains(path.native()) || created.contains(path.native())) return FileType::Regular;
    return std::unexpected(std::string("No such file or directory"));
  }
  std::expected<std::vector<std::filesystem::path>, std::string> list_folder(const std::filesystem::path&) override {
    return std::unexpected(std::string("No such file or directory"));
  }
  std::expected<void, CreateFailure> create_new_file(const std::filesystem::path& path, std::span<const std::byte> bytes,
                                                     FileAccess) override {
    // An existing path is never overwritten here: both maps are consulted through file_type, and
    // the failure leaves them unchanged.
    if (file_type(path)) return std::unexpected(CreateFailure{true, "File exists"});
    // The span only borrows the caller's bytes, so they are copied into the map to outlive the
    // call.
    created[path.native()] = {bytes.begin(), bytes.end()};
    return {};
  }
  std::expected<void, std::string> replace_file(const std::filesystem::path& path, std::span<const std::byte> bytes,
                                                FileAccess) override {
    // Writes without looking for an existing file, unlike create_new_file, so a second call with
    // the same path keeps the last bytes.
    created[path.native()] = {bytes.begin(), bytes.end()};
    return {};
  }
  std::expected<void, std::string> remove_file(const std::filesystem::path& path) override {
    // Only outputs can be removed. erase returns the number of entries dropped, so 0 means that
    // the path was never created, even if an input has that name.
    if (created.erase(path.native()) == 0) return std::unexpected(std::string("No such file or directory"));
    return {};
  }
  FileIdentity file_identity(const std::filesystem::path& path) override { return FileIdentity{std::nullopt, path}; }
};

// Builds a detection of a person. The key is made from detection.text, since the text parameter
// has already been moved from: "Jean Zorbec" gives the key "PERSONNE:Jean Zorbec".
records::Detection person(std::string id, std::string text) {
  records::Detection detection;
  detection.id = std::move(id);
  detection.text = std::move(text);
  detection.category = detect::Category::personne;
  detection.key = "PERSONNE:" + detection.text;
  return detection;
}

// Runs one source file at a time through process_with. The services, environment and pseudonym
// memory last for a whole test, so outputs and numbering add up over several calls of process,
// while GoogleTest builds a new fixture for each test.
class BatchRoad : public ::testing::Test {
 protected:
  // Stores the source, processes it towards /out and returns its correspondences. An item without
  // an output path becomes an error that carries the item's message, so tests can tell a refusal
  // from an empty list.
  std::expected<std::vector<table::Correspondence>, std::string> process(const std::string& source, Mode mode) {
    env.files[source] = image::test::bytes_of("source");
    const detect::TermList terms;
    TreatedFile treated = process_with(services, {source, "/out", mode, terms}, memory, env);
    // Kept before the early return, so a test can still read the status of a file that was
    // refused.
    item = std::move(treated.item);
    if (!item.output) return std::unexpected(item.message);
    return std::move(treated.entries);
  }

  test::FakeServices services;
  RoadEnv env;
  // Passed to each run and updated by it. Comparing it with a default PseudonymMemory shows
  // whether a run has used up any number.
  PseudonymMemory memory;
  Item item;
};

TEST_F(BatchRoad, EachFileIsWrittenUnderTheNameOfItsRow) {
  struct Case {
    const char* source;
    Mode mode;
    const char* output;
    ItemStatus status;
  };
  // The output name is the source's stem, a suffix for the mode and the row's output extension:
  // scan.TIF in mask mode becomes scan-masque.png, while photo.jpg keeps its jpg.
  const Case cases[] = {
      {"/in/rapport.pdf", Mode::pseudonymise, "/out/rapport-pseudonymise.pdf", ItemStatus::ok},
      {"/in/scan.TIF", Mode::mask, "/out/scan-masque.png", ItemStatus::a_relire},  // a picture is always re-read
      {"/in/photo.jpg", Mode::mask, "/out/photo-masque.jpg", ItemStatus::a_relire},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // Both fakes receive the same detection, so the cases differ only by family and mode.
    services.pdf.analysis.detections = {person("p1-1", "Jean Zorbec")};
    services.image.analysis.detections = services.pdf.analysis.detections;
    // Cleared so that a value left by the previous case cannot satisfy the checks of this one.
    item = Item{};
    auto entries = process(c.source, c.mode);
    ASSERT_TRUE(entries) << entries.error();
    EXPECT_EQ(item.output, c.output);
    EXPECT_EQ(item.status, c.status);
    // The fake's write returns 'W' and its output_file returns 'F'. Finding 'F' on disk shows that
    // the bytes went through the last step and were not saved straight from write.
    EXPECT_EQ(env.created.at(c.output), std::vector<std::byte>{std::byte{'F'}}) << "the finished bytes are written";
  }
}

TEST_F(BatchRoad, AnOutputThatStillShowsATreatedValueIsNotWritten) {
  services.pdf.analysis.detections = {person("p1-1", "Jean Zorbec")};
  // Shown texts are in normalised form, here lower-case, so the check has to normalise "Jean
  // Zorbec" as well to find it inside the longer sentence. The message quotes that normalised
  // form.
  services.pdf.shown = {"monsieur jean zorbec, present"};
  auto entries = process("/in/acte.pdf", Mode::pseudonymise);
  ASSERT_FALSE(entries);
  EXPECT_EQ(entries.error(),
            "Non écrit : la vérification a trouvé des données encore présentes. « jean zorbec » est encore présent "
            "dans le document produit.");
  EXPECT_EQ(item.status, ItemStatus::refuse);
  // Verification comes before the file is created, so a refused output leaves nothing in the
  // folder to clean up.
  EXPECT_TRUE(env.created.empty());
  EXPECT_EQ(memory, PseudonymMemory{}) << "a refused file consumes no pseudonym number";
}

TEST_F(BatchRoad, AFamilyWithoutAWriterRefusesBeforeAnyNumberIsTaken) {
  // Set before the load, yet loading still succeeds: the refusal matters only once an output is
  // asked for.
  services.office.refusal = "Pas d'export.";
  MemoryEnv files;
  files.files["/in/notes.txt"] = image::test::bytes_of("Jean Zorbec");
  auto document = load_with(services, "/in/notes.txt", files);
  ASSERT_TRUE(document) << document.error();
  const std::vector<records::Detection> detections = {person("b1-1", "Jean Zorbec")};
  // The id in the list is that of the single detection, so the request does hold something to
  // treat. The refusal must still win before memory is touched.
  auto output = build_output_with(services, *document, detections, {}, {"b1-1"}, Mode::pseudonymise, memory);
  ASSERT_FALSE(output);
  EXPECT_EQ(output.error(), "Pas d'export.");
  EXPECT_EQ(memory, PseudonymMemory{}) << "an export shared by several documents keeps its numbering";
  // write is missing from the log, so the refusal was asked for first and not discovered by trying
  // to write.
  EXPECT_EQ(services.calls(), std::vector<std::string>{"office:load"});
}

TEST(RestoreWith, TheFileIsReadThenRestoredByTheFamilyOfItsRow) {
  struct Case {
    const char* path;
    std::expected<std::string, std::string> outcome;  // the family's step, or the message
  };
  const std::string restorable = "Formats restaurables : PDF, .docx, .xlsx, .pptx, .txt, .csv, .md.";
  // Restoring follows the extension of the file given. .doc and .xls have a family for loading but
  // are refused here, since their outputs carry another extension. A .webp is passed on to the
  // image service although the message lists no image format.
  const Case cases[] = {
      {"/d/rapport.PDF", "pdf:restore"},
      {"/d/notes.TXT", "office:restore"},
      {"/d/photo.webp", "image:restore"},
      {"/d/ancien.doc", std::unexpected(restorable)},  // its output is a .docx
      {"/d/compta.xls", std::unexpected(restorable)},  // its output is an .xlsx
      {"/d/archive.zip", std::unexpected(restorable)},
      {"/d/.pdf", std::unexpected(restorable)},
  };
  for (const Case& c : cases) {
    RoadEnv env;
    env.files[c.path] = image::test::bytes_of("pseudonymisé");
    test::FakeServices services;
    auto restored = restore_with(services, c.path, {}, env);
    if (c.outcome) {
      ASSERT_TRUE(restored) << c.path << ": " << restored.error();
      EXPECT_EQ(services.calls(), std::vector<std::string>{*c.outcome}) << c.path;
      // The fake hands back what it receives, so equal bytes show that the content read from the
      // environment reached the family unchanged.
      EXPECT_EQ(restored->bytes, image::test::bytes_of("pseudonymisé")) << c.path << ": the file's own bytes";
    } else {
      ASSERT_FALSE(restored) << c.path;
      EXPECT_EQ(restored.error(), c.outcome.error()) << c.path;
      EXPECT_TRUE(services.calls().empty()) << c.path;
    }
  }
  // The path is both absent and of an extension that would be refused, so the message reveals
  // which check runs first. The order matters to the user, who is told about a missing file rather
  // than about its format.
  RoadEnv empty;
  test::FakeServices services;
  auto missing = restore_with(services, "/d/absent.zip", {}, empty);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Lecture impossible : No such file or directory")
      << "read before the extension is looked at";
}

}  // namespace
}  // namespace vq::pipeline
