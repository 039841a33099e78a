// Words OCR reads in the pictures of a page that has a text layer, made by
// hand: which of them the layer already holds, the characters appended for
// the others, and the places where a value is read.
#include "analysis/picture_words.h"

#include <gtest/gtest.h>

#include "analysis/pdf_analysis_passes.h"

namespace vq::pdf {
namespace {

using Line = std::vector<std::pair<std::string, records::PageRect>>;

// Sets text and box and leaves `generated` at its default, as for a character with a real place on
// the page.
PageChar drawn(std::string text, records::PageRect box) {
  PageChar c;
  c.text = std::move(text);
  c.box = box;
  return c;
}

// Sets no box: a separator adds to the page text but has no place on the page.
PageChar generated(std::string text) {
  PageChar c;
  c.text = std::move(text);
  c.generated = true;
  return c;
}

// OCR's characters: each word's box shared evenly by its ASCII letters,
// CR LF between lines, a space between words.
std::vector<PageChar> recognised(const std::vector<Line>& lines) {
  std::vector<PageChar> chars;
  for (std::size_t l = 0; l < lines.size(); ++l) {
    // The pair goes before each line but the first, so the result neither starts nor ends with a
    // line break.
    if (l > 0) {
      chars.push_back(generated("\r"));
      chars.push_back(generated("\n"));
    }
    for (std::size_t w = 0; w < lines[l].size(); ++w) {
      if (w > 0) chars.push_back(generated(" "));
      const auto& [text, box] = lines[l][w];
      // The width is divided by the byte count, hence the ASCII letters. "Dupont" over 100 to 136
      // gives 36 / 6 = 6 points a letter, the same pitch as layer_line, so a word and its layer
      // copy can line up letter for letter.
      const float step = (box.x1 - box.x0) / static_cast<float>(text.size());
      for (std::size_t i = 0; i < text.size(); ++i)
        chars.push_back(drawn(text.substr(i, 1), {box.x0 + step * static_cast<float>(i), box.y0,
                                                  box.x0 + step * static_cast<float>(i + 1), box.y1}));
    }
  }
  return chars;
}

// A text layer line: one character every 6 points from x, 10 high at y.
std::vector<PageChar> layer_line(std::string_view text, float x, float y) {
  std::vector<PageChar> chars;
  for (char c : text) {
    // A space gets no box, but x still advances by 6 below, which keeps the following letters in
    // place: "Jean Dupont sign" from 58 puts the D at 58 + 5 * 6 = 88.
    chars.push_back(c == ' ' ? generated(" ") : drawn(std::string(1, c), {x, y, x + 6, y + 10}));
    x += 6;
  }
  return chars;
}

// Covers the whole 600 by 800 page, so tests that use it lose no word for lying outside a picture.
const records::PageRect kPicture{0, 0, 600, 800};

TEST(PictureWords, WordsTheLayerHoldsAtTheSamePlaceAreNotAddedAgain) {
  struct Case {
    const char* why;
    std::vector<PageChar> layer;
    bool doubled;
  };
  const Case cases[] = {
      {"the layer's word on the pixels", layer_line("Dupont", 100, 500), true},
      {"the layer's word 8 points aside and narrower, as OCR tools lay it", layer_line("Dupont", 108, 501), true},
      {"the layer holds it inside a longer line", layer_line("Jean Dupont sign", 58, 500), true},
      {"another word at that place", layer_line("Martin", 100, 500), false},
      {"the layer splits it with a space: detection would not read it whole", layer_line("Dup ont", 100, 500),
       false},
      {"the same word on another line", layer_line("Dupont", 100, 300), false},
      {"no text layer there", {}, false},
  };
  const std::vector<PageChar> ocr = recognised({{{"Dupont", {100, 500, 136, 510}}}});
  for (const Case& c : cases) {
    const std::vector<PictureWord> words = picture_words(ocr, std::span(&kPicture, 1), c.layer);
    // Stops here when the word is missing, since words[0] is read next.
    ASSERT_EQ(words.size(), 1u) << c.why;
    EXPECT_EQ(words[0].doubled, c.doubled) << c.why;
  }
}

TEST(PictureWords, OnlyWordsInsideThePicturesCountAndTheOthersFollowTheLayerLineByLine) {
  const std::vector<PageChar> ocr = recognised({
      {{"Loyer", {100, 500, 130, 510}}, {"Dupont", {140, 500, 176, 510}}},
      {{"Paris", {100, 480, 130, 490}}},
      {{"Dehors", {100, 100, 136, 110}}},  // below the picture
  });
  // Spans y 400 to 600: the lines at 500 and 480 lie inside, while the one at 100 does not, which
  // leaves three words.
  const records::PageRect picture{50, 400, 300, 600};
  const std::vector<PictureWord> words = picture_words(ocr, std::span(&picture, 1), layer_line("Loyer", 100, 500));
  ASSERT_EQ(words.size(), 3u);
  EXPECT_TRUE(words[0].doubled);
  EXPECT_FALSE(words[1].doubled);
  EXPECT_FALSE(words[2].doubled);
  const std::vector<PageChar> appended = picture_chars(words, ocr);
  // "Loyer" is doubled and left out. The text opens with a line break, so the first added word
  // cannot run on from the layer's last line, and each line read in the picture stays a line of
  // its own.
  EXPECT_EQ(page_text_with_offsets(appended).text, "\r\nDupont\r\nParis");
  EXPECT_TRUE(appended[0].generated);
  // Characters 0 and 1 are the CR and LF, so 2 is the D of "Dupont". It keeps the box OCR gave it,
  // starting at 140.
  ASSERT_TRUE(appended[2].box.has_value());
  EXPECT_FLOAT_EQ(appended[2].box->x0, 140);
}

TEST(PictureWords, AValueIsFoundOverConsecutiveWordsOfOneLine) {
  const std::vector<PageChar> ocr = recognised({
      {{"M.", {60, 500, 70, 510}}, {"Jean", {80, 500, 104, 510}}, {"Dupont,", {110, 500, 152, 510}}},
      {{"Jean", {80, 480, 104, 490}}},
      {{"Dupont", {80, 460, 116, 470}}},
      {{"Dupontel", {80, 440, 128, 450}}},
  });
  // An empty layer, so no word can be doubled and the search below depends on the words alone.
  const std::vector<PictureWord> words = picture_words(ocr, std::span(&kPicture, 1), {});
  struct Case {
    const char* value;
    std::vector<records::PageRect> boxes;
    const char* why;
  };
  // The expected boxes are whole words joined: "Jean" from 80 and "Dupont," up to 152 give one
  // box, comma included. The boxes of separate places come in reading order, and the comparison
  // depends on it.
  const Case cases[] = {
      {"Jean Dupont", {{80, 500, 152, 510}}, "two words of one line, punctuation aside; not across lines"},
      {"Dupont", {{110, 500, 152, 510}, {80, 460, 116, 470}}, "every place, never inside a longer word"},
      {"Durand", {}, "absent"},
      {"", {}, "nothing to look for"},
  };
  for (const Case& c : cases) EXPECT_EQ(boxes_of_value(c.value, words), c.boxes) << c.why;
}

// Width and height each have their own minimum, 36 and 10. Both refused boxes have a larger area
// than the accepted one (3500 and 2700 against 360), so a test on area alone would fail here.
TEST(PictureWords, HoldingWordsNeedsRoomForAWord) {
  EXPECT_TRUE(holds_words({0, 0, 36, 10}));
  EXPECT_FALSE(holds_words({0, 0, 35, 100})) << "too narrow";
  EXPECT_FALSE(holds_words({0, 0, 300, 9})) << "too low";
}

// A page of text with a picture: a finding in the words read from the
// picture is an OCR finding covered by its widened boxes; a finding of the
// layer also covers the place where the picture shows the value.
TEST(PictureWords, DetectionsOfAPageWithAPicture) {
  PageReading page;
  page.info.width = 600;
  page.info.height = 800;
  std::vector<PageChar> chars = layer_line("Bail Dupont", 50, 700);
  const std::vector<PageChar> ocr = recognised({{{"Dupont", {100, 300, 136, 310}}}});
  // The layer's "Dupont" is at y 700 and the picture's at y 300, so the word is not doubled and
  // its characters are appended.
  page.picture_words = picture_words(ocr, std::span(&kPicture, 1), chars);
  const std::vector<PageChar> appended = picture_chars(page.picture_words, ocr);
  // Must be read before the insert: it is the index of the first character that comes from the
  // picture, here 11, the length of "Bail Dupont".
  page.picture_from = chars.size();
  chars.insert(chars.end(), appended.begin(), appended.end());
  page.chars = CompactPage(chars);

  const std::string& text = page.chars.text();
  const auto finding_at = [&](std::size_t start) {
    detect::Finding f;
    f.value = "Dupont";
    f.start = start;
    f.end = start + 6;
    f.category = detect::Category::personne;
    return f;
  };
  const std::size_t in_layer = text.find("Dupont");
  // Starts one past the first match, or the same place would be found again. With the line break
  // between them, the two values start at 5 and 13.
  const std::size_t in_picture = text.find("Dupont", in_layer + 1);
  const auto detections = page_detections(std::span(&page, 1), {{finding_at(in_layer), finding_at(in_picture)}});
  ASSERT_EQ(detections.size(), 2u);

  // Uses the same widening function as the expected result needs, so the test does not fix the
  // size of the margin.
  const records::PageRect widened = widen_ocr_box({100, 300, 136, 310});
  EXPECT_FALSE(detections[0].ocr);
  EXPECT_EQ(detections[0].boxes, std::vector<records::PageRect>{widened}) << "the picture's place, besides the text";
  EXPECT_TRUE(detections[1].ocr);
  EXPECT_EQ(detections[1].boxes, std::vector<records::PageRect>{widened}) << "once, not again for the same place";
}

}  // namespace
}  // namespace vq::pdf
