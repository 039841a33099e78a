// Drags and frames on generated PDF pages: whole words between the drag's
// ends, runs of characters inside a frame, zones without text, the OCR
// widening, and errors that add nothing.
#include <gtest/gtest.h>

#include "command_harness.h"
#include "package_fixtures.h"
#include "test_support.h"
#include "vq/pdf/page_views.h"
#include "vq/pdf/rects.h"
#include "vq/test/files.h"
#include "vq/test/temporary_folder.h"
#include "vq/text/unicode.h"
#include "whole_number.h"

namespace vq::commands::test {
namespace {

using nlohmann::json;

// Ties go to the even neighbour, so 2.5 gives 2 while 3.5 gives 4. The 31-digit case rules out any
// rounding that passes through an integer type.
TEST(WholeNumber, RoundsTheExactValueHalvesToEven) {
  const struct {
    float value;
    const char* written;
  } cases[] = {
      {120.4f, "120"}, {45.6f, "46"}, {2.5f, "2"}, {3.5f, "4"},
      {-0.3f, "0"},  // never "-0"
      {-2.5f, "-2"},
      {1e30f, "1000000015047466219876688855040"},  // the float's exact digits, past every integer type
      {16777217.0f, "16777216"},                   // the float nearest to it
  };
  for (const auto& c : cases) EXPECT_EQ(whole_number(c.value), c.written) << c.value;
}

// A page point in the interface's coordinates: from the top, y downwards.
struct At {
  // A PDF measures y upwards from the bottom, so a point at PDF height 780 on a page of 842 has y
  // = 62 here.
  float x, y;
};

// Each test opens a generated page in the application and reads its characters a second time for
// itself, so gestures are aimed at real character boxes instead of fixed coordinates. `open` must
// come before any use of `index_of`, `box` or `middle`.
class ZoneSelection : public ::testing::Test {
 protected:
  // The height of every page made here. The flips between the two systems of coordinates use it,
  // so a page of another height would put the gestures in the wrong place.
  static constexpr float kHeight = 842;
  vq::test::TemporaryFolder folder;
  Harness h;
  // Replaced by each `open`; its indexes are the ones that `char_start` and `char_end` of a
  // selection refer to.
  std::vector<pdf::PageChar> chars;
  std::string page_text;  // the characters' texts joined, one per character

  // Opens the page by the command first, then reads it through the test engine, whose session is
  // released on return. The ASSERT leaves only this method: the calling test goes on with the
  // characters it had.
  void open(const pdf::test::Bytes& bytes) {
    const auto path = folder.path() / "page.pdf";
    vq::test::write_file(path, bytes);
    h.open(path);
    auto session = pdf::test::engine().lock();
    auto reading = pdf::read_page_chars(session, bytes, 0);
    ASSERT_TRUE(reading) << reading.error();
    chars = reading->chars;
  }
  void open_lines(const std::vector<std::string>& lines) { open(pdf::test::text_page(595, kHeight, placed(lines))); }
  // Lines start 60 points from the left, the first at a height of 780 and each next one 20 lower.
  // The tests that aim between lines depend on this spacing.
  static pdf::test::PlacedText placed(const std::vector<std::string>& lines) {
    pdf::test::PlacedText out;
    double y = 780;
    for (const auto& line : lines) {
      out.push_back({line, {60, y}});
      y -= 20;
    }
    return out;
  }
  // The index of character `offset` of the first occurrence of `word`.
  std::size_t index_of(std::string_view word, std::size_t offset = 0) {
    // Adding on the left keeps the bound from underflowing when the page has fewer characters than
    // the word; the loop then simply does not run.
    for (std::size_t i = 0; i + word.size() <= chars.size(); ++i) {
      bool match = true;
      // Compares one byte per character, so the word must be plain ASCII.
      for (std::size_t k = 0; k < word.size() && match; ++k) match = chars[i + k].text == std::string(1, word[k]);
      if (match) return i + offset;
    }
    // A word not found fails the test but still returns index 0, as a value is needed to go on.
    ADD_FAILURE() << "no " << word;
    return 0;
  }
  // `at` throws on a bad index, but the box itself must exist: ask only for visible characters,
  // not for one that may have no box.
  const records::PageRect& box(std::size_t i) { return *chars.at(i).box; }
  // Box heights are measured from the bottom of the page, so the middle is taken from `kHeight` to
  // give a point as the interface sends it.
  At middle(std::size_t i) { return {(box(i).x0 + box(i).x1) / 2, kHeight - (box(i).y0 + box(i).y1) / 2}; }

