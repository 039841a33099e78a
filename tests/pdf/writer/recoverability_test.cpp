// What the writer treats must not come back out of its output: neither from
// the text layer (pdftotext), nor from the pixels of an image (pdfimages),
// nor from anything else the file still carries (qpdf's uncompressed view).
#include <gtest/gtest.h>

#include <algorithm>

#include "image_fixtures.h"
#include "writer_fixtures.h"

namespace vq::pdf::test {
namespace {

// 100 x 50 pixels: the name in red, a mark far from it in blue.
Picture name_picture() { return picture(100, 50, {{{20, 10, 60, 20}, kRed}, {{70, 35, 90, 45}, kBlue}}); }

// The image drawn 200 x 100 points at (100, 500): pixel x goes to page
// x = 100 + 2x; pixel row y from the top to page y = 600 - 2y (upright).
constexpr records::PageRect kUprightName{140, 560, 220, 580};
// Drawn upside down the same rows land at page y = 500 + 2y.
constexpr records::PageRect kFlippedName{140, 520, 220, 540};

int count(const std::vector<Picture>& pictures, Rgb colour) {
  int n = 0;
  for (const Picture& p : pictures) n += p.count(colour);
  return n;
}

// The box is in page space, where the red rectangle lands under that case's matrix; it has to be
// worked out again whenever the matrix changes.
struct ImageCase {
  const char* why;
  Bytes pdf;
  records::PageRect name_box;
};

std::vector<ImageCase> image_cases() {
  const std::string image = image_object(name_picture());
  std::vector<ImageCase> cases;
  // The red pixels span columns 20 to 60 and rows 10 to 20: x 100 + 2 * 20 = 140 to 220, y 600 - 2
  // * 20 = 560 to 580.
  cases.push_back({"upright image on the page",
                   xobject_pdf("q 200 0 0 100 100 500 cm /Im1 Do Q", "/Im1 6 0 R", {image}), kUprightName});
  // With d negative and the origin at y 600, row 0 is at the bottom: rows 10 to 20 land at y 520
  // to 540. Code that took the top row as highest would black the wrong rows.
  cases.push_back({"image drawn flipped (negative d)",
                   xobject_pdf("q 200 0 0 -100 100 600 cm /Im1 Do Q", "/Im1 6 0 R", {image}), kFlippedName});
  // Column x lands at 300 - 2x, so columns 20 to 60 become x 260 down to 180, while the rows stay
  // as in the upright case.
  cases.push_back({"image mirrored left to right (negative a)",
                   xobject_pdf("q -200 0 0 100 300 500 cm /Im1 Do Q", "/Im1 6 0 R", {image}), {180, 560, 260, 580}});
  const std::string form = "<< /Type /XObject /Subtype /Form /BBox [0 0 200 100] /Resources << /XObject << /Im1 7 0 R "
                           ">> >> /Length 29 >>\nstream\nq 200 0 0 100 0 0 cm /Im1 Do Q\nendstream";
  // The form's shift by 100 and 500 joined to the image's own scaling gives the same place as the
  // upright case. The zone matches only if both matrices are applied. The form is object 6 and the
  // image it names object 7, so their order in the list matters.
  cases.push_back({"image inside a form object",
                   xobject_pdf("q 1 0 0 1 100 500 cm /Fm1 Do Q", "/Fm1 6 0 R", {form, image}), kUprightName});
  return cases;
}

TEST(Recoverability, NoPixelOfANameUnderABoxSurvivesInTheImagesPdfimagesExtracts) {
  for (const ImageCase& c : image_cases()) {
    const Bytes& source = c.pdf;
    const auto before = pdfimages(source);
    // Without red pixels in the source, finding none afterwards would prove nothing.
    ASSERT_GT(count(before, kRed), 0) << c.why;

    const records::RedactionOutput out = write(source, {box_item(c.name_box)});
    EXPECT_EQ(out.report.images_modified, 1u) << c.why;
    // The masked image comes back with an opaque soft mask, which holds no colour.
    const auto after = pdfimages(out.bytes);
    EXPECT_EQ(count(after, kRed), 0) << c.why << ": the name's pixels are still there";
    // An equal count of blue pixels rules out the easy way of removing the name by blacking or
    // dropping the whole picture.
    EXPECT_EQ(count(after, kBlue), count(before, kBlue)) << c.why << ": pixels away from the name were changed";
  }
}

TEST(Recoverability, ANameInTheTextLayerIsGoneForPdftotextAndFromTheFile) {
  const Bytes source = text_pdf("BT /F1 12 Tf 72 700 Td (Jean Dupont habite Lyon) Tj ET");
  const auto [start, end] = char_span(source, 0, "Dupont");
  const records::RedactionOutput out = write(source, {text_item(start, end)});
  const std::string text = pdftotext(out.bytes);
  EXPECT_EQ(text.find("Dupont"), std::string::npos) << text;
  EXPECT_NE(text.find("Jean"), std::string::npos) << text;
  EXPECT_NE(text.find("Lyon"), std::string::npos) << text;
  // pdftotext reports only text that is shown; the uncompressed view also reveals the name in a
  // stream that the page no longer draws.
  EXPECT_EQ(qdf_text(out.bytes).find("Dupont"), std::string::npos);
}

TEST(Recoverability, ANameInAFormObjectLeavesNoCopyOfTheFormBehind) {
  const std::string form = "<< /Type /XObject /Subtype /Form /BBox [0 0 400 50] /Resources << /Font << /F1 5 0 R >> "
                           ">> /Length 40 >>\nstream\nBT /F1 12 Tf 0 10 Td (Jean Dupont) Tj ET\nendstream";
  // The form's text is at y 10 and the form is moved up by 690, so it reads as an ordinary line at
  // y 700. Rewriting it on the page is not enough: the old form object has to leave the file as
  // well.
  const Bytes source = xobject_pdf("q 1 0 0 1 72 690 cm /Fm1 Do Q", "/Fm1 6 0 R", {form});
  const auto [start, end] = char_span(source, 0, "Dupont");
  const records::RedactionOutput out = write(source, {text_item(start, end)});
  EXPECT_EQ(pdftotext(out.bytes).find("Dupont"), std::string::npos);
  EXPECT_NE(pdftotext(out.bytes).find("Jean"), std::string::npos);
  EXPECT_EQ(qdf_text(out.bytes).find("Dupont"), std::string::npos) << "an unused copy of the block stayed in the file";
}

TEST(Recoverability, ANameDrawnTwiceForFakeBoldIsGoneFromBothCopies) {
  struct Case {
    const char* why;
    // Kept as text because it is pasted into the content stream; std::stof turns it into a number
    // for the position check.
    const char* second_x;
  };
  // The engine's text layer leaves out the second copy, so only the first
  // held the removed characters.
  const Case cases[] = {
      {"copy a fraction of a character aside", "72.3"},
      {"copy drawn on the very same spot", "72"},
  };
  for (const Case& c : cases) {
    const std::string line = std::string(" 700 Td (Jean Dupont habite Lyon) Tj ET\n");
    const Bytes source = text_pdf("BT /F1 12 Tf 72" + line + "BT /F1 12 Tf " + c.second_x + line);
    const auto [start, end] = char_span(source, 0, "Dupont");
    const records::RedactionOutput out = write(source, {text_item(start, end)});
    EXPECT_EQ(qdf_text(out.bytes).find("Dupont"), std::string::npos) << c.why;
    EXPECT_EQ(pdftotext(out.bytes).find("Dupont"), std::string::npos) << c.why;
    // The range names characters of one copy only, yet both text objects have to be rewritten.
    EXPECT_EQ(out.report.text_objects_rewritten, 2u) << c.why;
    // Both copies keep what was not removed, each in its own place ("Jean "
    // where it stood, the rest after the cover): the text still looks bold.
    std::vector<float> jean_at;
    std::size_t runs = 0;
    for (const ObjectInfo& o : page_objects(out.bytes)) {
      if (o.type != 1) continue;
      ++runs;
      // The run with Jean starts near x 72, while the run after the name starts well beyond 100,
      // so this picks out the first run of each copy.
      if (o.matrix.e < 100) jean_at.push_back(o.matrix.e);
    }
    // Each of the two copies is split into the text before the name and the text after it.
    EXPECT_EQ(runs, 4u) << c.why;
    ASSERT_EQ(jean_at.size(), 2u) << c.why;
    EXPECT_NEAR(jean_at[0], 72, 0.01) << c.why;
    // The copies keep their drawing order, so the second entry belongs to the second copy. The
    // tolerance of 0.01 is far below the shift of 0.3, so a copy moved onto the other would be
    // noticed.
    EXPECT_NEAR(jean_at[1], std::stof(c.second_x), 0.01) << c.why;
    EXPECT_NE(pdftotext(out.bytes).find("Lyon"), std::string::npos) << c.why;
  }
}

TEST(Recoverability, APageThumbnailDoesNotTravelIntoTheOutput) {
  const Bytes source =
      xobject_pdf("BT /F1 12 Tf 72 700 Td (Jean Dupont) Tj ET", "", {image_object(name_picture())}, "/Thumb 6 0 R");
  // The zone concerns the text alone; nothing in the items points to the thumbnail, which has to
  // go on its own account.
  const auto [start, end] = char_span(source, 0, "Dupont");
  const records::RedactionOutput out = write(source, {text_item(start, end)});
  const std::string file = qdf_text(out.bytes);
  EXPECT_EQ(file.find("/Thumb"), std::string::npos) << "the unredacted picture of the page stayed";
  // Nor does its data linger in an object nothing refers to.
  const std::string red_pixels("\xff\x00\x00\xff\x00\x00\xff\x00\x00", 9);
  // Three red pixels in a row, as the wide red rectangle holds them. The length 9 is given because
  // the bytes include zeros, at which a plain C string would end.
  ASSERT_NE(all_stream_data(source).find(red_pixels), std::string::npos) << "the fixture's thumbnail holds the name";
  EXPECT_EQ(all_stream_data(out.bytes).find(red_pixels), std::string::npos);
  EXPECT_TRUE(qpdf_check(out.bytes)) << "the file edited in place still reads cleanly";
  EXPECT_EQ(page_count(out.bytes), 1);
  EXPECT_NE(pdftotext(out.bytes).find("Jean"), std::string::npos);
}

TEST(Recoverability, PageMetadataAndPrivateDataDoNotTravelIntoTheOutput) {
  const Bytes source = xobject_pdf(
      "BT /F1 12 Tf 72 700 Td (Bonjour) Tj ET", "",
      {"<< /Type /Metadata /Subtype /XML /Length 18 >>\nstream\n<x>Jean Dupont</x>\nendstream"},
      "/PieceInfo << /Tableur << /Private (Paul Martin) >> >> /Metadata 6 0 R");
  // No items are passed: these entries are dropped even when there is nothing to remove from the
  // page.
  const records::RedactionOutput out = write(source, {});
  // The private text is a string in the page dictionary, outside any stream, so the raw bytes are
  // searched for it. The metadata is a stream and is looked for in the decoded stream data.
  const std::string raw(reinterpret_cast<const char*>(out.bytes.data()), out.bytes.size());
  EXPECT_EQ(raw.find("Paul Martin"), std::string::npos);
  EXPECT_EQ(all_stream_data(out.bytes).find("Jean Dupont"), std::string::npos);
  EXPECT_TRUE(qpdf_check(out.bytes));
  EXPECT_NE(pdftotext(out.bytes).find("Bonjour"), std::string::npos);
}

TEST(Recoverability, PageActionsAndArticleBeadsDoNotTravelIntoTheOutput) {
  struct Case {
    const char* why;
    std::string page_keys;
    std::vector<std::string> objects;
  };
  // Neither name is in the page dictionary itself. The action is one reference away; the bead,
  // object 7, leads through its T entry to the thread, object 6, and on to the title.
  const Case cases[] = {
      {"a script run when the page opens", "/AA << /O 6 0 R >>",
       {"<< /S /JavaScript /JS (app.alert\\('Jean Dupont'\\);) >>"}},
      {"an article bead leads to its thread's title", "/B [7 0 R]",
       {"<< /Type /Thread /I << /Title (Article Jean Dupont) >> /F 7 0 R >>",
        "<< /Type /Bead /T 6 0 R /N 7 0 R /V 7 0 R /P 3 0 R /R [72 600 500 720] >>"}},
  };
  for (const Case& c : cases) {
    const Bytes source = xobject_pdf("BT /F1 12 Tf 72 700 Td (Jean Dupont habite Lyon) Tj ET", "", c.objects, c.page_keys);
    const std::string before = qdf_text(source);
    // The second search starts one past the first hit, so it succeeds only if the name occurs at
    // least twice: once in the text and once in the extra objects.
    ASSERT_NE(before.find("Dupont", before.find("Dupont") + 1), std::string::npos)
        << c.why << ": the fixture names him outside the page's text too";
    const auto [start, end] = char_span(source, 0, "Dupont");
    const records::RedactionOutput out = write(source, {text_item(start, end)});
    const std::string raw(reinterpret_cast<const char*>(out.bytes.data()), out.bytes.size());
    // Both views are searched: the raw bytes as written, and the uncompressed form for what a
    // compressed stream would hide.
    EXPECT_EQ(raw.find("Dupont"), std::string::npos) << c.why;
    EXPECT_EQ(qdf_text(out.bytes).find("Dupont"), std::string::npos) << c.why;
    EXPECT_TRUE(qpdf_check(out.bytes)) << c.why;
    EXPECT_NE(pdftotext(out.bytes).find("Lyon"), std::string::npos) << c.why;
  }
}

TEST(Recoverability, MarkedContentTextsNamingARemovedValueAreTakenOut) {
  struct Case {
    const char* why;
    std::string marked;
    bool kept;
    std::string resources = "";
    std::vector<std::string> objects = {};
  };
  // Hex strings: neither the text layer nor a search of the file's bytes
  // sees these names.
  const std::string name = "<4a65616e20447570 6f6e74>";  // "Jean Dupont"
  // The blue square stands at y 500, away from the name at y 700, so the marks are recognised by
  // the value they name and not by where they are. The last case reaches its text through the
  // resources: L1 is a layer whose title is in object 6.
  const Case cases[] = {
      {"the description of a figure", "/Figure << /Alt " + name + " >> BDC 0 0 1 rg 72 500 50 50 re f EMC", false},
      {"the replacement text of a drawing", "/Span << /ActualText " + name + " >> BDC 0 0 1 rg 72 500 50 50 re f EMC",
       false},
      {"the expansion of an abbreviation", "/Span << /E " + name + " >> BDC 0 0 1 rg 72 500 50 50 re f EMC", false},
      {"a description that names no one stays", "/Figure << /Alt (Photo du bureau) >> BDC 0 0 1 rg 72 500 50 50 re f EMC",
       true},
      {"the title of a layer", "/OC /L1 BDC 0 0 1 rg 72 500 50 50 re f EMC", false, "/Properties << /L1 6 0 R >>",
       {"<< /Type /OCG /Name " + name + " >>"}},
  };
  for (const Case& c : cases) {
    HandPage page;
    page.content = "BT /F1 12 Tf 72 700 Td (Jean Dupont habite Lyon) Tj ET\n" + c.marked;
    page.resources = c.resources;
    page.objects = c.objects;
    const Bytes source = one_page_pdf(page);
    const auto [start, end] = char_span(source, 0, "Jean Dupont");
    const records::RedactionOutput out = write(source, {text_item(start, end)});
    const std::string file = qdf_text(out.bytes);
    EXPECT_EQ(file.find("Dupont"), std::string::npos) << c.why;
    // Only the fourth case contains this text, so kept is false for the others.
    EXPECT_EQ(file.find("Photo du bureau") != std::string::npos, c.kept) << c.why;
    // Removing BDC would leave its EMC without a partner, so only the text goes and the mark
    // stays.
    EXPECT_NE(file.find("BDC"), std::string::npos) << c.why << ": the mark itself stays";
    EXPECT_NE(pdftotext(out.bytes).find("Lyon"), std::string::npos) << c.why;
  }
}

}  // namespace
}  // namespace vq::pdf::test

