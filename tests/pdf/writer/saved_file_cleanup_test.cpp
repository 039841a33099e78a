// Page extras and the information dictionary taken out of a saved file in place.
#include <gtest/gtest.h>

#include <string>

#include "writer/redaction_steps.h"

namespace vq::pdf {
namespace {

// Makes a copy that drop_saved_extras can change in place while the text stays for comparison. The
// range is taken from the size, so zero bytes inside the text are carried over too.
std::vector<std::byte> bytes(const std::string& text) {
  const auto* p = reinterpret_cast<const std::byte*>(text.data());
  return {p, p + text.size()};
}

// Object 1 is whatever the case passes and the trailer's /Root leads to it, so what it refers to
// counts as in use. Object 2 is a stream whose /Length follows the data, which lets a case put any
// bytes in it.
std::string file(const std::string& page, const std::string& data = "abc") {
  return "%PDF-1.7\r\n%\xa1\xb3\xc5\xd7\r\n1 0 obj\r\n" + page + "\r\nendobj\r\n2 0 obj\r\n<</Length " +
         std::to_string(data.size()) + ">>stream\r\n" + data +
         "\r\nendstream\r\nendobj\r\nxref\r\n0 3\r\n0000000000 65535 f\r\ntrailer\r\n<</Root 1 0 R/Size 3>>\r\n";
}

TEST(DropSavedExtras, OnlyAPageThumbnailEntryGoesAndItsDataOnlyWhenNothingElseUsesIt) {
  struct Case {
    std::string before, after;
    const char* why;
  };
  // "/Thumb 2 0 R" is 12 characters long. Entries are blanked at their own length, so that no
  // later byte of the file moves.
  const std::string blank(12, ' ');
  // Each pair gives the whole file before and after. Zeroed data keeps its size, 3 bytes for "abc"
  // and 16 for the last case, so /Length reads the same on both sides.
  const Case cases[] = {
      {file("<</Type/Page/Thumb 2 0 R>>"), file("<</Type/Page" + blank + ">>", std::string(3, '\0')),
       "the entry blanked, the picture's data zeroed"},
      {file("<</Type/Page/Group<</N(/Thumb 2 0 R)>>/Contents 2 0 R>>"),
       file("<</Type/Page/Group<</N(/Thumb 2 0 R)>>/Contents 2 0 R>>"), "a name inside a string is no entry"},
      {file("<</Type/Page/Thumb 2 0 R/Resources<</XObject<</I 2 0 R>>>>>>"),
       file("<</Type/Page" + blank + "/Resources<</XObject<</I 2 0 R>>>>>>"), "the picture is also drawn: data kept"},
      {file("<</Type/Pages/Thumb 2 0 R>>"), file("<</Type/Pages/Thumb 2 0 R>>"), "not a page"},
      {file("<</Type/Page/Thumb 2 0 R>>", "x/Thumb endobj)("),
       file("<</Type/Page" + blank + ">>", std::string(16, '\0')), "stream data is skipped by its length"},
  };
  for (const Case& c : cases) {
    auto pdf = bytes(c.before);
    // True is expected for the cases that change nothing as well: it tells that the file could be
    // read, not that something was dropped.
    EXPECT_TRUE(drop_saved_extras(pdf)) << c.why;
    EXPECT_EQ(pdf, bytes(c.after)) << c.why;
  }
}

// Font and form names are only what they are called: renamed in place when
// they name a removed value or one of its words. Resource names, which the
// drawing uses, stay for the verification to find.
TEST(DropSavedExtras, FontAndFormNamesNamingAValueAreRenamed) {
  struct Case {
    std::string before, after;
    const char* why;
  };
  // The X's cover the name as it is written, escapes included: "ABCDEF+Du#72andScript" is 21
  // bytes, with #72 counted as three although it stands for one r. A capital after the word starts
  // a new one, so "DurandScript" goes, while "Durandal" carries on in lower case and stays.
  const Case cases[] = {
      {file("<</Type/Font/BaseFont/Durand-Signature>>"), file("<</Type/Font/BaseFont/XXXXXXXXXXXXXXXX>>"),
       "a font named after the person"},
      {file("<</Type/FontDescriptor/FontName/ABCDEF+Du#72andScript>>"),
       file("<</Type/FontDescriptor/FontName/XXXXXXXXXXXXXXXXXXXXX>>"), "escaped, a subset prefix, words run together"},
      {file("<</Type/XObject/Subtype/Form/Name/FmDurand>>"), file("<</Type/XObject/Subtype/Form/Name/XXXXXXXX>>"),
       "a form's name"},
      {file("<</Type/Font/BaseFont/Helvetica>>"), file("<</Type/Font/BaseFont/Helvetica>>"), "another name stays"},
      {file("<</Type/Font/BaseFont/Durandal>>"), file("<</Type/Font/BaseFont/Durandal>>"), "not the word itself"},
      {file("<</Resources<</ExtGState<</GSDurand 2 0 R>>>>>>"), file("<</Resources<</ExtGState<</GSDurand 2 0 R>>>>>>"),
       "a resource name the drawing uses stays"},
  };
  // The value is in lower case and has two words, whereas the names hold only "Durand": letter
  // case must not matter, and one word of the value is enough.
  const std::vector<std::string> values = {"camille durand"};
  for (const Case& c : cases) {
    auto pdf = bytes(c.before);
    EXPECT_TRUE(drop_saved_extras(pdf, values)) << c.why;
    EXPECT_EQ(pdf, bytes(c.after)) << c.why;
  }
}

TEST(DropSavedExtras, TheTrailerLosesItsInformationDictionary) {
  std::string text = file("<</Type/Page>>");
  const std::string plain = "<</Root 1 0 R/Size 3>>";
  const std::string with_info = "<</Root 1 0 R/Info 2 0 R/Size 3>>";
  // The fixture's trailer has no /Info, so one is put in that points to object 2, which nothing
  // else in this file refers to.
  text.replace(text.find(plain), plain.size(), with_info);
  auto pdf = bytes(text);
  EXPECT_TRUE(drop_saved_extras(pdf));
  // "/Info 2 0 R" is 11 characters, replaced by as many blanks.
  text.replace(text.find(with_info), with_info.size(), "<</Root 1 0 R" + std::string(11, ' ') + "/Size 3>>");
  text.replace(text.find("abc"), 3, std::string(3, '\0'));
  EXPECT_EQ(pdf, bytes(text)) << "the dictionary only the trailer led to goes too";
}

TEST(DropSavedExtras, PrivateDataAndMetadataOfAPageGoWithWhatOnlyTheyLeadTo) {
  // The two entries lead to different places: /Metadata to the stream in object 2, /PieceInfo to
  // object 3 and through it to object 4. Object 4 can go only if references are followed beyond
  // the first step.
  const std::string page = "<</Type/Page/PieceInfo<</App<</Private 3 0 R>>>>/Metadata 2 0 R>>";
  std::string text = file(page, "<x:xmpmeta>Jean Dupont</x:xmpmeta>");
  const std::string third = "3 0 obj\r\n<</Nom(Paul Martin)/N 4 0 R>>\r\nendobj\r\n";
  // The objects go in before the first "xref", so that they stand among the other objects and
  // ahead of the trailer.
  text.insert(text.find("xref"), third + "4 0 obj\r\n(Paul)\r\nendobj\r\n");
  auto pdf = bytes(text);
  EXPECT_TRUE(drop_saved_extras(pdf));
  const std::string after(reinterpret_cast<const char*>(pdf.data()), pdf.size());
  for (const char* gone : {"Dupont", "Martin", "(Paul)", "PieceInfo", "Metadata"})
    EXPECT_EQ(after.find(gone), std::string::npos) << gone;
  // An object that is no stream has its body overwritten with null and keeps its header, so its
  // number still leads to an object.
  EXPECT_NE(after.find("3 0 obj\r\nnull"), std::string::npos);
  EXPECT_NE(after.find("4 0 obj\r\nnull"), std::string::npos);
  // Removal overwrites and never cuts, hence the same size before and after.
  EXPECT_EQ(after.size(), text.size());
}

TEST(DropSavedExtras, ObjectsThatOnlyLeadToEachOtherGoWithTheEntryThatLedToThem) {
  // An article bead and its thread refer to each other; the page's /B is the
  // only way in from the document.
  std::string text = file("<</Type/Page/B[3 0 R]>>");
  // The bead names itself as its next one, and the thread names the bead. Counting references
  // would leave both in use for ever; what matters is whether the trailer can still reach them.
  const std::string bead = "3 0 obj\r\n<</Type/Bead/T 4 0 R/N 3 0 R/P 1 0 R>>\r\nendobj\r\n";
  const std::string thread = "4 0 obj\r\n<</I<</Title(Jean Dupont)>>/F 3 0 R>>\r\nendobj\r\n";
  text.insert(text.find("xref"), bead + thread);
  auto pdf = bytes(text);
  EXPECT_TRUE(drop_saved_extras(pdf));
  const std::string after(reinterpret_cast<const char*>(pdf.data()), pdf.size());
  EXPECT_EQ(after.find("Dupont"), std::string::npos);
  EXPECT_NE(after.find("3 0 obj\r\nnull"), std::string::npos);
  EXPECT_NE(after.find("4 0 obj\r\nnull"), std::string::npos);
  // Nothing referred to object 2 even before the call, so the dropped entry did not lead to it.
  EXPECT_NE(after.find("abc"), std::string::npos) << "an object neither way leads to is left alone";
}

TEST(DropSavedExtras, AFileThatDoesNotReadAsTheEnginesOutputIsRefused) {
  // 60 bytes end right after the first "endobj": 17 of header, 9 for "1 0 obj", 26 of dictionary
  // and 8 for the line end and the keyword. Object 1 is complete, but object 2 and the trailer are
  // gone.
  auto truncated = bytes(file("<</Type/Page/Thumb 2 0 R>>").substr(0, 60));
  EXPECT_FALSE(drop_saved_extras(truncated));
  // A right header line is not enough when no object or trailer follows it.
  auto junk = bytes("%PDF-1.7\r\nnot a pdf at all");
  EXPECT_FALSE(drop_saved_extras(junk));
}

}  // namespace
}  // namespace vq::pdf
