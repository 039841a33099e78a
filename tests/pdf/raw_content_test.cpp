// The raw content of a PDF file: the stream scan, partial inflation, the
// UTF-16 reading of inflated bytes, and the pieces the whole is handed out in.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "raw/pdf_names.h"
#include "raw/pdf_strings.h"
#include "raw/raw_streams.h"
#include "vq/pdf/raw_content.h"
#include "vq/test/bytes.h"
#include "vq/test/deflate.h"

namespace vq::pdf {
namespace {

using vq::test::bytes_of;
using vq::test::deflated;

// The length goes along with the pointer, so zero bytes and bytes above 0x7F reach the comparison
// instead of ending the string early.
std::string text_of(std::span<const std::byte> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// What inflate_in_chunks hands out, in one piece.
std::vector<std::byte> inflate_partially(std::span<const std::byte> data) {
  // Chunks are copied as they arrive, in order; what came before an error in the data stays in the
  // result, which the truncated case relies on.
  std::string out;
  inflate_in_chunks(data, [&](std::string_view chunk) { out += chunk; });
  return bytes_of(out);
}

// The end of the data is found by the endstream keyword, not by a /Length. The scan has to resume
// after the whole keyword: the second row would otherwise find another "stream" inside "endstream"
// and give more than two results.
TEST(PdfStreamData, Table) {
  struct Case {
    std::string file;
    std::vector<std::string> streams;
    const char* why;
  };
  const std::vector<Case> cases = {
      {"<<>>stream\r\nabc\r\nendstream", {"abc\r\n"}, "CR LF after the keyword left out, the rest kept"},
      {"stream\nabcdefghij endstream x stream\rXYZendstream", {"abcdefghij ", "XYZ"}, "two streams, LF then CR alone"},
      {"stream\nabc", {}, "fewer than 9 bytes after the keyword: the scan stops"},
      {"stream\nabcdefghijkl", {}, "no endstream: the scan stops"},
      {"no keyword here", {}, "nothing"},
  };
  for (const auto& c : cases) {
    // The bytes have a name of their own so that they outlive the loop; a temporary inside the
    // range expression could be gone before the first result is read.
    const auto file = bytes_of(c.file);
    std::vector<std::string> got;
    for (const auto data : pdf_stream_data(file)) got.push_back(text_of(data));
    EXPECT_EQ(got, c.streams) << c.why << ": " << c.file;
  }
}

TEST(InflatePartially, WholeTruncatedAndJunk) {
  std::string text;
  // 10007 is prime, so the 3000 numbers all differ and look scattered (0, 7919, 5831, ...). That
  // leaves deflate few long repeats, and half of the packed bytes still holds plenty of text.
  for (int i = 0; i < 3000; ++i) text += std::to_string(i * 7919 % 10007) + ' ';
  const std::string packed = deflated("Zorbec " + text);
  EXPECT_EQ(text_of(inflate_partially(bytes_of(packed))), "Zorbec " + text);
  // A stream cut short still gives what it inflated before the cut.
  const std::string cut = packed.substr(0, packed.size() / 2);
  // Only the start is compared, since how far the output reaches depends on where the cut falls in
  // the compressed data.
  EXPECT_TRUE(text_of(inflate_partially(bytes_of(cut))).starts_with("Zorbec "));
  // The first byte, 'n', is 0x6E: its low four bits are 14 where zlib's deflate method is 8, so
  // the header is refused and nothing comes out.
  EXPECT_TRUE(inflate_partially(bytes_of("not zlib at all")).empty());
}

TEST(Utf16beText, PairsSurrogatesAndOddByte) {
  // The explicit length is needed: built from the literal alone, the string would stop at its
  // leading zero byte and be empty.
  EXPECT_EQ(utf16be_text(bytes_of(std::string("\0Z\0o\0r", 6))), "Zor");
  // High surrogate D83D and low surrogate DE00 combine as 0x10000 + 0x3D * 0x400 + 0x200 =
  // 0x1F600.
  EXPECT_EQ(utf16be_text(bytes_of(std::string("\xD8\x3D\xDE\x00", 4))), "\U0001F600");
  // The unit after an unpaired high surrogate is not swallowed with it: D83D gives one U+FFFD,
  // then 0041 is read afresh as "A".
  EXPECT_EQ(utf16be_text(bytes_of(std::string("\xD8\x3D\0A", 4))), "\uFFFDA") << "unpaired high surrogate";
  EXPECT_EQ(utf16be_text(bytes_of(std::string("\xDC\x00", 2))), "\uFFFD") << "lone low surrogate";
  EXPECT_EQ(utf16be_text(bytes_of(std::string("\0A\0", 3))), "A") << "odd last byte ignored";
}

// Pieces are copied into strings because `bytes` ends with this function, and a view of inflated
// content need not outlast the callback.
std::vector<std::string> raw_pieces(std::string_view file) {
  std::vector<std::string> pieces;
  const auto bytes = bytes_of(file);
  visit_raw_content(bytes, [&](std::string_view piece) { pieces.emplace_back(piece); });
  return pieces;
}

// Each piece is searched by itself, so a text cut between two pieces counts as missing. The
// overlap check on the long single line depends on this.
bool has_piece_with(const std::vector<std::string>& pieces, std::string_view text) {
  for (const auto& piece : pieces)
    if (piece.find(text) != std::string::npos) return true;
  return false;
}

TEST(VisitRawContent, ImageStreamsArePassedOver) {
  struct Case {
    std::string dictionary;
    bool searched;
    const char* why;
  };
  const std::vector<Case> cases = {
      {"<< /Length 20 /Filter /FlateDecode >>", true, "a content stream"},
      {"<< /Type /Metadata /Subtype /XML /Filter /FlateDecode >>", true, "metadata"},
      {"<< /Type /XObject /Subtype /Form /Filter /FlateDecode >>", true, "a form's content"},
      {"<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /Filter /FlateDecode >>", false, "an image"},
      {"<</Subtype/Image/Filter/FlateDecode>>", false, "an image written without blanks"},
      {"<< /DecodeParms << /Subtype /Image >> /Filter /FlateDecode >>", true,
       "/Subtype /Image in a nested dictionary says nothing of the stream"},
  };
  for (const auto& c : cases) {
    // The text is in the file only in compressed form, so finding it means that the stream was
    // inflated. Most of the dictionaries carry no /Length, which leaves the endstream keyword to
    // mark the end of the data.
    const std::string file = "%PDF-1.4\n4 0 obj\n" + c.dictionary + "\nstream\n" + deflated("Zorbec Marline") +
                             "\nendstream\nendobj\n";
    EXPECT_EQ(has_piece_with(raw_pieces(file), "Zorbec Marline"), c.searched) << c.why;
  }
}

// An empty result means that the name needs no second reading. "GSDurand" is cut before the last
// capital of the run, the one a lower case letter follows, giving "GS Durand". "Im12" also mixes
// letters and digits, but yields no word of three letters and so adds nothing.
TEST(NameWords, EscapesDecodedAndWordsSetApart) {
  struct Case {
    std::string name;  // after the solidus
    std::string words;
    const char* why;
  };
  const Case cases[] = {
      {"GSDurand", "GS Durand", "capitals before a word"},
      {"fontDurand", "font Durand", "lower case meeting upper case"},
      {"F1Durand", "F 1 Durand", "digits between letters"},
      {"Du#72and-Signature", "Durand-Signature", "an escape decoded"},
      {"ABCDEF+Durand", "", "a subset prefix: the file already sets the word apart"},
      {"ABCDEF+DurandScript", "ABCDEF+Durand Script", "a subset prefix, then words run together"},
      {"Helvetica", "", "one word as the file shows it: nothing to add"},
      {"Times-Roman", "", "words the file already sets apart"},
      {"F1", "", "no word of three letters"},
      {"Im12", "", "no word of three letters"},
      {"Jean#20Durand", "Jean Durand", "an escape alone is reason enough"},
  };
  for (const Case& c : cases) EXPECT_EQ(name_words(c.name), c.words) << c.why << ": " << c.name;
}

// Once passed over: a name run into a resource's prefix (/GSDurand) or
// written with escapes is no whole word in the file's bytes.
TEST(VisitRawContent, NamesAreReadWithTheirWordsApart) {
  struct Case {
    std::string file;
    const char* why;
  };
  // The same content serves the compressed and the clear case, so those two differ only in whether
  // the stream has to be inflated.
  const std::string content = "q /GSDurand gs BT /F1 12 Tf (rien) Tj ET Q";
  const Case cases[] = {
      {"%PDF-1.4\n1 0 obj\n<< /ExtGState << /GSDurand 2 0 R >> >>\nendobj\n", "between objects"},
      {"%PDF-1.4\n1 0 obj\n<< /BaseFont /Du#72and-Signature >>\nendobj\n", "escaped, between objects"},
      {"%PDF-1.4\n4 0 obj\n<< /Filter /FlateDecode >>\nstream\n" + deflated(content) + "\nendstream\nendobj\n",
       "in a compressed content stream"},
      {"%PDF-1.4\n4 0 obj\n<< >>\nstream\n" + content + "\nendstream\nendobj\n", "in a stream in the clear"},
  };
  for (const Case& c : cases) {
    const auto pieces = raw_pieces(c.file);
    // Neither spelling occurs in the files, which hold "GSDurand" and "Du#72and-Signature", so a
    // match can only come from the names being read with their words apart.
    EXPECT_TRUE(std::ranges::any_of(pieces, [](const std::string& p) {
      return p.find("GS Durand") != std::string::npos || p.find("Durand-Signature") != std::string::npos;
    })) << c.why;
  }
}

// A long reading comes in pieces of bounded size that overlap, cut after a
// line break, so that every line lies whole in a piece; without a line break
// near the cut a value still lies whole in the overlap.
TEST(VisitRawContent, LongReadingsComeInOverlappingPieces) {
  // The running offset makes every line different, and the text is at least three full pieces
  // long. It holds no stream, so every piece comes from the file's own bytes.
  std::string lines;
  while (lines.size() < 3 * kRawPieceBytes) lines += "ligne " + std::to_string(lines.size()) + " Zorbec\n";
  const auto file = bytes_of(lines);
  // Views are kept here, unlike in raw_pieces, because the checks below compare addresses within
  // `file`, which must stay alive and unchanged until the end of the test.
  std::vector<std::string_view> pieces;
  visit_raw_content(file, [&](std::string_view piece) {
    pieces.push_back(piece);  // views into the file itself
  });
  ASSERT_GE(pieces.size(), 3u);
  const char* start = reinterpret_cast<const char*>(file.data());
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    EXPECT_LE(pieces[i].size(), kRawPieceBytes) << i;
    if (i > 0) {
      // Reading the byte before the piece is valid only from the second piece on, as the first
      // starts at the beginning of the file.
      EXPECT_EQ(pieces[i].data()[-1], '\n') << "piece " << i << " starts a line";
      // The start of this piece plus the overlap may not pass the end of the one before, so the
      // two share at least kRawPieceOverlap bytes.
      EXPECT_LE(pieces[i].data() + kRawPieceOverlap, pieces[i - 1].data() + pieces[i - 1].size())
          << "piece " << i << " overlaps the one before";
    }
    if (i + 1 < pieces.size()) {
      EXPECT_EQ(pieces[i].back(), '\n') << "piece " << i << " ends a line";
    }
  }
  EXPECT_EQ(pieces.back().data() + pieces.back().size(), start + file.size()) << "read to the end";

  // One line of 9 MiB with the value across the place of the first cut.
  std::string one_line(kRawPieceBytes - 3, 'x');
  // The blank lands at offset kRawPieceBytes - 3, so a cut at exactly kRawPieceBytes would leave "
  // Ma" on one side and "rline " on the other. Only the overlap can then show the value whole.
  one_line += " Marline ";
  one_line.append(2 * kRawPieceBytes, 'y');
  const std::string stream_file = "1 0 obj\n<< /Filter /FlateDecode >>\nstream\n" + deflated(one_line) + "endstream\n";
  EXPECT_TRUE(has_piece_with(raw_pieces(stream_file), " Marline ")) << "inflated and kept whole in one piece";
}

TEST(Utf16beReader, UnitsSplitAcrossPartsReadAsOne) {
  const std::string text = std::string("\0Z\xD8\x3D\xDE\x00\0r", 8);
  // Cuts at 0 and 8 leave one part empty, odd cuts split a two-byte unit, and the cut at 4 falls
  // between the two surrogates. The reader must carry both a half unit and a waiting high
  // surrogate over to the next call.
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    Utf16beReader reader;
    std::string out;
    reader.read(std::string_view(text).substr(0, cut), out);
    reader.read(std::string_view(text).substr(cut), out);
    reader.finish(out);
    EXPECT_EQ(out, "Z\U0001F600r") << "cut at " << cut;
  }
}

}  // namespace
}  // namespace vq::pdf

