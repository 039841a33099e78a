// Opening documents, the document key, and the characters of a text layer.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <set>
#include <filesystem>

#include "engine/document.h"
#include "text_layer/blank_text.h"
#include "text_layer/page_chars.h"
#include "test_support.h"
#include "vq/test/files.h"
#include "vq/test/programs.h"
#include "vq/test/temporary_folder.h"

namespace vq::pdf {
namespace {

using test::Bytes;

// Extracts the characters of the first page only. The bytes must outlive the call, which holds
// even for a temporary passed straight from save(). The checks are EXPECT because ASSERT can only
// be used in a function returning void.
std::vector<PageChar> text_layer(const Bytes& pdf) {
  test::engine();
  auto document = open_pdf(pdf);
  EXPECT_TRUE(document.has_value()) << document.error();
  auto page = document->load_page(0);
  EXPECT_TRUE(page.has_value()) << page.error();
  // Declared last, so it is closed before the page and document it was loaded from.
  TextPageHandle text_page(fpdf::pdfium().FPDFText_LoadPage(page->get()));
  return extract_page_chars(text_page.get());
}

// Characters the engine added itself are passed over, so the match is one the fixture drew. A miss
// records a failure and hands back a default PageChar, and the caller's own checks still run.
PageChar first_drawn(const std::vector<PageChar>& chars, std::string_view text) {
  for (const auto& c : chars)
    if (c.text == text && !c.generated) return c;
  ADD_FAILURE() << "no drawn character " << text;
  return {};
}

// There is one more offset than there are characters, so character i spans offsets i to i + 1, and
// an empty page still has the single offset 0. "é" takes two bytes in UTF-8, which puts "a" at 2
// and the end at 3.
TEST(PageTextWithOffsets, OffsetsCountBytesAndEndWithTheLength) {
  EXPECT_EQ(page_text_with_offsets({}).text, "");
  EXPECT_EQ(page_text_with_offsets({}).offsets, std::vector<std::size_t>{0});
  const std::vector<PageChar> chars{{.text = "é"}, {.text = "a"}};
  const PageText t = page_text_with_offsets(chars);
  EXPECT_EQ(t.text, "éa");
  EXPECT_EQ(t.offsets, (std::vector<std::size_t>{0, 2, 3}));
}

// The generated flag overrides the text: "a" counts when drawn but not when the engine added it.
// The curly apostrophe and the "fi" ligature show that the rule goes beyond ASCII.
TEST(IsWordLike, LettersNumbersHyphensAndApostrophesThatTheEngineDrew) {
  struct Case {
    const char* text;
    bool generated;
    bool expected;
  } cases[] = {
      {"a", false, true},       {"\u00e9", false, true}, {"7", false, true},
      {"\u2019", false, true},  {"'", false, true},      {"-", false, true},
      {" ", false, false},      {",", false, false},     {"", false, false},
      {"a", true, false},       {" ", true, false},      {"\ufb01", false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_word_like(c.text, c.generated), c.expected)
        << "'" << c.text << "' generated=" << c.generated;
  }
}

// text::trim is the yardstick: a text is blank exactly when trimming leaves nothing. A change to
// what trim removes must be matched in is_blank_text, or this fails.
TEST(BlankText, ReadsAsTrimmingDoes) {
  // "\xC2" is a two-byte sequence cut short, and also the first byte of the no-break space; "\xFF"
  // cannot occur in valid UTF-8. Both must be judged alike by the two functions.
  std::vector<std::string> texts = {"", "\u00A0", "\u2003", "\u00A0\u00A0", " x", "é", "\xC2", "\xFF", "  "};
  // The count-and-character constructor makes a one-byte string even for byte 0, which a C string
  // literal would turn into an empty one.
  for (int byte = 0; byte < 0x80; ++byte) texts.emplace_back(1, static_cast<char>(byte));
  for (const std::string& t : texts)
    EXPECT_EQ(is_blank_text(t), text::trim(t).empty()) << "'" << t << "' (" << t.size() << " bytes)";
}

// A layer whose characters no font maps to text says nothing of its page;
// a few symbols among readable words do not make it so.
TEST(TextLayerUnreadable, WordsOfCharactersThatMapToNoText) {
  // One PageChar per string. A space is flagged as generated, as if the engine had put it between
  // words; the other characters count as drawn.
  const auto layer = [](const std::vector<std::string>& texts) {
    std::vector<PageChar> chars;
    for (const std::string& t : texts) {
      PageChar c;
      c.text = t;
      c.generated = t == " ";
      chars.push_back(c);
    }
    return chars;
  };
  struct Case {
    std::vector<std::string> texts;
    bool unreadable;
    const char* why;
  };
  // The rows fix the limits of the rule. Three unmapped characters in one word are enough, even
  // beside a readable "Mme", while two are not, and one readable letter in the word clears it.
  // U+0002 is harmless after "Van" but does not rescue a word of other controls.
  const Case cases[] = {
      {{"V", "a", "n", "\x02", " ", "d", "e"}, false, "U+0002 is the engine's line-end hyphen mark"},
      {{"M", "m", "e", " ", "\x01", "\x02", "\x03", "\x04"}, true, "its mark among controls changes nothing"},
      {{"M", "m", "e", " ", "\x01", "\x05", "\x03"}, true, "a word of controls: a font without a Unicode map"},
      {{"\uE001", "\uE002", "\uE003"}, true, "private-use code points"},
      {{"\uFFFD", "\uFFFD", "\uFFFD", "\uFFFD"}, true, "replacement characters"},
      {{"\uF0B7", " ", "T", "e", "x", "t", "e"}, false, "a symbol font's bullet before a word"},
      {{"\uF0B7", "\uF0B7", " ", "o", "k"}, false, "two symbols are no word of garbage"},
      {{"D", "\x01", "\x02", "\x03"}, false, "a readable letter in the word"},
      {{"D", "u", "r", "a", "n", "d"}, false, "plain text"},
  };
  for (const Case& c : cases) EXPECT_EQ(text_layer_unreadable(layer(c.texts)), c.unreadable) << c.why;
}

TEST(DocumentKey, MatchesSipHash13OfLengthThenBytes) {
  // Reference values from CPython's siphash13 with a zero key (PYTHONHASHSEED=0)
  // over the 8-byte little-endian length followed by the bytes.
  struct Case {
    Bytes bytes;
    std::uint64_t key;
    const char* why;
  };
  // A hundred bytes make twelve 8-byte words and leave a tail of 4, so both the word loop and the
  // tail run.
  Bytes ramp;
  for (int i = 0; i < 100; ++i) ramp.push_back(static_cast<std::byte>(i));
  // With the 8-byte length in front, the rows hash 8, 11, 16 and 108 bytes. The expected keys are
  // fixed numbers, so a change in the order of the blocks or in the handling of the tail shows up
  // here.
  const Case cases[] = {
      {{}, 0xbd60acb658c79e45ull, "empty document: only the length block"},
      {test::bytes_of("abc"), 0x4aa3e4b34416e6c9ull, "tail shorter than one word"},
      {test::bytes_of("%PDF-1.7"), 0x718756845a9d1c7eull, "exactly one word after the length"},
      {ramp, 0xde5159da12a0a774ull, "many words and a partial tail"},
  };
  for (const auto& c : cases) EXPECT_EQ(document_key(c.bytes), c.key) << c.why;
}

// The inputs fail at different depths: no bytes, no PDF header, and a header with nothing usable
// behind it. Only the start of the message is compared, which leaves the reason after it free to
// vary.
TEST(OpenPdf, BytesThatAreNotAPdfAreUnreadable) {
  test::engine();
  for (const char* input : {"", "hello, world", "%PDF-1.7\n garbage"}) {
    auto document = open_pdf(test::bytes_of(input));
    // Stops the test on success, since error() may only be read when there is no value.
    ASSERT_FALSE(document.has_value()) << input;
    EXPECT_TRUE(document.error().starts_with("PDF illisible : ")) << input << " -> " << document.error();
  }
}

// PdfBuilder has no way to encrypt, so the plain file goes through qpdf on disk and is read back.
// The folder object has to live until the locked file has been read.
TEST(OpenPdf, PasswordProtectedPdfIsNamedAsSuch) {
  test::PdfBuilder builder;
  const Bytes plain = builder.page(200, 200).text("Secret", 20, 100).save();
  const vq::test::TemporaryFolder folder;
  const auto in = folder / "plain.pdf", out = folder / "locked.pdf";
  vq::test::write_file(in, plain);
  // qpdf takes the user password, the owner password and the key length, and "--" ends the
  // encryption options. open_pdf below is given neither password.
  ASSERT_EQ(vq::test::run_program({"qpdf", "--encrypt", "utilisateur", "proprietaire", "256", "--", in.string(),
                                   out.string()}),
            0)
      << "qpdf (Debian package qpdf) is needed for this fixture";
  const std::string locked = vq::test::read_file(out);

  // The whole message is compared here, unlike the prefix for unreadable files, so a protected
  // file cannot pass as a damaged one.
  auto document = open_pdf(test::bytes_of(locked));
  ASSERT_FALSE(document.has_value());
  EXPECT_EQ(document.error(), "Ce PDF est protégé par un mot de passe.");
}

TEST(FontStyle, NameFlagsAndWeightRules) {
  struct Case {
    const char* name;
    int flags;
    int weight;
    bool bold, italic, serif;
    const char* why;
  };
  // The name "x" contains no style word, so in those rows the weight or the flags alone decide.
  // Names are given in lower case. The mask 0x7006F joins the nine flag bits that PDF defines;
  // removing it from 0x7FFFFF leaves 0x78FF90, just the undefined ones, which must change nothing.
  const Case cases[] = {
      {"helvetica-boldoblique", 0, -1, true, true, false, "bold and oblique in the name"},
      {"arial-black", 0, 400, true, false, false, "black counts as bold"},
      {"microsoftsansserif", 0, -1, false, false, false, "sans serif is not serif"},
      {"times-roman", 0, 400, false, false, true, "times is serif"},
      {"dejavuserif", 0, -1, false, false, true, "serif without sans"},
      {"x", 0, 600, true, false, false, "weight 600 is bold"},
      {"x", 0, 599, false, false, false, "weight 599 is not"},
      {"x", 0, -2, true, false, false, "a weight below zero other than -1 is outside 0 to 599"},
      {"x", 0x40000, -1, true, false, false, "ForceBold flag"},
      {"x", 0x40, -1, false, true, false, "Italic flag"},
      {"x", 0x2, -1, false, false, true, "Serif flag"},
      {"x", 0x7FFFFF & ~0x7006F, 0, false, false, false, "undefined flag bits are ignored"},
      {"", 0, -1, false, false, false, "no name, no flags"},
  };
  for (const auto& c : cases) {
    const FontStyle s = font_style(c.name, c.flags, c.weight);
    EXPECT_EQ(s.bold, c.bold) << c.name << " " << c.flags << " " << c.weight << ": " << c.why;
    EXPECT_EQ(s.italic, c.italic) << c.name << " " << c.flags << " " << c.weight << ": " << c.why;
    EXPECT_EQ(s.serif, c.serif) << c.name << " " << c.flags << " " << c.weight << ": " << c.why;
  }
}

// Takes the same rules from end to end: names in mixed case are written to a file, read back
// through PDFium and must still set the flags. Each font draws a different letter, so the letter
// identifies its font.
TEST(ExtractPageChars, FontNamesFromTheDocumentSetTheStyleFlags) {
  const Bytes pdf = test::handmade_pdf({
      {"Helvetica-BoldOblique", std::nullopt, "A"},
      {"Arial-Black", std::nullopt, "B"},
      {"MicrosoftSansSerif", 32, "C"},  // nonsymbolic only: no Serif flag
      {"Times-Roman", std::nullopt, "D"},
  });
  const auto chars = text_layer(pdf);
  struct Case {
    const char* letter;
    bool bold, italic, serif;
  };
  for (const Case& c : {Case{"A", true, true, false}, Case{"B", true, false, false}, Case{"C", false, false, false},
                        Case{"D", false, false, true}}) {
    const PageChar pc = first_drawn(chars, c.letter);
    EXPECT_EQ(pc.bold, c.bold) << c.letter;
    EXPECT_EQ(pc.italic, c.italic) << c.letter;
    EXPECT_EQ(pc.serif, c.serif) << c.letter;
  }
}

// The text starts at the transform's e and f, so the first letter's origin must be (50, 200). The
// second matrix sends the x axis to (0, 1), which makes its text run up the page.
TEST(ExtractPageChars, DrawnCharactersCarryBoxOriginSizeAndAngle) {
  test::PdfBuilder builder;
  builder.page(300, 300)
      .text("Helvetica", 10, u"Ab", test::Transform{1, 0, 0, 1, 50, 200})
      .text("Helvetica", 10, u"Cd", test::Transform{0, 1, -1, 0, 150, 50});  // turned a quarter
  const auto chars = text_layer(builder.save());
  const PageChar a = first_drawn(chars, "A");
  // The lines below dereference both optionals, so the test has to stop here if either is empty.
  ASSERT_TRUE(a.box && a.origin);
  EXPECT_LE(a.box->x0, a.box->x1);
  EXPECT_LE(a.box->y0, a.box->y1);
  EXPECT_NEAR(a.origin->x, 50, 0.01);
  EXPECT_NEAR(a.origin->y, 200, 0.01);
  EXPECT_NEAR(a.size, 10, 0.01);
  EXPECT_EQ(a.angle, 0);
  EXPECT_FALSE(a.generated);
  // PDFium measures the angle clockwise, as on a screen: a quarter turn
  // counter-clockwise on the page reads 270 degrees.
  EXPECT_NEAR(first_drawn(chars, "C").angle, 270, 0.1);
  for (const auto& c : chars)
    if (c.generated) {
      EXPECT_FALSE(c.box.has_value()) << "generated '" << c.text << "' has a box";
    }
}

// Size and angle are asked once per text object or matrix: every character
// must still carry what the engine says of it, through objects of one
// matrix and another size, turned objects between upright ones, and the
// characters the engine adds between objects.
TEST(ExtractPageChars, SizeAndAngleAreTheEnginesForEveryCharacter) {
  // The order of the objects matters: each neighbour changes the size, the matrix, both or only
  // the position, so a value carried over wrongly from the object before would show.
  test::PdfBuilder builder;
  builder.page(400, 400)
      .text("Helvetica", 10, u"Ab", test::Transform{1, 0, 0, 1, 50, 300})
      .text("Helvetica", 14, u"Cd", test::Transform{1, 0, 0, 1, 80, 300})  // same matrix entries, another size
      .text("Helvetica", 14, u"Ef", test::Transform{0, 1, -1, 0, 200, 50})  // turned a quarter
      .text("Helvetica", 14, u"Gh", test::Transform{0, 1, -1, 0, 230, 50})
      .text("Times-Roman", 9, u"Ij", test::Transform{1, 0, 0, 1, 50, 100})  // upright again
      .text("Helvetica", 11, u"Kl", test::Transform{0.7071, 0.7071, -0.7071, 0.7071, 300, 300})
      .text("Helvetica", 11, u"Mn", test::Transform{1, 0, 0, -1, 50, 60});  // mirrored
  // Opened here and not through text_layer(), because the text page must stay open to be
  // questioned again below. The bytes have a name so that they outlive the document.
  const Bytes pdf = builder.save();
  test::engine();
  auto document = open_pdf(pdf);
  ASSERT_TRUE(document.has_value()) << document.error();
  auto page = document->load_page(0);
  ASSERT_TRUE(page.has_value()) << page.error();
  const auto& api = fpdf::pdfium();
  TextPageHandle text_page(api.FPDFText_LoadPage(page->get()));
  const std::vector<PageChar> chars = extract_page_chars(text_page.get());
  // One PageChar per engine character, in the same order, is what lets index i address both sides
  // below.
  ASSERT_EQ(chars.size(), static_cast<std::size_t>(api.FPDFText_CountChars(text_page.get())));
  std::set<float> sizes, angles;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const int index = static_cast<int>(i);
    fpdf::Matrix m{};
    // Size is the font size times the matrix's d, and 0 when there is no matrix: 11 at 45 degrees
    // gives about 7.78, mirrored 11 gives -11, and a quarter turn gives 0 because its d is 0.
    const float d = api.FPDFText_GetMatrix(text_page.get(), index, &m) ? m.d : 0.0f;
    const float size = static_cast<float>(api.FPDFText_GetFontSize(text_page.get(), index)) * d;
    // The engine answers in radians; 57.29578 is 180 divided by pi.
    const float angle = api.FPDFText_GetCharAngle(text_page.get(), index) * 57.29578f;
    // Comparing bits is stricter than ==, which would accept -0 for 0. The product must therefore
    // be computed in float, just as it is here.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(chars[i].size), std::bit_cast<std::uint32_t>(size))
        << i << " '" << chars[i].text << "'";
    // A negative angle, including -0 and the -1 that PDFium returns on failure, is expected as 0.
    EXPECT_EQ(chars[i].angle, std::signbit(angle) ? 0.0f : angle) << i << " '" << chars[i].text << "'";
    sizes.insert(chars[i].size);
    angles.insert(chars[i].angle);
  }
  // The page does hold the sizes and angles the characters are checked on.
  EXPECT_GE(sizes.size(), 5u);
  EXPECT_GE(angles.size(), 3u);
}

// Here d is -1, so 12 becomes -12. The sign is kept, so code that needs a height has to allow for
// negative sizes.
TEST(ExtractPageChars, MirroredTextMatrixGivesANegativeSize) {
  test::PdfBuilder builder;
  builder.page(300, 300).text("Helvetica", 12, u"M", test::Transform{1, 0, 0, -1, 50, 200});
  const auto chars = text_layer(builder.save());
  EXPECT_NEAR(first_drawn(chars, "M").size, -12, 0.01);
}

}  // namespace
}  // namespace vq::pdf
