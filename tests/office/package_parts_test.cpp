/*
 * Checks which entries of an Office package are read as text, in which order they are processed
 * and under which French label they are shown. Packages are made from bare names, walked with
 * next_text_part, sorted with sort_text_parts and turned back into names, so that expectations
 * read as lists of paths. Kinds 0, 1 and 2 go with the word/, xl/ and ppt/ layouts. The order
 * rests on a key of class, number and name: the first two tests show it at work on whole packages,
 * and the table after them pins its values down.
 */
#include "package/package_parts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vq::office {
namespace {

// The entries hold no bytes, so the selection rests on the names: the .rels entry of the first
// test is empty and can point to no further part.
std::vector<PackageEntry> entries_named(const std::vector<std::string>& names) {
  std::vector<PackageEntry> entries;
  for (const std::string& name : names) entries.push_back({name, {}});
  return entries;
}

// The text parts of the entries, in processing order, by name.
std::vector<std::string> processing_order(std::uint8_t kind, const std::vector<PackageEntry>& entries) {
  const auto related = related_outside_parts(kind, entries);
  std::vector<std::size_t> indices;
  // The walk resumes at *i + 1, since starting again at *i would find the same part forever; an
  // empty optional ends it.
  for (auto i = next_text_part(kind, entries, 0, related); i; i = next_text_part(kind, entries, *i + 1, related)) {
    indices.push_back(*i);
  }
  // Indices are sorted rather than entries, which stay in archive order.
  sort_text_parts(kind, entries, indices);
  std::vector<std::string> names;
  for (const std::size_t i : indices) names.push_back(entries[i].name);
  return names;
}

TEST(PackageParts, WordOrderAndSelection) {
  const auto entries = entries_named({
      "[Content_Types].xml", "word/_rels/document.xml.rels", "word/comments.xml", "word/footer1.xml",
      "word/header10.xml", "word/footnotes.xml", "word/styles.xml", "word/stylesWithEffects.xml",
      "word/theme/theme1.xml", "word/header2.xml", "word/glossary/document.xml", "word/document.xml",
      "docProps/core.xml", "word/media/image1.png", "word/fontTable.xml", "word/footnotes.XML",
      "customXml/item1.xml",
  });
  // header2 comes before header10 because numbers compare as numbers. The last four share class 5
  // and number 0, so the name decides, byte by byte: footnotes.XML precedes footnotes.xml,
  // capitals being lower in ASCII.
  EXPECT_EQ(processing_order(0, entries),
            (std::vector<std::string>{"word/document.xml", "word/header2.xml", "word/header10.xml",
                                      "word/footer1.xml", "word/comments.xml", "word/footnotes.XML",
                                      "word/footnotes.xml", "word/glossary/document.xml"}));
}

TEST(PackageParts, WorkbookAndPresentationOrder) {
  // workbook.xml precedes comments1.xml although its name sorts later: both are of class 5, and
  // number 0 goes before 1.
  EXPECT_EQ(processing_order(1, entries_named({"xl/workbook.xml", "xl/worksheets/sheet10.xml",
                                               "xl/worksheets/sheet2.xml", "xl/sharedStrings.xml",
                                               "xl/comments1.xml", "xl/calcChain.xml"})),
            (std::vector<std::string>{"xl/sharedStrings.xml", "xl/worksheets/sheet2.xml",
                                      "xl/worksheets/sheet10.xml", "xl/workbook.xml", "xl/comments1.xml"}))
      << "the rest by number, then name";
  EXPECT_EQ(processing_order(2, entries_named({"ppt/presentation.xml", "ppt/notesSlides/notesSlide1.xml",
                                               "ppt/slides/slide2.xml", "ppt/slides/slide1.xml",
                                               "ppt/presProps.xml", "ppt/slideLayouts/slideLayout1.xml"})),
            (std::vector<std::string>{"ppt/slides/slide1.xml", "ppt/slides/slide2.xml",
                                      "ppt/notesSlides/notesSlide1.xml", "ppt/presentation.xml",
                                      "ppt/slideLayouts/slideLayout1.xml"}));
}

TEST(PackageParts, SortKeysAndLabels) {
  struct Case {
    std::uint8_t kind;
    const char* name;
    // The first key: 0 to 2 for the parts that go first, 5 for the rest.
    std::uint32_t part_class;
    // The digits at the end of the file's stem, or 0 when there are none or they exceed 32 bits:
    // sheet007 gives 7, sheet99999999999 gives 0.
    std::uint32_t number;
    const char* label;
    const char* why;
  } cases[] = {
      {0, "word/document.xml", 0, 0, "Document", "the main document"},
      {0, "word/header2.xml", 1, 2, "En-t\u00eate", "headers by number"},
      {0, "word/footer3.xml", 2, 3, "Pied de page", "footers by number"},
      {0, "word/footnotes.xml", 5, 0, "Notes de bas de page", "footnotes does not contain footer"},
      {0, "word/endnotes.xml", 5, 0, "Notes de fin", ""},
      {0, "word/comments.xml", 5, 0, "Commentaires", ""},
      {0, "word/glossary/document.xml", 5, 0, "Autre contenu", "only word/document.xml is the main part"},
      {0, "parts/header1.xml", 5, 1, "Autre contenu", "a part outside word/, reached by a relationship"},
      {1, "xl/sharedStrings.xml", 0, 0, "Cellules", ""},
      {1, "xl/worksheets/sheet007.xml", 1, 7, "Feuille 7", "leading zeros allowed"},
      {1, "xl/worksheets/sheet.xml", 1, 0, "Feuille 0", "no digits"},
      {1, "xl/worksheets/sheet99999999999.xml", 1, 0, "Feuille 0", "above 32 bits"},
      {1, "xl/threadedComments/threadedComment1.xml", 5, 1, "Commentaires", "the threadedComments folder"},
      {1, "xl/comments1.xml", 5, 1, "Commentaires", ""},
      {1, "xl/workbook.xml", 5, 0, "Autre contenu", ""},
      {2, "ppt/slides/slide3.xml", 0, 3, "Diapositive 3", ""},
      {2, "ppt/notesSlides/notesSlide4.xml", 1, 4, "Notes de la diapositive 4", ""},
      {2, "ppt/commentAuthors.xml", 5, 0, "Commentaires", "contains comment"},
      {2, "ppt/slideLayouts/slideLayout2.xml", 5, 2, "Masques des diapositives", ""},
      {2, "ppt/slideMasters/slideMaster1.xml", 5, 1, "Masques des diapositives", ""},
      {2, "ppt/presentation.xml", 5, 0, "Autre contenu", ""},
      {3, "word/document.xml", 5, 0, "", "text kinds have no labels"},
  };
  for (const Case& c : cases) {
    // The number is read whatever the class: parts/header1.xml falls in class 5 and still has
    // number 1.
    const auto [part_class, number, name] = part_sort_key(c.kind, c.name);
    EXPECT_EQ(part_class, c.part_class) << c.name << " " << c.why;
    EXPECT_EQ(number, c.number) << c.name << " " << c.why;
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(part_label(c.kind, c.name), c.label) << c.name << " " << c.why;
  }
}

// Both entries give the same key, so nothing but their place in the archive can tell them apart.
TEST(PackageParts, DuplicateNamesKeepArchiveOrder) {
  std::vector<PackageEntry> entries{{"word/header1.xml", {std::byte{1}}}, {"word/header1.xml", {std::byte{2}}}};
  std::vector<std::size_t> indices{0, 1};
  sort_text_parts(0, entries, indices);
  EXPECT_EQ(indices, (std::vector<std::size_t>{0, 1}));
}

TEST(PackageParts, LookupIgnoresAsciiCaseOnly) {
  const auto entries = entries_named({"Word/Document.XML", "word/\u00c9t\u00e9.xml"});
  EXPECT_EQ(find_entry(entries, "word/document.xml"), 0u);
  EXPECT_EQ(find_entry(entries, "word/\u00c9t\u00e9.xml"), 1u);
  // The two letters differ in one UTF-8 byte, 0x89 against 0xA9, which ASCII case folding leaves
  // alone.
  EXPECT_EQ(find_entry(entries, "word/\u00e9t\u00e9.xml"), std::nullopt) << "non-ASCII letters compare exactly";
  // A name that is a mere prefix of an entry's finds nothing.
  EXPECT_EQ(find_entry(entries, "word/document.xm"), std::nullopt);
}

}  // namespace
}  // namespace vq::office
