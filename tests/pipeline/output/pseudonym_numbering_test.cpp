/*
 * Checks how selected detections are numbered and how the correspondence table is rebuilt from the
 * result. The tests build detections by hand, pass them to number_selection with a
 * PseudonymMemory, then look at the replacements, the selected pointers and the state left in the
 * memory. Where the table matters, correspondence_entries runs afterwards, because it needs both
 * the selected pointers and the memory that number_selection has just filled. Those pointers refer
 * to the caller's own lists, so the lists have to outlive the NumberedSelection. The memory is the
 * one state that outlasts a call, and reusing it is what keeps numbering consistent between
 * documents.
 */
#include "vq/pipeline/pseudonym_numbering.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vq::pipeline {
namespace {

using Mode = records::ExportMode;

using detect::Category;
using records::Detection;

// Fills four fields and leaves the others at their defaults. Tests that need a page, a character
// range, boxes or a general value set them on the returned object.
Detection finding(std::string id, Category category, std::string key, std::string text) {
  Detection d;
  d.id = std::move(id);
  d.category = category;
  d.key = std::move(key);
  d.text = std::move(text);
  return d;
}

// Keeps an empty optional for a replacement without a pseudonym, so position i of the result still
// matches replacement i.
std::vector<std::optional<std::string>> pseudonyms_of(const NumberedSelection& numbered) {
  std::vector<std::optional<std::string>> out;
  for (const auto& item : numbered.replacements) out.push_back(item.pseudonym);
  return out;
}

// Selects the whole list. Two detections with the same id would collapse into one entry of the
// set, so the tests give distinct ids within a document.
std::unordered_set<std::string> all_ids(const std::vector<Detection>& detections) {
  std::unordered_set<std::string> ids;
  for (const auto& d : detections) ids.insert(d.id);
  return ids;
}

// The prefix comes from the part of the key before the colon, not from the category: the
// identifiant finding has the key NUM_DOSSIER:123 and becomes [NUM_DOSSIER_1]. Counters are
// separate per prefix, so the e-mail after two persons is number 1, not 3.
TEST(NumberSelection, NumbersEachPrefixFromOneInOrderOfFirstMeeting) {
  const std::vector<Detection> detections = {
      finding("p0-1", Category::personne, "PERSONNE:dupont", "Dupont"),
      finding("p0-2", Category::personne, "PERSONNE:martin", "Martin"),
      finding("p0-3", Category::email, "EMAIL:a@b.fr", "a@b.fr"),
      finding("p0-4", Category::identifiant, "NUM_DOSSIER:123", "123"),
  };
  PseudonymMemory memory;
  const NumberedSelection numbered = number_selection(detections, all_ids(detections), Mode::pseudonymise, memory);
  EXPECT_EQ(pseudonyms_of(numbered), (std::vector<std::optional<std::string>>{
                                         "[PERSONNE_1]", "[PERSONNE_2]", "[EMAIL_1]", "[NUM_DOSSIER_1]"}));
  const std::vector<table::Correspondence> entries = correspondence_entries(numbered.selected, memory);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0], (table::Correspondence{"[PERSONNE_1]", "Nom de personne", {"Dupont"}}));
  EXPECT_EQ(entries[3].pseudonym, "[NUM_DOSSIER_1]");
  // A counter holds the last number given, not the next free one: two persons leave it at 2.
  EXPECT_EQ(memory.counters.at("PERSONNE"), 2u);
  EXPECT_EQ(memory.pseudonyms.at("EMAIL:a@b.fr"), "[EMAIL_1]");
}

// The unselected p0-1 must not reserve a number. Its key PERSONNE:dupont is first met through the
// hand selection m2, after Martin (1) and Durand (2), so it gets 3. If unselected findings were
// numbered too, Dupont would be 1 and the others would shift.
TEST(NumberSelection, HandSelectionsComeAfterTheAnalysisFindingsAndAreViewedWhereKept) {
  const std::vector<Detection> found = {
      finding("p0-1", Category::personne, "PERSONNE:dupont", "Dupont"),
      finding("p0-2", Category::personne, "PERSONNE:martin", "Martin"),
  };
  const std::vector<Detection> added = {
      finding("m1", Category::personne, "PERSONNE:durand", "Durand"),
      finding("m2", Category::personne, "PERSONNE:dupont", "Dupont"),
  };
  PseudonymMemory memory;
  const NumberedSelection numbered =
      number_selection(TreatedFindings(found, added), {"p0-2", "m1", "m2"}, Mode::pseudonymise, memory);
  // The document's order: the analysis's findings, then the hand selections;
  // the selection points into the lists given, not into a copy of them.
  EXPECT_EQ(numbered.selected, (std::vector<const Detection*>{&found[1], &added[0], &added[1]}));
  EXPECT_EQ(pseudonyms_of(numbered),
            (std::vector<std::optional<std::string>>{"[PERSONNE_1]", "[PERSONNE_2]", "[PERSONNE_3]"}));
}

