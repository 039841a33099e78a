/*
 * Checks the two functions that work from a file's name. lower_extension takes the extension from
 * a path, without its dot and in lower case, and file_kind turns an extension into an Office kind
 * number or kNoFileKind. file_kind accepts upper case by itself, so it does not depend on
 * lower_extension being called first.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "file_kind.h"
#include "vq/pipeline/document_loading.h"

namespace vq::pipeline {
namespace {

TEST(FileKind, ExtensionsInAnyCase) {
  struct Case {
    const char* extension;
    // The same number that SourceFormat::Office holds after loading, so changing one here changes
    // the format of loaded documents.
    std::uint8_t kind;
    const char* why;
  };
  const Case cases[] = {
      {"docx", 0, "Word package"},
      {"DOCM", 0, "macro-enabled Word package, upper case"},
      {"xlsx", 1, "Excel package"},
      {"XlSm", 1, "mixed case"},
      {"pptx", 2, "PowerPoint package"},
      {"pptm", 2, "macro-enabled PowerPoint package"},
      {"md", 3, "Markdown reads as text"},
      {"TXT", 3, "text, upper case"},
      {"xml", 3, "XML reads as text"},
      {"htm", 3, "short HTML"},
      {"html", 3, "HTML reads as text"},
      {"json", 3, "JSON reads as text"},
      {"csv", 4, "delimited"},
      {"TSV", 4, "tab-delimited, upper case"},
      {"", kNoFileKind, "the empty extension"},
      {"pdf", kNoFileKind, "PDF is not an Office kind"},
      {"doc", kNoFileKind, "converted formats have no kind of their own"},
      {"docx ", kNoFileKind, "a trailing blank is not trimmed"},
      {"\xff\xfe", kNoFileKind, "not UTF-8"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(file_kind(c.extension), c.kind) << "extension \"" << c.extension << "\": " << c.why;
  }
}

TEST(LowerExtension, LastComponentAfterLastDot) {
  struct Case {
    const char* path;
    const char* extension;
    const char* why;
  };
  // The last dot counts only inside the last component and after its first character: .cache.JSON
  // gives json, while .pdf gives nothing. É is the two bytes C3 89 and must become C3 A9, which
  // lowering ASCII letters alone would miss.
  const Case cases[] = {
      {"/dossier/RAPPORT.PDF", "pdf", "upper case is lowered"},
      {"Note.TXT", "txt", "a bare file name"},
      {"/dossier/archive.tar.gz", "gz", "only the text after the last dot"},
      {"/dossier/.pdf", "", "a name whose only dot opens it has none"},
      {"/dossier/sans_point", "", "no dot at all"},
      {"/dossier/..", "", "the parent component"},
      {"/dossier.v2/fichier", "", "a dot in a folder name does not count"},
      {"/dossier/fin.", "", "a dot at the end leaves the empty extension"},
      {"/dossier/.cache.JSON", "json", "a leading dot does not hide a later one"},
      {"/dossier/photo.\xc3\x89PS", "\xc3\xa9ps", "Unicode lower case (É to é)"},
      {"/dossier/photo.\xff", "", "an extension that is not UTF-8 counts as none"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lower_extension(c.path), c.extension) << "path \"" << c.path << "\": " << c.why;
  }
}

}  // namespace
}  // namespace vq::pipeline