namespace vq::pdf::test {
namespace {

// A UTF-16 form of an ASCII text, each unit's bytes in the given order.
std::string utf16_of(std::string_view ascii, bool big_endian) {
  // ASCII characters fit in one byte, so the other byte of each unit is zero: J becomes 00 4A in
  // big-endian order and 4A 00 in little-endian. No byte order mark is added, so the result can be
  // found in the middle of a longer string.
  std::string out;
  for (const char c : ascii) {
    out += big_endian ? '\0' : c;
    out += big_endian ? c : '\0';
  }
  return out;
}

// The digit table decides between upper and lower case. The casts matter where char is signed: a
// byte such as FF would otherwise be negative and index before the table.
std::string hex_of(std::string_view bytes, const char* digits) {
  std::string out;
  for (const char c : bytes) {
    out += digits[static_cast<unsigned char>(c) >> 4];
    out += digits[static_cast<unsigned char>(c) & 0xF];
  }
  return out;
}

// Whether the file still holds the ASCII word in any form a reader decodes:
// as it is, in UTF-16 either way, or any of these as hex digits, in the
// file's bytes or in its inflated streams.
bool still_holds(const Bytes& pdf, std::string_view word) {
  // Raw bytes and inflated streams are joined so that one search covers strings in dictionaries as
  // well as text inside compressed streams.
  const std::string file = std::string(reinterpret_cast<const char*>(pdf.data()), pdf.size()) + all_stream_data(pdf);
  std::vector<std::string> forms{std::string(word), utf16_of(word, true), utf16_of(word, false)};
  // The count is fixed before the loop because the loop itself appends to the list; with
  // forms.size() as the limit it would go on turning hex into hex without end. Three forms become
  // nine.
  for (std::size_t i = 0, n = forms.size(); i < n; ++i) {
    forms.push_back(hex_of(forms[i], "0123456789ABCDEF"));
    forms.push_back(hex_of(forms[i], "0123456789abcdef"));
  }
  return std::ranges::any_of(forms, [&](const std::string& form) { return file.find(form) != std::string::npos; });
}

// Both lines end in a newline so that other content can be appended directly. The name is at y 700
// and the control text at y 500, far enough apart for the cover not to reach it.
constexpr std::string_view kLine = "BT /F1 12 Tf 72 700 Td (Jean Vandermeersch habite Lyon) Tj ET\n";
constexpr std::string_view kControl = "BT /F1 12 Tf 72 500 Td (Controle visible) Tj ET\n";

TEST(Recoverability, ObjectsCopiedBesideTheDrawingKeepNoRemovedName) {
  struct Case {
    const char* why;
    HandPage page;
  };
  // FEFF is the byte order mark that makes a PDF text string UTF-16, high byte first. Written as
  // hex digits, the name escapes a plain search for its letters.
  const std::string utf16_name = "<FEFF" + hex_of(utf16_of("Jean Vandermeersch", true), "0123456789ABCDEF") + ">";
  const std::string blue_square = "0 0 1 rg 300 300 50 50 re f\n";
  // The image carries its own reference to a metadata stream, object 7, so a picture kept
  // unchanged could bring the name along with it.
  const std::string image = "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                            "/BitsPerComponent 8 /Metadata 7 0 R /Length 1 >>\nstream\n\x80\nendstream";
  const std::string xmp = "<x:xmpmeta><dc:creator>Jean Vandermeersch</dc:creator></x:xmpmeta>";
  const auto page = [](std::string content, std::string resources, std::string page_keys,
                       std::vector<std::string> objects) {
    HandPage p;
    p.content = std::move(content);
    p.resources = std::move(resources);
    p.page_keys = std::move(page_keys);
    p.objects = std::move(objects);
    return p;
  };
  // In none of these cases does the range point to the extra copy: it sits behind an image, in a
  // key of the page, in a layer's title or in a property list that is only declared.
  const Case cases[] = {
      {"an image's own XMP",
       page(std::string(kLine) + "q 50 0 0 50 300 300 cm /Im1 Do Q\n" + std::string(kControl), "/XObject << /Im1 6 0 R >>",
        "",
        {image, "<< /Type /Metadata /Subtype /XML /Length " + std::to_string(xmp.size()) + " >>\nstream\n" + xmp +
                    "\nendstream"})},
      {"a private key of the page",
       page(std::string(kLine) + std::string(kControl), "", "/VQPrive << /Auteur (Jean Vandermeersch) >> /Tabs /S", {})},
      {"a layer name in UTF-16",
       page(std::string(kLine) + "/OC /L1 BDC " + blue_square + "EMC\n" + std::string(kControl),
        "/Properties << /L1 6 0 R >>",
        "",
        {"<< /Type /OCG /Name " + utf16_name + " >>"})},
      {"a property list that no mark uses",
       page(std::string(kLine) + std::string(kControl), "/Properties << /P9 << /Alt (Jean Vandermeersch) >> >>", "", {})},
  };
  for (const Case& c : cases) {
    const Bytes source = one_page_pdf(c.page);
    ASSERT_TRUE(still_holds(source, "Vandermeersch")) << c.why;
    const auto [start, end] = char_span(source, 0, "Jean Vandermeersch");
    const records::RedactionOutput out = write(source, {text_item(start, end)});
    // A plain search would pass over the layer title in UTF-16 hex, so the check goes through the
    // encoded forms too.
    EXPECT_FALSE(still_holds(out.bytes, "Vandermeersch")) << c.why;
    const std::string text = pdftotext(out.bytes);
    EXPECT_EQ(text.find("Vandermeersch"), std::string::npos) << c.why;
    EXPECT_NE(text.find("Controle visible"), std::string::npos) << c.why;
    EXPECT_TRUE(qpdf_check(out.bytes)) << c.why;
  }
}

TEST(Recoverability, AMarkInASecondContentStreamKeepsNoRemovedName) {
  // The mark gives only the name P1; its text is in object 7, found through the page's resources.
  // The second stream also holds the control line, so dropping that stream altogether would fail
  // the test.
  const std::string second = "/Span /P1 BDC 0 0 1 rg 72 400 50 50 re f EMC\n" + std::string(kControl);
  const auto stream = [](std::string_view data) {
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + std::string(data) + "\nendstream";
  };
  // Objects are numbered from 1 in list order: the page is 3, the content streams 4 and 6, the
  // font 5 and the property list 7. Inserting an entry shifts the references after it.
  const Bytes source = pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> /Properties << /P1 "
      "7 0 R >> >> /Contents [4 0 R 6 0 R] >>",
      stream(kLine),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      stream(second),
      "<< /Alt (Jean Vandermeersch) >>",
  });
  const auto [start, end] = char_span(source, 0, "Jean Vandermeersch");
  const records::RedactionOutput out = write(source, {text_item(start, end)});
  EXPECT_FALSE(still_holds(out.bytes, "Vandermeersch"));
  EXPECT_NE(pdftotext(out.bytes).find("Controle visible"), std::string::npos);
}