// The second text has a tab, a line feed and a UTF-8 no-break space (C2 A0) around or between its
// words. Its literal is cut in two because D is a hexadecimal digit: without the cut, the \xA0
// escape would swallow the first letter of Dupont.
TEST(NumberSelection, EqualKeysShareOnePseudonymAndOneEntry) {
  // Same key in two categories; the texts differ only by their blanks or
  // really differ, and the entry keeps each collapsed text once.
  const std::vector<Detection> detections = {
      finding("p0-1", Category::personne, "PERSONNE:jeandupont", "Jean  Dupont"),
      finding("p0-2", Category::societe, "PERSONNE:jeandupont", "\tJean\xC2\xA0" "Dupont\n"),
      finding("p1-1", Category::personne, "PERSONNE:jeandupont", "JEAN DUPONT"),
  };
  PseudonymMemory memory;
  const NumberedSelection numbered = number_selection(detections, all_ids(detections), Mode::pseudonymise, memory);
  EXPECT_EQ(pseudonyms_of(numbered),
            (std::vector<std::optional<std::string>>{"[PERSONNE_1]", "[PERSONNE_1]", "[PERSONNE_1]"}));
  const std::vector<table::Correspondence> entries = correspondence_entries(numbered.selected, memory);
  ASSERT_EQ(entries.size(), 1u);
  // The first two texts both collapse to "Jean Dupont" and give one variant. "JEAN DUPONT" differs
  // by case, which collapsing blanks leaves alone, so it stays as a second variant, in order of
  // meeting. The societe finding does not change the label or open a second entry.
  EXPECT_EQ(entries[0],
            (table::Correspondence{"[PERSONNE_1]", "Nom de personne", {"Jean Dupont", "JEAN DUPONT"}}));
  // Three findings with one key consume a single number.
  EXPECT_EQ(memory.counters.at("PERSONNE"), 1u);
}

TEST(NumberSelection, MemoryCarriesKeysAndCountersAcrossDocuments) {
  PseudonymMemory memory;
  const std::vector<Detection> first = {
      finding("p0-1", Category::personne, "PERSONNE:dupont", "Dupont"),
      finding("p0-2", Category::email, "EMAIL:a@b.fr", "a@b.fr"),
  };
  (void)number_selection(first, all_ids(first), Mode::pseudonymise, memory);  // only its effect on the memory is looked at
  // A copy, not a reference, because the next call changes the memory and the comparison at the
  // end needs the earlier state.
  const PseudonymMemory after_first = memory;

  const std::vector<Detection> second = {
      finding("p0-1", Category::personne, "PERSONNE:martin", "Martin"),
      finding("p0-2", Category::personne, "PERSONNE:dupont", "M. Dupont"),
  };
  const NumberedSelection numbered = number_selection(second, all_ids(second), Mode::pseudonymise, memory);
  // Martin is new and takes the next number, 1 + 1 = 2. Dupont is already in the memory and gets
  // his 1 back, although he comes second here.
  EXPECT_EQ(pseudonyms_of(numbered), (std::vector<std::optional<std::string>>{"[PERSONNE_2]", "[PERSONNE_1]"}));
  // The second document's entries are its own, with its own texts.
  const std::vector<table::Correspondence> entries = correspondence_entries(numbered.selected, memory);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].pseudonym, "[PERSONNE_2]");
  // The pseudonym comes from the memory but the text comes from the selected findings of this
  // document: "M. Dupont" appears, and the first document's "Dupont" does not.
  EXPECT_EQ(entries[1], (table::Correspondence{"[PERSONNE_1]", "Nom de personne", {"M. Dupont"}}));
  EXPECT_EQ(memory.counters.at("PERSONNE"), 2u);
  // The second document has no e-mail, so this counter stays where the first one left it.
  EXPECT_EQ(memory.counters.at("EMAIL"), 1u);
  EXPECT_NE(memory, after_first);
}