namespace vq::pdf {
namespace {

// What StringScanner hands out for some data: each string's first reading,
// after "=" when the data shows it as it is, and "+2" when it is also read
// as UTF-16 both ways.
std::vector<std::string> string_readings(std::string_view data) {
  std::vector<std::string> out;
  StringScanner scanner([&](std::string_view bytes, bool shown_as_is) {
    std::string readings;
    append_string_readings(bytes, readings);
    // Each reading ends with a line break, so the count of breaks is the count of readings. Any
    // count other than one or three becomes "?", which no row expects, and the row fails.
    const std::size_t lines = static_cast<std::size_t>(std::ranges::count(readings, '\n'));
    std::string first = readings.substr(0, readings.find('\n'));
    out.push_back((shown_as_is ? "=" : "") + first + (lines == 3 ? "+2" : lines == 1 ? "" : "?"));
  });
  // In two parts cut in the middle, as inflated chunks come.
  scanner.feed(data.substr(0, data.size() / 2));
  scanner.feed(data.substr(data.size() / 2));
  scanner.finish();
  return out;
}

TEST(StringScanner, Table) {
  struct Case {
    std::string data;
    std::vector<std::string> readings;
    const char* why;
  };
  // Without a byte order mark, "+2" goes with an even count of bytes of which some are not
  // printable ASCII: "Th\xE9o" is four bytes, its UTF-8 spelling five. In the third row the
  // literal is split after \x01 because the hex escape would otherwise take in the "a" and "b".
  const std::vector<Case> cases = {
      {"(Jean) Tj", {"=Jean"}, "printable ASCII alone: the data already shows it"},
      {"(J\\(e\\)an\\\\) Tj", {"J(e)an\\"}, "escaped parentheses and backslash"},
      {"(Th\\351o\\1a\\\nb) Tj", {"Théo\x01" "ab"}, "octal escapes of three and one digits, an escaped line break"},
      {"(a(b)c)", {"=a(b)c"}, "balanced parentheses need no escape"},
      {"(Th\xE9o)", {"Théo+2"}, "a byte that is no UTF-8 reads as PDFDocEncoding"},
      {"(Th\xC3\xA9o)", {"Théo"}, "UTF-8 as it is; an odd count of bytes is no UTF-16"},
      {"(\x95\x9c)", {"Łœ+2"}, "PDFDocEncoding's own letters"},
      {"<FEFF004A00E9> <FFFE4A00E900>", {"Jé", "Jé"}, "byte order marks, either way"},
      {"<4A65 616E>", {"Jean"}, "a hex string, spaces passed over"},
      {"<4A6>", {"J`"}, "an odd last digit reads as followed by 0"},
      {"<004A0065>", {std::string("\0J\0e", 4) + "+2"}, "UTF-16 without a byte order mark"},
      {"<< /A (x) >>", {"=x"}, "a dictionary is no hex string"},
      {"[(Ja) -20 (n\\351)] TJ", {"Jané+2"}, "the strings of an array joined"},
      {"[(Jean)] TJ", {"=Jean"}, "an array of one plain string"},
      {"% (commentaire)\n(x)", {"=x"}, "a comment holds no string"},
      {"<4A zz> (x)", {"=x"}, "not a hex string: dropped"},
  };
  for (const Case& c : cases) EXPECT_EQ(string_readings(c.data), c.readings) << c.why << ": " << c.data;
}

TEST(XmlReferences, Table) {
  struct Case {
    std::string in, out;
  };
  // 233 and E9 are the same letter, and a capital X is accepted too. A reference is left
  // untouched, not dropped, when its name is not one of XML's five, its number is a surrogate, or
  // its digits are missing or malformed.
  const Case cases[] = {
      {"Th&#233;o &#xE9;&#XE9; &amp;&lt;&gt;&quot;&apos;", "Théo éé &<>\"'"},
      {"&nbsp; &#xD800; &#; &#12a; & seul", "&nbsp; &#xD800; &#; &#12a; & seul"},  // left as they are
  };
  for (const Case& c : cases) EXPECT_EQ(xml_references_decoded(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace vq::pdf
