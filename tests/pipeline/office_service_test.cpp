// The Office service keeps the document its analysis read for the writing
// that follows: that writing must give what a fresh reading of the bytes it
// is handed gives, whatever was analysed before.
#include "office_service.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "package_fixtures.h"
#include "vq/office/package_masking.h"

namespace vq::pipeline {
namespace {

std::vector<std::byte> letter(std::string_view kind, std::string_view name) {
  return office::testing::word_package("<w:document xmlns:w=\"w\"><w:body><w:p><w:r><w:t>" + std::string(kind) +
                                       " de " + std::string(name) +
                                       ", 12 rue des Lilas</w:t></w:r></w:p></w:body></w:document>");
}

LoadedDocument word(std::vector<std::byte> bytes) {
  return LoadedDocument{std::move(bytes), "docx", SourceFormat{SourceFormat::Office{office::kWordKind}}, false};
}

// Every finding of the analysis, treated.
std::vector<records::ReplacementItem> items_of(const records::Analysis& analysis) {
  std::vector<records::ReplacementItem> items;
  for (const records::Detection& detection : analysis.detections) {
    records::ReplacementItem item;
    item.block = detection.block;
    item.start = detection.char_start;
    item.end = detection.char_end;
    item.pseudonym = "[PERSONNE_1]";
    items.push_back(std::move(item));
  }
  return items;
}

TEST(OfficeService, WritesFromTheBytesItIsGiven) {
  // The letters differ outside the names, which are treated.
  const LoadedDocument jean = word(letter("Lettre", "Jean Dupont"));
  const LoadedDocument paul = word(letter("Billet", "Paul Durand"));
  const detect::TermList terms = {"Jean Dupont", "Paul Durand"};

  OfficeService fresh;
  const auto paul_analysis = fresh.analyse(paul, terms);
  ASSERT_TRUE(paul_analysis) << paul_analysis.error();
  const std::vector<records::ReplacementItem> items = items_of(*paul_analysis);
  ASSERT_FALSE(items.empty());
  const auto expected = office::mask_office_package(paul.bytes, office::kWordKind, items, records::ExportMode::mask);
  ASSERT_TRUE(expected) << expected.error();

  struct Case {
    const LoadedDocument* analysed;  // by the service just before the writing; none for no analysis
    const char* why;
  };
  const Case cases[] = {
      {&paul, "the document just analysed: its reading is reused"},
      {&jean, "another document was analysed: its reading must not serve"},
      {nullptr, "nothing analysed"},
  };
  for (const Case& c : cases) {
    OfficeService service;
    if (c.analysed != nullptr) {
      ASSERT_TRUE(service.analyse(*c.analysed, terms)) << c.why;
    }
    const auto written = service.write(paul, items, records::ExportMode::mask, {});
    ASSERT_TRUE(written) << c.why << ": " << written.error();
    EXPECT_EQ(written->bytes, expected->bytes) << c.why;
    EXPECT_EQ(written->report, expected->report) << c.why;
    // The reading served one writing only: a second one reads again.
    const auto again = service.write(paul, items, records::ExportMode::mask, {});
    ASSERT_TRUE(again) << c.why;
    EXPECT_EQ(again->bytes, expected->bytes) << c.why;
  }
}

}  // namespace
}  // namespace vq::pipeline
