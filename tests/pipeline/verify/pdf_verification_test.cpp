// Reading a written PDF back for the export verification: page texts on any
// page box and rotation, the raw bytes and inflated streams, and the OCR
// re-check of pages read by OCR in the source.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "test_support.h"
#include "vq/pdf/page_texts.h"
#include "export_verification.h"
#include "document_road.h"
#include "pdf_service.h"
#include "vq/test/deflate.h"

namespace vq::pipeline {
namespace {

using pdf::test::Bytes;
using vq::test::deflated;

// /Length counts the bytes that really stand in the stream, so it is taken from the body after
// compression and not from the data.
std::string stream_object(std::string_view data, bool compressed) {
  const std::string body = compressed ? deflated(data) : std::string(data);
  return "<< /Length " + std::to_string(body.size()) + (compressed ? " /Filter /FlateDecode" : "") +
         " >>\nstream\n" + body + "\nendstream";
}

struct PageFixture {
  std::string content;  // the page's content stream
  bool compressed = false;
  std::string media_box = "0 0 600 800";
  int rotate = 0;
};

// One Helvetica page per fixture, then `extra` objects that no page uses.
Bytes pdf_of(const std::vector<PageFixture>& pages, const std::vector<std::string>& extra = {}) {
  pdf::test::engine();  // bound before anything reads the fixture
  // An object's number is its place in this list plus one: the catalog is 1, the page tree 2, the
  // font 3. The page tree is an empty slot until the pages are known; moving any of them would
  // break the references to 2 0 R and 3 0 R.
  std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>", "",
                                   "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  std::string kids;
  for (const auto& page : pages) {
    // Taken before the page is added: with three objects in the list, the first page is 4 and its
    // content stream 5, then the second page is 6. A page and its stream must stay next to each
    // other.
    const std::size_t page_number = objects.size() + 1;
    kids += std::to_string(page_number) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [" + page.media_box + "] /Rotate " +
                      std::to_string(page.rotate) + " /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                      std::to_string(page_number + 1) + " 0 R >>");
    objects.push_back(stream_object(page.content, page.compressed));
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
  for (const auto& object : extra) objects.push_back(object);
  return pdf::test::pdf_from_objects(objects);
}

// The text goes unescaped into a PDF literal string: a backslash or a lone parenthesis in it would
// be read as syntax.
std::string shows(std::string_view text, int x = 72, int y = 700) {
  return "BT /F1 12 Tf " + std::to_string(x) + " " + std::to_string(y) + " Td (" + std::string(text) + ") Tj ET";
}

// Pages for OCR are counted from 0. An error is recorded as a failure, so tests that expect one
// call verify_pdf_output themselves.
records::Verification verify(const Bytes& pdf, std::vector<std::string> values,
                             std::vector<std::uint16_t> ocr_pages = {}) {
  auto verification = verify_pdf_output(pdf::test::session(), pdf, values, ocr_pages);
  EXPECT_TRUE(verification.has_value()) << verification.error();
  return verification.value_or(records::Verification{});
}

TEST(ReadPageTexts, WholeTextOnShiftedAndRotatedPages) {
  struct Case {
    PageFixture page;
    const char* why;
  };
  // The shifted box is 600 by 800 with its corner at 100, 100: text at y 850 lies inside it but
  // beyond its height of 800. Turned by 90 or 270 degrees, the page is shown 600 high, less than
  // the text's y of 700. A reader that cut off at the height shown would lose the name.
  const std::vector<Case> cases = {
      {{shows("Zorbec"), false, "0 0 600 800", 0}, "plain page"},
      {{shows("Zorbec", 150, 850), false, "100 100 700 900", 0}, "box not at the origin: text above its height"},
      {{shows("Zorbec", 72, 700), false, "0 0 600 800", 90}, "rotated: text beyond the rotated height"},
      {{shows("Zorbec", 72, 700), false, "0 0 600 800", 270}, "rotated the other way"},
  };
  for (const auto& c : cases) {
    auto texts = pdf::read_page_texts(pdf::test::session(), pdf_of({c.page}));
    ASSERT_TRUE(texts.has_value()) << c.why << ": " << texts.error();
    ASSERT_EQ(texts->size(), 1u) << c.why;
    EXPECT_NE((*texts)[0].find("Zorbec"), std::string::npos) << c.why << ": '" << (*texts)[0] << "'";
  }
}

TEST(VerifyPdfOutput, ValuesLeftOnPagesAndInTheFile) {
  struct Case {
    std::vector<PageFixture> pages;
    std::vector<std::string> extra;
    std::vector<std::string> values;
    // The exact list, order included: in the cases below values come sorted by their comparison
    // form, not as given, and a value's pages come before the raw content.
    std::vector<std::string> problems;
    const char* why;
  };
  // The UTF-16 case gives its length because the literal holds null bytes, at which it would
  // otherwise end: a mark of 2 bytes and 7 letters of 2 bytes make 16.
  const std::vector<Case> cases = {
      {{{shows("M. ZORBEC, 01 23 45 67 89"), true}},
       {},
       {"Zorbec", "0123456789", "AB"},
       {"« 0123456789 » est encore lisible dans le texte de la page 1.",
        "« 0123456789 » apparaît encore dans le contenu brut du fichier.",
        "« zorbec » est encore lisible dans le texte de la page 1.",
        "« zorbec » apparaît encore dans le contenu brut du fichier."},
       "case and digit groups do not matter; a compressed content stream is searched"},
      {{{shows("Les Zorbecs de Lim"), true}},
       {},
       {"Zorbec", "Lim"},
       {"« lim » est encore lisible dans le texte de la page 1."},
       "a letter after is no match; three characters are not searched in the raw text"},
      {{{shows("rien"), false}, {shows("Zorbec"), false, "0 0 600 800", 90}},
       {},
       {"Zorbec"},
       {"« zorbec » est encore lisible dans le texte de la page 2.",
        "« zorbec » apparaît encore dans le contenu brut du fichier."},
       "a rotated second page"},
      {{{shows("rien"), false}},
       {stream_object("<x:title>Marline Zorbec</x:title>", true)},
       {"Marline Zorbec"},
       {"« marline zorbec » apparaît encore dans le contenu brut du fichier."},
       "only in compressed metadata: the raw search, once"},
      {{{shows("rien"), false}},
       {stream_object(std::string("\xFE\xFF\0M\0a\0r\0l\0i\0n\0e", 16), true)},
       {"Marline"},
       {"« marline » apparaît encore dans le contenu brut du fichier."},
       "UTF-16 big-endian inside an inflated stream"},
      {{{shows("Zorbec"), false}}, {}, {"AB", "12"}, {}, "nothing significant to search"},
  };
  for (const auto& c : cases) {
    const records::Verification v = verify(pdf_of(c.pages, c.extra), c.values);
    EXPECT_EQ(v.problems, c.problems) << c.why;
    EXPECT_EQ(v.ok, c.problems.empty()) << c.why;
  }
}

// UTF-16 of a text, each unit's bytes in the given order.
std::string utf16_bytes(std::u16string_view text, bool big_endian) {
  std::string out;
  for (const char16_t unit : text) {
    // For é, U+00E9, high is 00 and low is E9: big-endian writes 00 E9, little-endian E9 00. No
    // byte order mark is added; a caller that wants one puts it in front.
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    out += big_endian ? high : low;
    out += big_endian ? low : high;
  }
  return out;
}

std::string hex_of(std::string_view bytes) {
  std::string out;
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (const char c : bytes) {
    // The cast comes before the shift: where char is signed, a byte such as E9 is negative and
    // would index before the table. Here it gives 14 and 9, written E9.
    out += kDigits[static_cast<unsigned char>(c) >> 4];
    out += kDigits[static_cast<unsigned char>(c) & 0xF];
  }
  return out;
}

// Outputs written by hand the way the writer used to leave them: the name
// survives where no page text shows it, in an encoding the bytes do not show
// either. The raw search must read every one of them.
TEST(VerifyPdfOutput, ValuesInEncodedStringsSegmentsAndReferencesAreFoundInTheRawContent) {
  const std::u16string name = u"Théophile Vandermeersch";
  // The hex escape ends at the o, which is not a hex digit. Before a letter from a to f it would
  // run on and change the string.
  const std::string latin1 = "Th\xE9ophile Vandermeersch";
  struct Case {
    std::vector<PageFixture> pages;
    std::vector<std::string> extra;
    const char* why;
  };
  // The literals hold null bytes, so their lengths, 20 and 7, are given. The segment's length
  // counts its own two bytes, the 7 and the name: 2 + 7 + 2 × 23 = 55. It is written as a zero and
  // one low byte, which limits the name to 123 units.
  const std::string jpeg = std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 20) +
                           "\xFF\xE1" + std::string(1, '\0') + static_cast<char>(2 + 7 + 2 * name.size()) +
                           std::string("Exif\0\0\0", 7) + utf16_bytes(name, false) + "\xFF\xD9";
  // The end marker follows the segment at once, so the picture has no image data and the name
  // stands in the bytes of the stream alone.
  const std::string jpeg_image = "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                                 "/BitsPerComponent 8 /Filter /DCTDecode /Length " +
                                 std::to_string(jpeg.size()) + " >>\nstream\n" + jpeg + "\nendstream";
  // In the last two cases 0 Tz sets the horizontal scale to zero, so the name takes no width on
  // the page. The 12 in the TJ array is a shift between two pieces and must not count as a break
  // in the name.
  const std::vector<Case> cases = {
      {{{shows("rien"), false}}, {"<< /Prive (" + latin1 + ") >>"}, "a Latin-1 string in a private key"},
      {{{shows("rien"), false}}, {"<< /Prive (Th\\351ophile Vandermeersch) >>"}, "an octal escape"},
      {{{shows("rien"), false}},
       {"<< /Type /OCG /Name <FEFF" + hex_of(utf16_bytes(name, true)) + "> >>"},
       "a layer name in UTF-16 with its byte order mark, as a hex string"},
      {{{shows("rien"), false}},
       {"<< /Prive <" + hex_of(utf16_bytes(name, false)) + "> >>"},
       "UTF-16 little-endian without a byte order mark"},
      {{{shows("rien"), false}},
       {stream_object("<x:xmpmeta><dc:creator>Th&#233;ophile Vandermeersch</dc:creator></x:xmpmeta>", true)},
       "an XML character reference in compressed XMP"},
      {{{shows("rien"), false}},
       {"<< /Type /Metadata /Subtype /XML /Length 54 >>\nstream\n<dc:creator>Th&#xE9;ophile Vandermeersch</dc:creator>"
        "\nendstream"},
       "a hex character reference in XMP stored in the clear"},
      {{{shows("rien"), false}}, {jpeg_image}, "Exif's UTF-16 author in a JPEG's application segment"},
      {{{"BT /F1 12 Tf 0 Tz 72 600 Td (" + latin1 + ") Tj ET BT /F1 12 Tf 100 Tz 72 500 Td (rien) Tj ET", true}},
       {},
       "text drawn with no width, in a compressed content stream"},
      {{{"BT /F1 12 Tf 0 Tz 72 600 Td [(Th\\351o) 12 (phile Vandermeersch)] TJ ET", false}},
       {},
       "the same split in the pieces of a TJ array"},
  };
  for (const auto& c : cases) {
    // The value keeps its accent while the message shows it without: each of the encodings above
    // must lead to the same comparison form.
    const records::Verification v = verify(pdf_of(c.pages, c.extra), {"Théophile Vandermeersch"});
    EXPECT_EQ(v.problems,
              std::vector<std::string>{"« theophile vandermeersch » apparaît encore dans le contenu brut du fichier."})
        << c.why;
  }
}

// A name in a content stream that PDFium refuses and poppler reads: found on
// its page all the same. The raw search is kept out of the way (three
// characters are not searched there), so the page text alone must find it.
TEST(VerifyPdfOutput, ValuesThatOnlyPopplerReadsAreFoundOnTheirPage) {
  pdf::test::engine();
  const Bytes pdf = pdf::test::pdf_with_lines_pdfium_cannot_read("Convocation", {"Madame Lim Vatrin"});
  auto pdfium = pdf::read_page_texts(pdf::test::session(), pdf);
  ASSERT_TRUE(pdfium) << pdfium.error();
  ASSERT_EQ(pdfium->size(), 1u);
  // The test rests on this: if PDFium read the name as well, finding it would say nothing about
  // poppler.
  ASSERT_EQ((*pdfium)[0].find("Lim"), std::string::npos) << "PDFium reads the title alone";
  const records::Verification v = verify(pdf, {"Lim"});
  EXPECT_EQ(v.problems, std::vector<std::string>{"« lim » est encore lisible dans le texte de la page 1."});
  EXPECT_FALSE(v.ok);
}

// A name the layout breaks, left in the output: PDFium reads a space where
// its two pieces stand a little apart, which no value held, and its own mark
// for a line-end hyphen. Read whole, it is found on its page.
TEST(VerifyPdfOutput, ANameTheLayoutBreaksIsFoundReadWhole) {
  pdf::test::engine();
  struct Case {
    std::string content;
    std::string value;
    const char* why;
  };
  const Case cases[] = {
      {"BT /F1 12 Tf 72 700 Td (Madame Lucie Bel) Tj ET BT /F1 12 Tf 173.4 700 Td (trami) Tj ET", "Beltrami",
       "two pieces 2 points apart"},
      {"BT /F1 12 Tf 72 700 Td (Madame Lucie Bel\\255) Tj 0 -14 Td (trami) Tj ET", "Beltrami",
       "a soft hyphen at the line's end"},
      {"BT /F1 12 Tf 72 700 Td (Madame Lucie Vander-) Tj 0 -14 Td (meersch) Tj ET", "Vandermeersch",
       "a line-end hyphen"},
  };
  for (const Case& c : cases) {
    // Written out here and not with pdf_of, whose font names no encoding: WinAnsiEncoding settles
    // what the code octal 255 in the second case stands for.
    const Bytes pdf = pdf::test::pdf_from_objects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 5 0 R >> >>"
        " /Contents 4 0 R >>",
        "<< /Length " + std::to_string(c.content.size()) + " >>\nstream\n" + c.content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    });
    const records::Verification v = verify(pdf, {c.value});
    const std::string found = "« " + normalize_for_match(c.value) + " » est encore lisible dans le texte de la page 1.";
    // Looks for this message among the others, as what the raw search may add is not at issue
    // here.
    EXPECT_NE(std::ranges::find(v.problems, found), v.problems.end()) << c.why;
  }
}

