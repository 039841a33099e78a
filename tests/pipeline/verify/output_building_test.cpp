// Building the output of analysed PDFs, images and Office documents: what the writer is given,
// the verification of what it wrote, the numbering across documents, and
// image sources written back as pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "road_fixtures.h"
#include "vq/pipeline/output_building.h"

namespace vq::pipeline {
namespace {

using Mode = records::ExportMode;

using test::Bytes;

// The second and third lines hold a name, an address and an e-mail address for the analysis to
// find. The last holds nothing to remove and serves as the text that must survive.
const std::vector<std::string> kLetter = {
    "Madame, Monsieur,",
    "Monsieur Jean Zorbec demeure au 12 rue des Lilas, 75011 Paris.",
    "Contact : jean.zorbec@exemple.fr",
    "Fait pour servir et valoir ce que de droit.",
};

// A failed build is recorded as a test failure and gives an empty BuildOutput, so the caller runs
// on without reading a missing value. The memory belongs to the caller: a fresh one starts the
// numbering at 1, a shared one carries it on.
BuildOutput build(const LoadedDocument& document, const records::Analysis& analysis,
                  const std::unordered_set<std::string>& selected, Mode mode, PseudonymMemory& memory) {
  auto output = build_output(pdf::test::session(), document, analysis.detections, {}, selected, mode, memory);
  EXPECT_TRUE(output.has_value()) << output.error();
  return output.has_value() ? std::move(*output) : BuildOutput{};
}

// Compares whole values: an entry whose longer text merely contains the searched one does not
// count.
bool mentions(const std::vector<table::Correspondence>& entries, std::string_view value) {
  return std::ranges::any_of(entries, [&](const auto& e) { return std::ranges::count(e.values, value) > 0; });
}

TEST(BuildOutput, BothModesRemoveEveryTickedValueAndPassTheVerification) {
  const LoadedDocument document = test::pdf_document(test::text_pdf({kLetter}));
  const records::Analysis analysis = test::analyse(document);
  const auto selected = test::ticked_ids(analysis);
  // Without this check, an analysis that found nothing would still pass the verification, since an
  // empty selection is accepted, as the next test shows.
  ASSERT_FALSE(selected.empty());
  for (const Mode mode : {Mode::mask, Mode::pseudonymise}) {
    const bool pseudonyms = mode == Mode::pseudonymise;
    PseudonymMemory memory;
    const BuildOutput output = build(document, analysis, selected, mode, memory);
    EXPECT_TRUE(output.verification.ok) << "pseudonymise " << pseudonyms << ": " << output.verification.problems[0];
    EXPECT_GT(output.verification.checked_values, 0u);
    EXPECT_EQ(output.report.zones, selected.size()) << "the writer was given every ticked finding";
    const std::string text = test::pdftotext(output.bytes);
    EXPECT_EQ(text.find("Zorbec"), std::string::npos) << text;
    EXPECT_EQ(text.find("jean.zorbec@exemple.fr"), std::string::npos) << text;
    EXPECT_NE(text.find("Fait pour servir"), std::string::npos) << "untreated text stays: " << text;
    // Compares two booleans: the pseudonym must be present when pseudonymising and absent when
    // masking, so a mask run that wrote one fails too.
    EXPECT_EQ(text.find("[EMAIL_1]") != std::string::npos, pseudonyms) << "a pseudonym in its mode only: " << text;
    if (pseudonyms) {
      EXPECT_TRUE(mentions(output.entries, "jean.zorbec@exemple.fr"));
    }
  }
}

TEST(BuildOutput, AnEmptySelectionIsStillWrittenAndVerified) {
  const LoadedDocument document = test::pdf_document(test::text_pdf({kLetter}));
  const records::Analysis analysis = test::analyse(document);
  PseudonymMemory memory;
  const BuildOutput output = build(document, analysis, {}, Mode::pseudonymise, memory);
  // With nothing ticked there is no value to search, so zero checked values and no problem count
  // as a pass, although the name is still readable below.
  EXPECT_EQ(output.verification, (records::Verification{.ok = true, .checked_values = 0, .problems = {}}));
  EXPECT_TRUE(output.entries.empty());
  EXPECT_NE(test::pdftotext(output.bytes).find("Zorbec"), std::string::npos);
}

TEST(BuildOutput, AValueTickedOnceAndUntickedElsewhereIsStillSearched) {
  // Once let through: the unticked finding's text excused the ticked one, and
  // the output passed with the name readable on the second page.
  const LoadedDocument document = test::pdf_document(
      test::text_pdf({{"Contact : jean.zorbec@exemple.fr"}, {"Copie : jean.zorbec@exemple.fr"}}));
  const records::Analysis analysis = test::analyse(document);
  std::unordered_set<std::string> first_page_only;
  for (const auto& d : analysis.detections)
    if (d.page == 0 && d.text == "jean.zorbec@exemple.fr") first_page_only.insert(d.id);
  // Pages are counted from 0, so this is the finding of the first page. With no id at all there
  // would be nothing to search and the output would pass.
  ASSERT_EQ(first_page_only.size(), 1u);
  PseudonymMemory memory;
  const BuildOutput output = build(document, analysis, first_page_only, Mode::mask, memory);
  EXPECT_FALSE(output.verification.ok);
  // The message counts pages from 1: the address left on page index 1 is reported for page 2.
  EXPECT_EQ(output.verification.problems.front(),
            "« jean.zorbec@exemple.fr » est encore lisible dans le texte de la page 2.");
}

TEST(BuildOutput, NumberingContinuesAcrossDocumentsSharingOneMemory) {
  const LoadedDocument first = test::pdf_document(test::text_pdf({{"Contact : jean.zorbec@exemple.fr"}}));
  const LoadedDocument second = test::pdf_document(
      test::text_pdf({{"Contact : marline.quessac@exemple.fr et jean.zorbec@exemple.fr"}}));
  const records::Analysis a1 = test::analyse(first);
  const records::Analysis a2 = test::analyse(second);
  // Handed to both builds, and their order matters: the first document takes number 1, so the
  // second meets one known address and one new.
  PseudonymMemory memory;
  const BuildOutput o1 = build(first, a1, test::ticked_ids(a1), Mode::pseudonymise, memory);
  const BuildOutput o2 = build(second, a2, test::ticked_ids(a2), Mode::pseudonymise, memory);
  ASSERT_EQ(o1.entries.size(), 1u);
  EXPECT_EQ(o1.entries[0].pseudonym, "[EMAIL_1]");
  ASSERT_EQ(o2.entries.size(), 2u);
  // The entries follow the order of the addresses in the line, not their numbers: the first is new
  // and takes 2, the next keeps the 1 it already has.
  EXPECT_EQ(o2.entries[0].pseudonym, "[EMAIL_2]") << "a new address counts on";
  EXPECT_EQ(o2.entries[1].pseudonym, "[EMAIL_1]") << "a known address keeps its pseudonym";
  // Two distinct addresses in three places: reusing a pseudonym does not advance the counter.
  EXPECT_EQ(memory.counters.at("EMAIL"), 2u);
}

TEST(BuildOutput, ImageSourcesComeBackAsPicturesOfTheirOwnWidth) {
  struct Case {
    std::string extension;
    std::vector<unsigned char> magic;
  };
  const std::vector<Case> cases = {{"png", {0x89, 'P', 'N', 'G'}}, {"jpg", {0xFF, 0xD8, 0xFF}},
                                   {"jpeg", {0xFF, 0xD8, 0xFF}}};
  for (const auto& c : cases) {
    LoadedDocument document = test::pdf_document(test::text_pdf({{"Contact : jean.zorbec@exemple.fr"}}));
    // The fixture is loaded as a PDF and then marked by hand as coming from an image 420 pixels
    // wide, so the output is expected as a picture.
    document.source_format.value = SourceFormat::Image{420};
    document.out_ext = c.extension;
    const records::Analysis analysis = test::analyse(document);
    PseudonymMemory memory;
    const BuildOutput output = build(document, analysis, test::ticked_ids(analysis), Mode::mask, memory);
    EXPECT_TRUE(output.verification.ok) << c.extension;
    ASSERT_GE(output.bytes.size(), 24u) << c.extension;
    for (std::size_t i = 0; i < c.magic.size(); ++i)
      EXPECT_EQ(std::to_integer<unsigned char>(output.bytes[i]), c.magic[i]) << c.extension << " byte " << i;
    if (c.extension == "png") {
      // IHDR: width then height, big-endian, from byte 16.
      auto be32 = [&](std::size_t at) {
        // Each step moves the earlier bytes up by eight bits: 00 00 01 A4 gives 1 × 256 + 164 =
        // 420.
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | std::to_integer<std::uint32_t>(output.bytes[at + i]);
        return v;
      };
      EXPECT_EQ(be32(16), 420u);
      // An A4 page is about 1.414 times as high as it is wide, and 420 × 1.414 gives 594.
      EXPECT_EQ(be32(20), 594u) << "A4 proportions at 420 pixels across";
    }
  }
}

records::Detection text_finding(std::string id, std::uint32_t block, std::uint64_t start, std::uint64_t end,
                                std::string text) {
  records::Detection detection;
  detection.id = std::move(id);
  detection.block = block;
  detection.char_start = records::CharIndex(start);
  detection.char_end = records::CharIndex(end);
  // Built before the next line moves the text away; after the move its content could no longer be
  // relied on.
  detection.key = "PERSONNE:" + text;
  detection.text = std::move(text);
  detection.category = detect::Category::personne;
  return detection;
}

TEST(BuildOutput, OfficeTextDocumentsAreWrittenAndReadBack) {
  LoadedDocument document;
  document.source_format.value = SourceFormat::Office{3};
  document.out_ext = "txt";
  const std::string_view text = "Bonjour Clémence Zorbec\nÀ bientôt\n";
  document.bytes.resize(text.size());
  std::memcpy(document.bytes.data(), text.data(), text.size());
  // "Bonjour " takes characters 0 to 7, so the name starts at 8 and its 15 characters end before
  // 23, the end being excluded. Positions count characters, not bytes: the é is one character but
  // two bytes in UTF-8.
  const std::vector<records::Detection> detections = {text_finding("b1-1", 0, 8, 23, "Clémence Zorbec"),
                                                      text_finding("b9-1", 9, 0, 6, "Zorbec")};
  PseudonymMemory memory;

  // Both findings are handed over but one is ticked. The other adds neither a zone nor a checked
  // value, hence the counts of 1 below.
  auto output = build_output(pdf::test::session(), document, detections, {}, {"b1-1"}, Mode::pseudonymise, memory);
  ASSERT_TRUE(output.has_value()) << output.error();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(output->bytes.data()), output->bytes.size()),
            "Bonjour [PERSONNE_1]\nÀ bientôt\n");
  EXPECT_TRUE(output->verification.ok);
  EXPECT_EQ(output->verification.checked_values, 1u);
  EXPECT_EQ(output->report.zones, 1u);
  ASSERT_EQ(output->entries.size(), 1u);

  // An item that points past the last line changes nothing: the value read
  // back is reported.
  auto missed = build_output(pdf::test::session(), document, detections, {}, {"b9-1"}, Mode::mask, memory);
  ASSERT_TRUE(missed.has_value()) << missed.error();
  EXPECT_FALSE(missed->verification.ok);
  EXPECT_EQ(missed->verification.problems,
            std::vector<std::string>{"« zorbec » est encore présent dans le document produit."});
}

TEST(BuildOutput, OfficeReaderErrorsComeBackUnchanged) {
  LoadedDocument document;
  document.source_format.value = SourceFormat::Office{0};
  document.out_ext = "docx";
  PseudonymMemory memory;
  // The document's bytes were never set, so there is no docx to open. This must come back as an
  // error, not as an output that fails its verification.
  auto output = build_output(pdf::test::session(), document, {}, {}, {}, Mode::mask, memory);
  ASSERT_FALSE(output.has_value());
  EXPECT_TRUE(output.error().starts_with("Ce fichier n'est pas un document Office valide")) << output.error();
}

}  // namespace
}  // namespace vq::pipeline