  std::pair<json, json> gesture(float x, float y, float w, float height, std::optional<At> depart = {},
                                std::optional<At> arrivee = {}) {
    // The frame is always sent; `depart` and `arrivee` are added only for a drag, and their
    // absence is what makes the gesture a plain frame.
    json args = {{"page", 0}, {"x", x}, {"y", y}, {"w", w}, {"h", height}};
    // Two numbers in braces become a JSON array `[x,y]`, the form in which the command takes a
    // point.
    if (depart) args["depart"] = {depart->x, depart->y};
    if (arrivee) args["arrivee"] = {arrivee->x, arrivee->y};
    const json answer = h.ok("selection_manuelle", args.dump());
    // The answer holds the document and the ids of the selections just made. Any other shape gives
    // a pair of nulls, on which `made` then throws.
    if (answer.size() != 2) return {};
    return {answer[0], answer[1]};
  }
  // The frame is spanned by the two points with positive sides whichever way the mouse went; only
  // the two ends keep the direction.
  std::pair<json, json> drag(At depart, At arrivee) {
    return gesture(std::min(depart.x, arrivee.x), std::min(depart.y, arrivee.y), std::abs(arrivee.x - depart.x),
                   std::abs(arrivee.y - depart.y), depart, arrivee);
  }
  // The texts of the selections just made.
  static std::vector<std::string> made(const std::pair<json, json>& answer) {
    std::vector<std::string> out;
    const auto& detections = answer.first.at("detections");
    // New selections stand at the end of the document's list, so the number of ids tells how many
    // to take: with 5 detections and 2 ids, those at 3 and 4.
    for (std::size_t i = detections.size() - answer.second.size(); i < detections.size(); ++i) {
      out.push_back(detections[i].at("text"));
    }
    return out;
  }
  // The number that the next selection will take: 1 on a fresh document, so its first id is `m1`.
  // A gesture that selects nothing must leave it alone.
  std::uint64_t counter() { return h.state.documents.lock()->list.back().next_selection; }
};

TEST_F(ZoneSelection, ADragSelectsWholeWordsBetweenItsEndsWhicheverWay) {
  open_lines({"Alpha Bravo Charlie", "Delta Echo Foxtrot"});
  // Both ends fall inside their words, on the `a` of Bravo and the `c` of Echo, so only a widening
  // to whole words gives the text expected.
  const At bravo = middle(index_of("Bravo", 2));
  const At echo = middle(index_of("Echo", 1));
  const auto forwards = drag(bravo, echo);
  ASSERT_EQ(made(forwards).size(), 1u);
  const std::string text = made(forwards)[0];
  // What exactly separates the lines is left open; only a line feed somewhere in the text is
  // required.
  EXPECT_TRUE(text.starts_with("Bravo Charlie") && text.ends_with("Delta Echo") && text.find('\n') != text.npos)
      << text;
  const json& d = forwards.first.at("detections").back();
  EXPECT_EQ(d.at("char_start"), index_of("Bravo"));
  // The end is exclusive: the index of `E` plus the four letters of Echo.
  EXPECT_EQ(d.at("char_end"), index_of("Echo") + 4);
  EXPECT_EQ(d.at("category"), "manuel");
  EXPECT_EQ(d.at("reason"), "Sélectionné à la main");
  EXPECT_EQ(d.at("key"), "TEXTE:" + vq::text::match_key(text));
  EXPECT_EQ(d.at("rects").size(), 2u);  // one per line
  // Text that the PDF itself holds needs neither widened boxes nor an area; the OCR and blank-zone
  // tests cover the selections that carry them.
  EXPECT_EQ(d.at("boxes"), json::array());
  EXPECT_EQ(d.at("area"), nullptr);
  EXPECT_EQ(d.at("ocr"), false);

  // The same drag from its other end gives the same range. It is added as a second selection,
  // `m2`, and not merged with the first.
  const auto backwards = drag(echo, bravo);
  const json& back = backwards.first.at("detections").back();
  EXPECT_EQ(back.at("text"), text);
  EXPECT_EQ(back.at("char_start"), d.at("char_start"));
  EXPECT_EQ(back.at("char_end"), d.at("char_end"));
  EXPECT_EQ(backwards.second, json::array({"m2"}));
}

TEST_F(ZoneSelection, AnEndInTheMarginTakesTheNearestCharacterOfItsLine) {
  open_lines({"Alpha Bravo Charlie", "Delta Echo Foxtrot", "Golf Hotel India"});
  const At bravo = middle(index_of("Bravo", 1));
  // Far right of the first line, a little below its middle: the line below
  // is closer in height than the end of this line is in width.
  const At margin{580, middle(index_of("Charlie")).y + 4};
  // The lines are 20 points apart, so the margin point is about 4 from the first and 16 from the
  // second. Choosing by straight distance would land on the second line; the line must be chosen
  // first, then its nearest character.
  EXPECT_EQ(made(drag(bravo, margin)), std::vector<std::string>{"Bravo Charlie"});
}

TEST_F(ZoneSelection, ADragStartsOnACharacterOnlyWithinReach) {
  open_lines({"Alpha Bravo Charlie"});
  const std::size_t a = index_of("Alpha");
  const float y = middle(a).y;
  const At bravo = middle(index_of("Bravo", 1));
  // One point to the left of the first letter still counts as being on it, so the drag keeps its
  // whole-word behaviour.
  EXPECT_EQ(made(drag({box(a).x0 - 1, y}, bravo)), std::vector<std::string>{"Alpha Bravo"});
  // Two points off: the frame of the drag takes the characters whose middles
  // it holds, not whole words.
  const auto framed = made(drag({box(a).x0 - 2, y}, bravo));
  ASSERT_EQ(framed.size(), 1u);
  // The frame ends right at the middle of the `r`, so whether that letter is in is left open:
  // `Alpha B` and `Alpha Br` both pass, the whole word does not.
  EXPECT_TRUE(framed[0].starts_with("Alpha B") && framed[0].size() < std::string("Alpha Bravo").size()) << framed[0];
}

TEST_F(ZoneSelection, AFrameKeepsOnlyTheCharactersWhoseMiddlesItHolds) {
  open_lines({"Alpha Bravo Charlie", "Delta Echo Foxtrot"});
  const std::size_t c = index_of("Charlie");
  // The top edge in interface coordinates, two points above the letters; the height passed below
  // adds four so that the bottom clears them by two as well.
  const float top = kHeight - box(c).y1 - 2;
  const float cut = (box(c + 2).x0 + box(c + 2).x1) / 2 + 0.5f;  // past the middle of its third letter
  // The width runs from one point left of `C` to `cut`, hence the `+ 1`. The third letter is taken
  // though the frame covers only part of it, and the word is not completed.
  EXPECT_EQ(made(gesture(box(c).x0 - 1, top, cut - box(c).x0 + 1, box(c).y1 - box(c).y0 + 4)),
            std::vector<std::string>{"Cha"});
}

TEST_F(ZoneSelection, AThinFrameGrowsToSixPointsButNeverMakesAZone) {
  open_lines({"Alpha Bravo Charlie", "Delta Echo Foxtrot"});
  const float line = middle(index_of("Alpha")).y;
  // Three points high and centred on the line, the frame grows to six, 3 on each side. The next
  // call goes from 1 to 4 below the middles and would miss them as drawn; grown, it runs from 0.5
  // above to 5.5 below.
  EXPECT_EQ(made(gesture(50, line - 1.5f, 200, 3)), std::vector<std::string>{"Alpha Bravo Charlie"});
  // 2.5 points below the line's middles: still within 3 points once grown.
  EXPECT_EQ(made(gesture(50, line + 1, 200, 3)), std::vector<std::string>{"Alpha Bravo Charlie"});
  // The growth serves only to find text: a zone is judged on the frame as drawn, and 3 points are
  // too few.
  const auto blank = gesture(50, 400, 200, 3);
  EXPECT_EQ(blank.second, json::array());
  // Two selections took the numbers 1 and 2; the blank frame used none.
  EXPECT_EQ(counter(), 3u);
}

TEST_F(ZoneSelection, AFrameOnABlankAreaIsAZoneEachTimeItIsDrawn) {
  open_lines({"Alpha Bravo Charlie"});
  // The same frame drawn twice makes two zones with the same key but different ids.
  for (const char* id : {"m1", "m2"}) {
    const auto answer = gesture(120.4f, 445.6f, 100.5f, 50);
    ASSERT_EQ(answer.second, json::array({id}));
    const json& d = answer.first.at("detections").back();
    // 100.5 is a tie and rounds to the even 100, as `whole_number` does.
    EXPECT_EQ(d.at("text"), "Zone de 100 × 50 pt");
    // The key is made of the page and the rounded corner: 120.4 gives 120 and 445.6 gives 446.
    EXPECT_EQ(d.at("key"), "ZONE:0:120:446");
    EXPECT_EQ(d.at("category"), "zone");
    EXPECT_EQ(d.at("category_label"), "Zone sans texte");
    EXPECT_EQ(d.at("reason"), "Zone sans texte sélectionnée à la main (image, signature, scan…)");
    // An exact comparison: the floats must be written in their short form, since 120.4f widened to
    // a double would read 120.4000015.
    EXPECT_EQ(d.at("rects"), json::parse(R"([{"x":120.4,"y":445.6,"w":100.5,"h":50.0}])"));
    const auto area = d.at("area").get<std::vector<float>>();
    // The area is in PDF coordinates, so top and bottom change places: 842 - 495.6 = 346.4 is the
    // lower edge and 842 - 445.6 = 396.4 the upper one.
    EXPECT_EQ(area, (std::vector<float>{120.4f, kHeight - (445.6f + 50), 120.4f + 100.5f, kHeight - 445.6f}));
    // A zone covers no text, so its range is empty and says nothing about a place in the page.
    EXPECT_EQ(d.at("char_start"), 0u);
    EXPECT_EQ(d.at("char_end"), 0u);
  }
}

TEST_F(ZoneSelection, AFrameOverTwoColumnsGivesOneSelectionPerRun) {
  open(pdf::test::text_page(595, kHeight,
                            {{"Gauche", {60, 780}}, {"Suite", {60, 760}}, {"Droite", {320, 780}}, {"Fin", {320, 760}}}));
  const float line = middle(index_of("Gauche")).y;
  EXPECT_EQ(made(gesture(50, line - 5, 400, 10)), (std::vector<std::string>{"Gauche", "Droite"}));
}

TEST_F(ZoneSelection, APageWithoutCharactersGivesAZoneOrNothing) {
  pdf::test::PdfBuilder empty;
  empty.page(595, kHeight);
  open(empty.save());
  // With no character to take hold of, the drag's ends are set aside and its frame is used; 6 by 6
  // is just large enough for a zone.
  EXPECT_EQ(made(gesture(100, 100, 6, 6, At{100, 100}, At{106, 106})), std::vector<std::string>{"Zone de 6 × 6 pt"});
  // Each side must reach six points: a width of 5 is refused even with a height of 40.
  EXPECT_EQ(gesture(100, 100, 5, 40, At{100, 100}, At{105, 140}).second, json::array());
}

TEST_F(ZoneSelection, OnAPageReadByOcrTheBoxesAreWidenedAndSaySo) {
  // Boxes are fractions of the page counted from the left and the bottom: 0.2 × 595 = 119, where
  // the text is drawn, and 0.8 to 0.82 of 842 is about 674 to 690, around its height of 680.
  auto recogniser = std::make_shared<pdf::test::ScriptedRecogniser>(
      std::vector<pdf::OcrLine>{{{{"Kestrel", 0.2f, 0.8f, 0.4f, 0.82f}, {"Zorbec", 0.45f, 0.8f, 0.6f, 0.82f}}}});
  // Must be in place before `open`, which reads the page. The engine is shared by the tests, so
  // the recogniser is taken out again right after the drag, ahead of any ASSERT that could leave
  // the test early.
  pdf::test::engine().use_recogniser(recogniser);
  open(pdf::test::scanned_page(595, kHeight, {{"Kestrel Zorbec", {119, 680}}}));
  const auto answer = drag(middle(index_of("Kestrel", 1)), middle(index_of("Kestrel", 3)));
  pdf::test::engine().use_recogniser(nullptr);
  // Opening, reading the characters and dragging cost a single recognition between them.
  EXPECT_EQ(recogniser->calls, 1);
  ASSERT_EQ(answer.second.size(), 1u);
  const json& d = answer.first.at("detections").back();
  EXPECT_EQ(d.at("text"), "Kestrel");
  EXPECT_EQ(d.at("reason"), "Sélectionné à la main (texte lu par OCR)");
  EXPECT_EQ(d.at("ocr"), true);
  // The plain box of the same range, from which the widened one is worked out, so that the test
  // does not depend on how the characters are laid out within the word.
  const auto lines = pdf::char_range_rects(chars, records::CharIndex{d.at("char_start")}, records::CharIndex{d.at("char_end")});
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_EQ(d.at("boxes").size(), 1u);
  const auto r = lines[0].rect;
  // The margins grow with the height of the line: a box 10 points high gains 1.2 on the left, 3 on
  // the right, and 1 both above and below.
  const float hb = r.y1 - r.y0;
  const auto widened = d.at("boxes")[0].get<std::vector<float>>();
  EXPECT_NEAR(widened[0], r.x0 - 0.12f * hb, 1e-3);
  EXPECT_NEAR(widened[1], r.y0 - 0.1f * hb, 1e-3);
  EXPECT_NEAR(widened[2], r.x1 + 0.3f * hb, 1e-3);
  EXPECT_NEAR(widened[3], r.y1 + 0.1f * hb, 1e-3);
  // The rectangle shown to the user is the widened box, not the plain one, with its top measured
  // from the top of the page.
  const json& rect = d.at("rects")[0];
  EXPECT_NEAR(rect.at("x").get<float>(), widened[0], 1e-3);
  EXPECT_NEAR(rect.at("y").get<float>(), kHeight - widened[3], 1e-3);
  EXPECT_NEAR(rect.at("h").get<float>(), widened[3] - widened[1], 1e-3);
}

TEST_F(ZoneSelection, ErrorsAddNothing) {
  const std::string frame = R"({"page":0,"x":10,"y":10,"w":50,"h":50})";
  EXPECT_EQ(h.error("selection_manuelle", frame), "Aucun document ouvert.");
  open_lines({"Alpha"});
  // Only the start of the message is compared, as what follows the colon comes from elsewhere.
  EXPECT_TRUE(h.error("selection_manuelle", R"({"page":5,"x":10,"y":10,"w":50,"h":50})").starts_with("Page introuvable : "));
  const auto docx = folder.path() / "a.docx";
  vq::test::write_file(docx, office::testing::word_package("<w:p><w:r><w:t>Kestrel</w:t></w:r></w:p>"));
  // The document just opened becomes the active one, so the same frame is now tried on a file that
  // is not a PDF.
  h.open(docx);
  EXPECT_TRUE(h.error("selection_manuelle", frame).starts_with("PDF illisible")) << h.error("selection_manuelle", frame);
  // A missing side, a point with one number, a point holding text, and a page number too large for
  // the argument. The last is refused as an argument, whereas page 5 above was well formed and
  // merely not found.
  for (const char* bad : {R"({"page":0,"x":10,"y":10,"w":50})", R"({"page":0,"x":10,"y":10,"w":50,"h":50,"depart":[1]})",
                          R"({"page":0,"x":10,"y":10,"w":50,"h":50,"arrivee":[1,"2"]})",
                          R"({"page":70000,"x":10,"y":10,"w":50,"h":50})"}) {
    EXPECT_TRUE(h.error("selection_manuelle", bad).starts_with("command `selection_manuelle`")) << bad;
  }
  // Goes back to the PDF; on the Word file the next error could come from the file instead of the
  // engine.
  h.ok("activer_document", R"({"id":1})");
  {
    // A command that died holding the engine leaves its lock unusable.
    try {
      // The exception unwinds through the held lock, which marks it as unusable for those who come
      // after. This step must stay last among the commands, as the harness cannot select on a page
      // any more.
      auto engine = h.state.pdfium.lock();
      throw std::runtime_error("arrêt");
    } catch (const std::runtime_error&) {
    }
  }
  EXPECT_EQ(h.error("selection_manuelle", frame), "Moteur indisponible");
  // The documents have a lock of their own, so they can still be read. Both the PDF and the Word
  // file must be as they were when opened, with no selection and no number used up.
  auto documents = h.state.documents.lock();
  for (const auto& d : documents->list) {
    EXPECT_EQ(d.next_selection, 1u);
    EXPECT_TRUE(d.selections.empty());
  }
}

}  // namespace
}  // namespace vq::commands::test