// libpdfium.so carries and exports its own FreeType; poppler's must stay out
// of the process's global scope, where it would take its place.
TEST(VerifyPdfOutput, PopplersFreeTypeNeverStandsInForPdfiumsOwn) {
  const Bytes pdf = pdf::test::pdf_with_lines_pdfium_cannot_read("Convocation", {"Madame Lim Vatrin"});
  auto texts = pdf::read_poppler_page_texts(pdf);
  ASSERT_TRUE(texts) << texts.error();
  ASSERT_EQ(texts->size(), 1u);
  EXPECT_NE((*texts)[0].find("Vatrin"), std::string::npos);
  // Asked after poppler has read a page, so that what the reading loads is already in the process.
  // RTLD_DEFAULT searches the global scope, program included, so linking the tests to FreeType
  // directly would fail this too.
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "FT_Init_FreeType"), nullptr);
}

// Each engine's reading of every page reaches the search, page by page:
// PDFium's and poppler's alike, a page that only poppler can read included.
TEST(ReadPdfOutput, EachEngineHandsOverTheTextOfEveryPageItReads) {
  struct Case {
    Bytes pdf;
    std::vector<std::string> by_pdfium;   // a text each page's reading must hold, in page order
    std::vector<std::string> by_poppler;
    const char* why;
  };
  pdf::test::engine();
  const std::vector<Case> cases = {
      {pdf_of({{shows("M. Zorbec"), true}, {shows("rien"), false}, {shows("Marline Vatrin"), false}}),
       {"m. zorbec", "rien", "marline vatrin"},
       {"m. zorbec", "rien", "marline vatrin"},
       "three pages, both engines, in the comparison form"},
      {pdf::test::pdf_with_lines_pdfium_cannot_read("Convocation", {"Madame Lim Vatrin"}),
       {"convocation"},
       {"madame lim vatrin"},
       "a content stream PDFium stops short of"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> pdfium, poppler;
    const auto keep_in = [](std::vector<std::string>& texts) {
      return [&texts](std::size_t page, std::string_view text) {
        // Grows up to the page's index, so a page skipped or handed over out of order leaves an
        // empty text in its place and does not shift the others.
        if (texts.size() <= page) texts.resize(page + 1);
        // Appends, so that a second reading of a page would not overwrite the first; the bar keeps
        // the two from joining into a word that neither holds.
        texts[page] += std::string(text) + "|";
      };
    };
    auto ocr = read_pdf_output(pdf::test::session(), c.pdf, {}, {}, {keep_in(pdfium), keep_in(poppler)});
    ASSERT_TRUE(ocr) << c.why << ": " << ocr.error();
    EXPECT_TRUE(ocr->empty()) << c.why;
    for (const auto& [readings, expected, engine] :
         {std::tuple{&pdfium, &c.by_pdfium, "PDFium"}, std::tuple{&poppler, &c.by_poppler, "poppler"}}) {
      ASSERT_EQ(readings->size(), expected->size()) << c.why << ", " << engine;
      for (std::size_t page = 0; page < expected->size(); ++page)
        EXPECT_NE((*readings)[page].find((*expected)[page]), std::string::npos)
            << c.why << ", " << engine << ", page " << page << ": '" << (*readings)[page] << "'";
    }
  }
}

// The verification searches each reading as it comes and keeps only what it
// found: its verdict must be, message for message, that of the page texts
// held whole and searched together.
TEST(VerifyPdfOutput, SearchingAsItReadsGivesTheVerdictOfTheTextsHeldWhole) {
  struct Case {
    Bytes pdf;
    std::vector<std::string> values;
    // The verdict written out by hand, so that the two ways of searching cannot agree on a wrong
    // one unnoticed.
    bool passes;
    const char* why;
  };
  pdf::test::engine();
  // Index 101 is page 102 and index 2 is page 3. Sorted as text, 102 comes before 3, so two
  // searches that ordered pages differently would give different lists.
  std::vector<PageFixture> long_document(103, PageFixture{shows("rien"), false});
  long_document[101].content = shows("Madame Marline Zorbec");
  long_document[2].content = shows("Zorbec, 01 23 45 67 89");
  const std::vector<Case> cases = {
      {pdf_of({{shows("M. ZORBEC, 01 23 45 67 89"), true}, {shows("Marline"), false}, {shows("Zorbec"), false}},
              {stream_object("<x:title>Marline</x:title>", true)}),
       {"Zorbec", "0123456789", "Marline", "AB"},
       false,
       "values on several pages and in the raw content"},
      {pdf_of({{shows("[telephone_6000] et [nom_12]"), false}, {shows("appel au 6000"), false}}),
       {"6000", "12"},
       false,
       "a pseudonym's number is no value left"},
      {pdf::test::pdf_with_lines_pdfium_cannot_read("Convocation", {"Madame Lim Vatrin"}),
       {"Lim", "Vatrin", "Convocation"},
       false,
       "one engine reads more of the page"},
      {pdf_of(long_document), {"Zorbec", "Marline Zorbec", "0123456789"}, false, "past the hundredth page"},
      {pdf_of({{shows("rien"), false}}), {"Zorbec"}, true, "nothing left"},
  };
  for (const Case& c : cases) {
    // Collects the texts first and searches them afterwards, while verify below searches during
    // the reading. The comparison covers the verdict, the count and the order of the problems.
    auto shown = pdf_shown_texts(pdf::test::session(), c.pdf, {});
    ASSERT_TRUE(shown) << c.why << ": " << shown.error();
    const records::Verification whole = verify_shown_texts(c.values, *shown);
    const records::Verification searched = verify(c.pdf, c.values);
    EXPECT_EQ(searched, whole) << c.why;
    EXPECT_EQ(searched.ok, c.passes) << c.why;
  }
}

TEST(VerifyPdfOutput, NoSignificantValueChecksNothingAndPasses) {
  // AB and 12 do stand on the page but are too short to be searched, and the empty value is
  // dropped, not matched everywhere.
  const records::Verification v = verify(pdf_of({{shows("AB 12"), false}}), {"AB", "12", ""});
  EXPECT_EQ(v, (records::Verification{.ok = true, .checked_values = 0, .problems = {}}));
}

TEST(VerifyPdfOutput, CheckedValuesCountsDistinctNormalisedValues) {
  // Zorbec, ZORBEC and Zörbec share the comparison form zorbec and count once; with Marline that
  // makes 2. The count covers what was searched, not what was found.
  const records::Verification v = verify(pdf_of({{shows("rien"), false}}), {"Zorbec", "ZORBEC", "Zörbec", "Marline"});
  EXPECT_TRUE(v.ok);
  EXPECT_EQ(v.checked_values, 2u);
}

TEST(VerifyPdfOutput, AnUnreadableOutputIsAnError) {
  auto v = verify_pdf_output(pdf::test::session(), pdf::test::bytes_of("not a pdf"), std::vector<std::string>{"abc"},
                             {});
  ASSERT_FALSE(v.has_value());
  EXPECT_TRUE(v.error().starts_with("PDF illisible : ")) << v.error();
}

class OcrRecheck : public ::testing::Test {
 protected:
  // The engine outlives the test, so the scripted recogniser is taken off here, which also happens
  // when an assertion ends the test early.
  void TearDown() override { pdf::test::engine().use_recogniser(nullptr); }
  // Call it before the verification. The test and the engine hold the same object, so the test can
  // still set its error or read its calls afterwards.
  std::shared_ptr<pdf::test::ScriptedRecogniser> script(std::vector<pdf::OcrLine> lines) {
    auto recogniser = std::make_shared<pdf::test::ScriptedRecogniser>(std::move(lines));
    pdf::test::engine().use_recogniser(recogniser);
    return recogniser;
  }
};

TEST_F(OcrRecheck, PixelsStillShowingAValueOnAPageReadByOcr) {
  auto recogniser = script({pdf::OcrLine{{{"M.", 0.1f, 0.8f, 0.15f, 0.82f}, {"Zorbec", 0.16f, 0.8f, 0.3f, 0.82f}}}});
  const Bytes pdf = pdf_of({{shows("rien"), false}, {shows("rien non plus"), false}});
  // Index 1 is the second page, which the message calls page 2. Its own text does not hold the
  // name, so the finding comes from the scripted OCR; Marline is searched and counted but not
  // found.
  const records::Verification v = verify(pdf, {"Zorbec", "Marline"}, {1});
  EXPECT_EQ(v.problems, (std::vector<std::string>{"« zorbec » est encore lisible (OCR) sur la page 2."}));
  EXPECT_EQ(v.checked_values, 2u);
  EXPECT_EQ(recogniser->calls, 1) << "only the page read by OCR in the source";
}

TEST_F(OcrRecheck, AFailingRecognitionEndsTheVerification) {
  auto recogniser = script({});
  recogniser->error = "moteur absent";
  auto v = verify_pdf_output(pdf::test::session(), pdf_of({{shows("rien"), false}}), std::vector<std::string>{"abc"},
                             std::vector<std::uint16_t>{0});
  ASSERT_FALSE(v.has_value());
  EXPECT_NE(v.error().find("moteur absent"), std::string::npos) << v.error();
}

TEST_F(OcrRecheck, AMissingPageIsAPageError) {
  script({});
  // The document has one page, index 0, so index 3 does not exist. Skipping it would let the
  // output pass with a requested page unchecked.
  auto v = verify_pdf_output(pdf::test::session(), pdf_of({{shows("rien"), false}}), std::vector<std::string>{"abc"},
                             std::vector<std::uint16_t>{3});
  ASSERT_FALSE(v.has_value());
  EXPECT_TRUE(v.error().starts_with("Page : ")) << v.error();
}

}  // namespace
}  // namespace vq::pipeline