TEST(NumberSelection, AKnownKeyMovesNoCounter) {
  PseudonymMemory memory;
  // The stored pseudonym (7) and the counter (9) differ on purpose. Reusing the known key must
  // give 7 and leave the counter at 9, and the new key must then get 9 + 1 = 10. With equal values
  // the test could not tell a reused pseudonym from one derived from the counter.
  memory.pseudonyms["PERSONNE:dupont"] = "[PERSONNE_7]";
  memory.counters["PERSONNE"] = 9;
  const std::vector<Detection> detections = {
      finding("p0-1", Category::personne, "PERSONNE:dupont", "Dupont"),
      finding("p0-2", Category::personne, "PERSONNE:martin", "Martin"),
  };
  const NumberedSelection numbered = number_selection(detections, all_ids(detections), Mode::pseudonymise, memory);
  EXPECT_EQ(pseudonyms_of(numbered), (std::vector<std::optional<std::string>>{"[PERSONNE_7]", "[PERSONNE_10]"}));
  EXPECT_EQ(memory.counters.at("PERSONNE"), 10u);
}

// Runs in both modes because masking numbers findings as well, so a generalised value could
// wrongly consume a number there too. The flag below only labels the failure messages.
TEST(NumberSelection, AGeneralisedValueTakesNoPseudonymInEitherMode) {
  for (const Mode mode : {Mode::pseudonymise, Mode::mask}) {
    const bool pseudonyms = mode == Mode::pseudonymise;
    Detection cell = finding("b3-0", Category::date, "DATE:12031980", "12/03/1980");
    cell.general = "1980";
    cell.cell = "0!B4";
    cell.block = 3;
    // The second date has no general value and follows the generalised one. It shows whether a
    // number was consumed: it must get [DATE_1], where a counted first cell would push it to
    // [DATE_2].
    const std::vector<Detection> detections = {cell, finding("b4-0", Category::date, "DATE:01011990", "01/01/1990")};
    PseudonymMemory memory;
    const NumberedSelection numbered = number_selection(detections, all_ids(detections), mode, memory);
    ASSERT_EQ(numbered.replacements.size(), 2u);
    EXPECT_EQ(numbered.replacements[0].general, "1980") << "pseudonymise " << pseudonyms;
    EXPECT_EQ(numbered.replacements[0].pseudonym, std::nullopt) << "pseudonymise " << pseudonyms;
    EXPECT_EQ(numbered.replacements[0].cell, "0!B4");
    EXPECT_EQ(numbered.replacements[0].block, 3u);
    const std::vector<table::Correspondence> entries = correspondence_entries(numbered.selected, memory);
    // Two findings are selected but one entry results: a generalised value has no pseudonym to
    // list, and its key is not stored in the memory either.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].pseudonym, "[DATE_1]") << "the generalised cell consumed no number";
    EXPECT_FALSE(memory.pseudonyms.contains("DATE:12031980"));
  }
}

// In mask mode the number exists in the memory and in the table, but the replacement item carries
// none. Code that reads the items must therefore accept an empty pseudonym even for a finding that
// was numbered.
TEST(NumberSelection, MaskingNumbersYetGivesWritersNoPseudonym) {
  const std::vector<Detection> detections = {finding("p0-1", Category::personne, "PERSONNE:dupont", "Dupont")};
  PseudonymMemory memory;
  const NumberedSelection numbered = number_selection(detections, all_ids(detections), Mode::mask, memory);
  EXPECT_EQ(pseudonyms_of(numbered), (std::vector<std::optional<std::string>>{std::nullopt}));
  const std::vector<table::Correspondence> entries = correspondence_entries(numbered.selected, memory);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].pseudonym, "[PERSONNE_1]");
  EXPECT_EQ(memory.pseudonyms.at("PERSONNE:dupont"), "[PERSONNE_1]");
}

