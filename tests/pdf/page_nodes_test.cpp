// Page trees that hold, where a page stands, a node the engine does not take
// as a page, and documents whose pages the two engines count differently:
// refused with a message before the engine builds the page, never analysed
// short or written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"
#include "vq/pdf/page_image.h"
#include "vq/pdf/pdf_analysis.h"
#include "vq/pdf/pdf_restoring.h"
#include "vq/pdf/redacted_pdf.h"

namespace vq::pdf {
namespace {

using test::Bytes;

// One node under the page tree for each of `types` (its /Type, "" for
// none), each drawing a line of text; the tree says it has `declared` pages.
Bytes page_tree(const std::vector<std::string>& types, int declared) {
  std::string kids;
  for (std::size_t i = 0; i < types.size(); ++i) kids += std::to_string(5 + i) + " 0 R ";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(declared) + " >>",
      "<< /Length 46 >>\nstream\nBT /F1 12 Tf 72 720 Td (Clemence Zorbec) Tj ET\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  };
  for (const std::string& type : types) {
    objects.push_back("<< " + (type.empty() ? std::string() : "/Type /" + type + " ") +
                      "/Parent 2 0 R /MediaBox [0 0 612 792] /Contents 3 0 R /Resources << /Font << /F1 4 0 R >> >> >>");
  }
  return test::pdf_from_objects(objects);
}

std::vector<std::string> pages(std::size_t count) { return std::vector<std::string>(count, "Page"); }

std::string not_a_page(int number) {
  return "Page " + std::to_string(number) +
         " : le fichier est endommagé, son arbre des pages tient à cette place un objet qui n'est pas une page.";
}

TEST(PageNodes, ANodeThatIsNoPageIsRefusedByEveryRoad) {
  struct Case {
    const char* why;
    std::vector<std::string> types;
    int number;  // of the node, from 1
  };
  std::vector<std::string> long_document = pages(120);
  long_document[5] = "Annots";
  const Case cases[] = {
      {"an annotation list among the pages", {"Page", "Annots", "Page"}, 2},
      {"the first node", {"Annots", "Page", "Page"}, 1},
      {"in a document copied in batches of pages", long_document, 6},
      {"a page tree node without kids", {"Page", "Page", "Pages"}, 3},
      {"/Type written twice, the engine keeping the last", {"Page", "Page /Type 2 0 R", "Page"}, 2},
  };
  for (const Case& c : cases) {
    const Bytes pdf = page_tree(c.types, static_cast<int>(c.types.size()));
    const std::string refusal = not_a_page(c.number);
    auto analysis = analyse_pdf(test::session(), pdf, {});
    ASSERT_FALSE(analysis) << c.why << ": " << analysis->pages.size() << " pages analysed";
    EXPECT_EQ(analysis.error(), refusal) << c.why;
    for (const records::ExportMode mode : {records::ExportMode::mask, records::ExportMode::pseudonymise}) {
      auto written = write_redacted_pdf(test::session(), pdf, {}, mode);
      ASSERT_FALSE(written) << c.why;
      EXPECT_EQ(written.error(), refusal) << c.why;
    }
    auto restored = restore_pdf(test::session(), pdf, {});
    ASSERT_FALSE(restored) << c.why;
    EXPECT_EQ(restored.error(), refusal) << c.why;
    auto rendered = render_page_rgb(test::session(), pdf, c.number - 1, 100);
    ASSERT_FALSE(rendered) << c.why;
    EXPECT_EQ(rendered.error(), refusal) << c.why;
  }
}

TEST(PageNodes, PagesWithoutTypeAreStillPages) {
  const Bytes pdf = page_tree({"Page", "", "Page"}, 3);
  auto analysis = analyse_pdf(test::session(), pdf, {});
  ASSERT_TRUE(analysis) << analysis.error();
  EXPECT_EQ(analysis->pages.size(), 3u);
  EXPECT_TRUE(analysis->warnings.empty()) << analysis->warnings.front();
  EXPECT_TRUE(write_redacted_pdf(test::session(), pdf, {}, records::ExportMode::mask));
}

// A page count of 0 in the tree: PDFium counts the kids, poppler reads none.
TEST(PageNodes, EnginesThatCountDifferentlyWarnAndNothingIsWritten) {
  const Bytes pdf = page_tree(pages(3), 0);
  auto analysis = analyse_pdf(test::session(), pdf, {});
  ASSERT_TRUE(analysis) << analysis.error();
  ASSERT_EQ(analysis->pages.size(), 3u);
  EXPECT_EQ(analysis->warnings,
            std::vector<std::string>{"Le moteur PDF lit 3 page(s) de ce document et poppler 0 : le fichier est sans "
                                     "doute endommagé, et une partie de son contenu pourrait échapper au traitement. "
                                     "L'export de ce document est refusé."});
  for (const records::ExportMode mode : {records::ExportMode::mask, records::ExportMode::pseudonymise}) {
    auto written = write_redacted_pdf(test::session(), pdf, {}, mode);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(),
              "Export refusé : le moteur PDF lit 3 page(s) de ce document et poppler 0 ; le fichier est sans doute "
              "endommagé.");
  }
}

}  // namespace
}  // namespace vq::pdf