TEST(Recoverability, TextDrawnWithNoWidthThatNamesARemovedValueIsTakenOff) {
  struct Case {
    const char* why;
    std::string hidden;
  };
  // Both ways reduce the horizontal extent to zero. In the second the name is also split over two
  // strings, with an adjustment of -250 in place of the space, so it has to be put together before
  // it can be compared with the removed value.
  const Case cases[] = {
      {"horizontal scaling 0", "BT /F1 12 Tf 0 Tz 72 600 Td (Jean Vandermeersch) Tj ET\n"},
      {"a matrix that flattens the text", "BT /F1 12 Tf 0 0 0 1 72 600 Tm [(Jean) -250 (Vandermeersch)] TJ ET\n"},
  };
  for (const Case& c : cases) {
    HandPage page;
    // The control line sets the scaling back: it is part of the text state.
    page.content = std::string(kLine) + c.hidden + "BT /F1 12 Tf 100 Tz 72 560 Td (Marc Aubel) Tj ET\n" +
                   "BT /F1 0 Tz ET BT /F1 12 Tf 0 Tz 72 520 Td (Paul Aubel) Tj ET\n" +
                   "BT /F1 12 Tf 100 Tz 72 500 Td (Controle visible) Tj ET\n";
    const Bytes source = one_page_pdf(page);
    std::string layer;
    for (const PageChar& ch : source_chars(source)) layer += ch.text;
    // Text of no width is missing from the text layer, so no character range can point to it and
    // it has to be found in the page content.
    ASSERT_EQ(layer.find("Paul"), std::string::npos) << c.why << ": the engine reads none of the hidden text";
    // First and last occurrence are the same, so the layer holds the name once, from the visible
    // line.
    ASSERT_EQ(layer.find("Vandermeersch"), layer.rfind("Vandermeersch")) << c.why;
    const auto [start, end] = char_span(source, 0, "Jean Vandermeersch");
    const records::RedactionOutput out = write(source, {text_item(start, end)});
    EXPECT_FALSE(still_holds(out.bytes, "Vandermeersch")) << c.why;
    EXPECT_TRUE(still_holds(out.bytes, "Paul Aubel")) << c.why << ": hidden text naming no one stays";
    const std::string text = pdftotext(out.bytes);
    EXPECT_EQ(text.find("Vandermeersch"), std::string::npos) << c.why << ": " << text;
    EXPECT_NE(text.find("Controle visible"), std::string::npos) << c.why;
    // The horizontal scaling outlives ET. If taking off the hidden text also upset the scaling set
    // after it, this line and the control line could vanish or change width.
    EXPECT_NE(text.find("Marc Aubel"), std::string::npos) << c.why;
    // Reads the page as drawn, which would show the hidden name if rewriting had given it a width
    // again.
    const std::string seen = rendered_ocr_text(out.bytes);
    EXPECT_EQ(seen.find("Vandermeersch"), std::string::npos) << c.why << ": " << seen;
    EXPECT_NE(seen.find("Controle visible"), std::string::npos) << c.why << ": " << seen;
  }
}

