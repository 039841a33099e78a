/*
 * Pins the JSON of detections, analyses, export reports and verifications to the byte: the order
 * of the keys, the escapes, and which absent values are written as null or left out. Most tests
 * fill a record by hand, leave the other members at their defaults and compare all of to_json with
 * a literal; the float test looks for fragments instead. The long-list test goes through
 * serialize_analysis and takes its expected text from to_json of single detections, so it relies
 * on the other tests to fix that form.
 */
#include "vq/records/json.h"
#include "vq/records/json_writer.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace vq::records {
namespace {

// A finding in a block of text, with no rectangle, area or cell. The long-list test reuses it and
// changes only its id and start.
Detection office_finding() {
  Detection d;
  d.id = "b0-1";
  d.char_start = CharIndex{4};
  d.char_end = CharIndex{15};
  // The quotes are there to be escaped in the JSON.
  d.text = "Jean \"Dupont\"";
  d.category = detect::Category::personne;
  d.reason = "Nom pr\u00e9c\u00e9d\u00e9 d\u2019une civilit\u00e9";
  d.key = "PERSONNE:jeandupont";
  // Zero is a value here: it must be written as 0, while a block never set is written as null.
  d.block = 0;
  return d;
}

// No member holds category_label: the writer derives it from the category.
TEST(RecordsJson, DetectionKeysInOrderAbsentOptionalsNull) {
  EXPECT_EQ(to_json(office_finding()),
            "{\"id\":\"b0-1\",\"page\":0,\"char_start\":4,\"char_end\":15,"
            "\"text\":\"Jean \\\"Dupont\\\"\",\"category\":\"personne\","
            "\"category_label\":\"Nom de personne\","
            "\"reason\":\"Nom pr\u00e9c\u00e9d\u00e9 d\u2019une civilit\u00e9\","
            "\"key\":\"PERSONNE:jeandupont\",\"rects\":[],\"enabled\":true,\"area\":null,"
            "\"boxes\":[],\"ocr\":false,\"block\":0,\"cell\":null,\"general\":null}");
}

TEST(RecordsJson, TextLayerFindingHasRectsNoBoxesAndNullOptionals) {
  Detection d;
  d.id = "p2-3";
  // Pages count from zero, so page 1 goes with the id "p2-3".
  d.page = 1;
  d.char_start = CharIndex{10};
  d.char_end = CharIndex{22};
  d.text = "Camille Durand";
  d.category = detect::Category::personne;
  d.reason = "Nom";
  d.key = "PERSONNE:camilledurand";
  // Rects are written as objects with x, y, w and h, while area and boxes are plain arrays of four
  // numbers in the same order.
  d.rects = {{72.0f, 100.5f, 80.25f, 12.0f}};
  EXPECT_EQ(to_json(d),
            "{\"id\":\"p2-3\",\"page\":1,\"char_start\":10,\"char_end\":22,\"text\":\"Camille Durand\","
            "\"category\":\"personne\",\"category_label\":\"Nom de personne\",\"reason\":\"Nom\","
            "\"key\":\"PERSONNE:camilledurand\",\"rects\":[{\"x\":72.0,\"y\":100.5,\"w\":80.25,\"h\":12.0}],"
            "\"enabled\":true,\"area\":null,\"boxes\":[],\"ocr\":false,\"block\":null,\"cell\":null,"
            "\"general\":null}");
}

// Each member a detection can hold besides those of a text finding: the
// other value of each flag, a zone's area and boxes, a cell and its
// generalised value.
TEST(RecordsJson, DetectionMembersOfEveryKind) {
  Detection d;
  d.id = "z1";
  d.page = 2;
  d.category = detect::Category::manuel;
  d.enabled = false;
  d.ocr = true;
  d.area = PageRect{1.0f, 2.5f, 3.0f, 4.0f};
  d.boxes = {{0.5f, 1.0f, 2.0f, 3.0f}, {5.0f, 6.0f, 7.0f, 8.0f}};
  d.cell = "B5";
  d.general = "1980";
  EXPECT_EQ(to_json(d),
            "{\"id\":\"z1\",\"page\":2,\"char_start\":0,\"char_end\":0,\"text\":\"\","
            "\"category\":\"manuel\",\"category_label\":\"S\u00e9lection manuelle\",\"reason\":\"\",\"key\":\"\","
            "\"rects\":[],"
            "\"enabled\":false,\"area\":[1.0,2.5,3.0,4.0],\"boxes\":[[0.5,1.0,2.0,3.0],[5.0,6.0,7.0,8.0]],"
            "\"ocr\":true,\"block\":null,\"cell\":\"B5\",\"general\":\"1980\"}");
}

TEST(RecordsJson, FloatsShortestAndNonFiniteAsNull) {
  Detection d;
  d.id = "p1-1";
  d.category = detect::Category::zone;
  // JSON has no infinity or NaN: each becomes null in its own place and the finite members beside
  // it are kept. The float 0.1 must not be widened to a double first, which would give
  // 0.10000000149011612.
  d.rects = {{0.1f, 612.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}};
  d.area = PageRect{98.8f, 698.8f, 151.2f, 713.2f};
  d.boxes = {PageRect{1.5f, -2.25f, 3.0f, 4.0f}};
  const std::string json = to_json(d);
  EXPECT_NE(json.find("\"rects\":[{\"x\":0.1,\"y\":612.0,\"w\":null,\"h\":null}]"), std::string::npos)
      << json;
  EXPECT_NE(json.find("\"area\":[98.8,698.8,151.2,713.2]"), std::string::npos) << json;
  EXPECT_NE(json.find("\"boxes\":[[1.5,-2.25,3.0,4.0]]"), std::string::npos) << json;
  EXPECT_NE(json.find("\"category\":\"zone\""), std::string::npos) << json;
}

TEST(RecordsJson, AnalysisTopLevelOrderAndSheetCells) {
  Analysis a;
  a.pages = {{0, 595.0f, 842.0f, 120, 1, false}};
  a.warnings = {"Page 2 lue par reconnaissance de texte."};
  a.ocr_pages = {1};
  a.format = "csv";
  a.blocks = {{0, "", "nom;ville"}};
  // The label of this sous_type stays null in the expected text, unlike a detection's
  // category_label, which is filled in from the category.
  a.classification.sous_type = "courrier";
  a.classification.auto_type = true;
  Sheet s;
  s.name = "Tableau";
  s.rows = 1;
  s.cols = 2;
  s.total_rows = 1;
  // The first cell covers characters 0 to 3, "nom", of block 0. The second has no place in a
  // block, and its block, start and end keys are left out altogether, where a detection would
  // write null.
  s.cells = {{1, 1, "nom", 0, CharIndex{0}, CharIndex{3}}, {1, 2, "x", std::nullopt, std::nullopt, std::nullopt}};
  a.sheets = {s};
  EXPECT_EQ(to_json(a),
            "{\"pages\":[{\"index\":0,\"width\":595.0,\"height\":842.0,\"char_count\":120,"
            "\"image_count\":1,\"ocr\":false}],\"detections\":[],"
            "\"warnings\":[\"Page 2 lue par reconnaissance de texte.\"],\"ocr_pages\":[1],"
            "\"format\":\"csv\",\"blocks\":[{\"index\":0,\"label\":\"\",\"text\":\"nom;ville\"}],"
            "\"classification\":{\"type_id\":null,\"type_label\":null,\"sous_type\":\"courrier\","
            "\"sous_type_label\":null,\"resume\":null,\"profil\":null,\"profil_label\":null,"
            "\"auto_type\":true,\"auto_profil\":false},"
            "\"sheets\":[{\"name\":\"Tableau\",\"hidden\":false,\"rows\":1,\"cols\":2,"
            "\"cells\":[{\"row\":1,\"col\":1,\"text\":\"nom\",\"block\":0,\"start\":0,\"end\":3},"
            "{\"row\":1,\"col\":2,\"text\":\"x\"}],\"truncated\":false,\"total_rows\":1}]}");
}

// A long list of detections is written in pieces: every one in its place,
// one comma between two, also across the analysis's own and the added ones;
// what follows them is written apart meanwhile, and comes out as it would
// behind no detection at all.
TEST(RecordsJson, LongDetectionListsAsOneByOne) {
  // Three more detections always go to the added list, so a count of 0 tests an empty list of the
  // analysis's own followed by added ones.
  for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{70001}}) {
    Analysis a;
    a.warnings = {"Une ligne \"coupée\"."};
    a.format = "csv";
    a.blocks = {{0, "", "nom;ville"}, {1, "", "Durand;Lyon"}};
    Sheet s;
    s.name = "Tableau";
    s.cells = {{1, 1, "nom", 0, CharIndex{0}, CharIndex{3}}};
    a.sheets = {s};
    // Copied before any detection is put in, so that its JSON shows what follows an empty list.
    Analysis without = a;
    std::vector<Detection> added;
    std::string expected;
    for (std::size_t i = 0; i < count + 3; ++i) {
      Detection d = office_finding();
      d.id = "b" + std::to_string(i) + "-1";
      // Ids and starts differ from one detection to the next, so pieces written in the wrong order
      // cannot go unnoticed.
      d.char_start = CharIndex{i};
      (i < count ? a.detections : added).push_back(d);
      // The index runs over both lists, so the first added detection also gets its comma when the
      // analysis has some of its own.
      expected += (i > 0 ? "," : "") + to_json(d);
    }
    JsonWriter out;
    serialize_analysis(a, added, out);
    const std::string& json = out.text();
    const std::string start = "\"detections\":[";
    const std::size_t at = json.find(start);
    ASSERT_NE(at, std::string::npos);
    // 12 is the length of the closing ],"warnings" that must come right after the last detection.
    // Comparing in place keeps a failure from printing the whole text.
    EXPECT_TRUE(json.compare(at + start.size(), expected.size() + 12, expected + "],\"warnings\"") == 0)
        << count << " detections";
    const std::string alone = to_json(without);
    // start.size() leads past the opening bracket and the 1 past the closing one, so both tails
    // begin at the comma before "warnings".
    const std::string after = alone.substr(alone.find("\"detections\":[]") + start.size() + 1);
    EXPECT_EQ(json.substr(at + start.size() + expected.size() + 1), after) << count << " detections";
  }
}

TEST(RecordsJson, ReportAndVerification) {
  // The four counts differ, so two members written under each other's key would show.
  EXPECT_EQ(to_json(ExportReport{2, 3, 1, 4, {"Attention."}}),
            "{\"zones\":2,\"text_objects_rewritten\":3,\"images_modified\":1,"
            "\"annotations_removed\":4,\"warnings\":[\"Attention.\"]}");
  EXPECT_EQ(to_json(Verification{false, 5, {"Trouv\u00e9."}}),
            "{\"ok\":false,\"checked_values\":5,\"problems\":[\"Trouv\u00e9.\"]}");
}

}  // namespace
}  // namespace vq::records