TEST(NumberSelection, OnlySelectedIdsInTheDocumentsOrder) {
  const std::vector<Detection> detections = {
      finding("p0-1", Category::personne, "PERSONNE:dupont", "Dupont"),
      finding("p0-2", Category::personne, "PERSONNE:martin", "Martin"),
      finding("p0-3", Category::personne, "PERSONNE:durand", "Durand"),
  };
  PseudonymMemory memory;
  // The ids form an unordered set, so the order of the result has to come from the detections:
  // p0-1 precedes p0-3 although it is written second here. An id that matches no detection is
  // ignored rather than reported.
  const NumberedSelection numbered = number_selection(detections, {"p0-3", "p0-1", "absent"}, Mode::pseudonymise, memory);
  ASSERT_EQ(numbered.selected.size(), 2u);
  EXPECT_EQ(numbered.selected[0], &detections[0]);
  EXPECT_EQ(numbered.selected[1], &detections[2]);
  // Durand is third in the list but gets 2, since the unselected Martin is skipped before
  // numbering.
  EXPECT_EQ(pseudonyms_of(numbered), (std::vector<std::optional<std::string>>{"[PERSONNE_1]", "[PERSONNE_2]"}));
  EXPECT_FALSE(memory.pseudonyms.contains("PERSONNE:martin"));
}

TEST(NumberSelection, AnEmptySelectionTouchesNothing) {
  const std::vector<Detection> detections = {finding("p0-1", Category::personne, "PERSONNE:dupont", "Dupont")};
  PseudonymMemory memory;
  const NumberedSelection numbered = number_selection(detections, {}, Mode::pseudonymise, memory);
  EXPECT_TRUE(numbered.selected.empty());
  EXPECT_TRUE(numbered.replacements.empty());
  const std::vector<table::Correspondence> entries = correspondence_entries(numbered.selected, memory);
  EXPECT_TRUE(entries.empty());
  // Compared with a fresh memory, so that even a counter created at zero would be noticed, not
  // just a moved one.
  EXPECT_EQ(memory, PseudonymMemory{});
}

TEST(NumberSelection, ItemsCopyTheFindingsPlaceAndOcrFindingsKeepOnlyTheirBoxes) {
  Detection layer = finding("p2-1", Category::iban, "IBAN:fr76", "FR76");
  layer.page = 2;
  layer.char_start = records::CharIndex{40};
  layer.char_end = records::CharIndex{44};
  Detection scanned = finding("p0-1", Category::personne, "PERSONNE:dupont", "Dupont");
  // The scanned finding gets a character range as well as boxes. The range is there to show that
  // it is dropped: the item must come out with 0 to 0 and the boxes, since the range does not
  // locate anything in the page's own text layer.
  scanned.ocr = true;
  scanned.char_start = records::CharIndex{5};
  scanned.char_end = records::CharIndex{11};
  scanned.boxes = {{10, 20, 30, 40}};
  // A zone has no text and is located by its rectangle, yet it is numbered from its key like the
  // others and becomes [ZONE_1].
  Detection zone = finding("m1", Category::zone, "ZONE:1", "");
  zone.page = 2;
  zone.area = records::PageRect{1, 2, 3, 4};
  Detection scanned_again = scanned;
  scanned_again.id = "p2-9";
  scanned_again.page = 2;
  const std::vector<Detection> detections = {layer, scanned, zone, scanned_again};

  PseudonymMemory memory;
  const NumberedSelection numbered = number_selection(detections, all_ids(detections), Mode::pseudonymise, memory);
  ASSERT_EQ(numbered.replacements.size(), 4u);
  const records::ReplacementItem& text_item = numbered.replacements[0];
  EXPECT_EQ(text_item.start.value, 40u);
  EXPECT_EQ(text_item.end.value, 44u);
  EXPECT_EQ(text_item.page, 2u);
  const records::ReplacementItem& ocr_item = numbered.replacements[1];
  EXPECT_EQ(ocr_item.start.value, 0u);
  EXPECT_EQ(ocr_item.end.value, 0u);
  EXPECT_EQ(ocr_item.boxes, (std::vector<records::PageRect>{{10, 20, 30, 40}}));
  const records::ReplacementItem& zone_item = numbered.replacements[2];
  EXPECT_EQ(zone_item.area, (records::PageRect{1, 2, 3, 4}));
  EXPECT_EQ(zone_item.pseudonym, "[ZONE_1]");
  // Page 2 is listed because of scanned_again, not because of the text-layer finding on the same
  // page, which is no OCR finding. Page 0 comes from the first scan, whose page was left at its
  // default.
  EXPECT_EQ(numbered.ocr_pages, (std::vector<std::uint16_t>{0, 2}));
}

}  // namespace
}  // namespace vq::pipeline