// A segment of a JPEG header: marker, big-endian length, data.
std::string jpeg_segment(unsigned char marker, std::string_view data) {
  // The length field counts its own two bytes but not the marker. The 18 bytes of Jean
  // Vandermeersch give 20, so a comment segment starts FF FE 00 14.
  const std::size_t length = data.size() + 2;
  return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8), static_cast<char>(length & 0xFF)} +
         std::string(data);
}

TEST(Recoverability, AnUntouchedJpegKeepsOnlyTheSegmentsItsDecodingReads) {
  image::test::Pixels red{16, 16, 3, {}};
  // Adds three samples for each of the 256 pixels, giving a picture of one flat red.
  for (int i = 0; i < 16 * 16; ++i) red.samples.insert(red.samples.end(), {230, 20, 20});
  const Bytes encoded = image::test::encode_jpeg(red);
  std::string jpeg(reinterpret_cast<const char*>(encoded.data()), encoded.size());
  ASSERT_TRUE(jpeg.starts_with("\xFF\xD8\xFF\xE0")) << "libjpeg opens with its JFIF header";
  // Bytes 0 and 1 open the file, 2 and 3 are the marker and 4 and 5 the length, which counts from
  // byte 4. The segment therefore ends at 4 plus the length; a length of 16 gives offset 20.
  const std::size_t after_jfif = 4 + ((std::size_t{static_cast<unsigned char>(jpeg[4])} << 8) | static_cast<unsigned char>(jpeg[5]));
  // Inserted after the JFIF header, so that it stays the first segment. Each of the four segments
  // carries the name, the first in UTF-16 with the low byte first. Explicit lengths keep the zero
  // bytes in the two signatures.
  jpeg.insert(after_jfif, jpeg_segment(0xE1, std::string("Exif\0\0", 6) + utf16_of("Jean Vandermeersch", false)) +
                              jpeg_segment(0xE1, std::string("http://ns.adobe.com/xap/1.0/\0", 29) +
                                                     "<x:xmpmeta>Jean Vandermeersch</x:xmpmeta>") +
                              jpeg_segment(0xED, "Photoshop 3.0 Jean Vandermeersch") +
                              jpeg_segment(0xFE, "Jean Vandermeersch"));
  const std::string image = "<< /Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceRGB "
                            "/BitsPerComponent 8 /Filter /DCTDecode /Length " +
                            std::to_string(jpeg.size()) + " >>\nstream\n" + jpeg + "\nendstream";
  // The picture covers x and y 300 to 364, clear of the name at y 700, so its pixels need no
  // change and its data could otherwise be copied as it is.
  const Bytes source =
      xobject_pdf(std::string(kLine) + "q 64 0 0 64 300 300 cm /Im1 Do Q\n" + std::string(kControl), "/Im1 6 0 R", {image});
  ASSERT_TRUE(still_holds(source, "Vandermeersch"));
  const auto [start, end] = char_span(source, 0, "Jean Vandermeersch");
  const records::RedactionOutput out = write(source, {text_item(start, end)});
  EXPECT_EQ(out.report.images_modified, 0u) << "the picture lies away from the name";
  EXPECT_FALSE(still_holds(out.bytes, "Vandermeersch"));
  const std::string file(reinterpret_cast<const char*>(out.bytes.data()), out.bytes.size());
  EXPECT_NE(file.find(std::string("JFIF\0", 5)), std::string::npos) << "the JFIF header stays";
  const auto pictures = pdfimages(out.bytes);
  // Both checks stop the test before a pixel is read from a picture that is missing or of another
  // width.
  ASSERT_EQ(pictures.size(), 1u);
  ASSERT_EQ(pictures[0].width, 16);
  const Rgb centre = pictures[0].at(8, 8);
  // JPEG is lossy, so the colour is compared with wide limits rather than with the exact 230, 20,
  // 20 that was encoded.
  EXPECT_TRUE(centre.r > 200 && centre.g < 60 && centre.b < 60) << "the picture still decodes as it was";
  EXPECT_TRUE(qpdf_check(out.bytes));
  EXPECT_NE(pdftotext(out.bytes).find("Controle visible"), std::string::npos);
}

}  // namespace
}  // namespace vq::pdf::test
