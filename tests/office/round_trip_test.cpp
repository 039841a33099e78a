// Packages made by other programs, read and written back event by event:
// every text part must come back as its own bytes, apart from a leading
// byte-order mark and blanks before '>' in end tags, which the events do
// not keep.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "vq/office/office_document.h"
#include "package/package_parts.h"
#include "vq/test/files.h"
#include "vq/test/temporary_folder.h"

namespace vq::office {
namespace {

namespace fs = std::filesystem;

using vq::test::TemporaryFolder;
using vq::test::write_file;

// The part as the events keep it: no byte-order mark, "</a >" as "</a>".
std::string as_kept(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::size_t open = bytes.find("</", i);
    // Without a further end tag, or with one that is not closed, the rest goes out untouched after
    // the loop; a part may end in the middle of a paragraph.
    if (open == std::string_view::npos) break;
    const std::size_t close = bytes.find('>', open);
    if (close == std::string_view::npos) break;
    std::size_t name_end = close;
    // Steps back from '>' over the blanks. The bound keeps "</" itself whole. For "</a >" open is
    // 0 and close is 4, so name_end moves from 4 to 3 and "</a" is copied before the '>' is added.
    while (name_end > open + 2 && std::string_view(" \t\r\n").find(bytes[name_end - 1]) != std::string_view::npos) {
      --name_end;
    }
    out.append(bytes.substr(i, name_end - i));
    out += '>';
    i = close + 1;
  }
  out.append(bytes.substr(i));
  return out;
}

// Checks every text part of the package and returns its blocks' texts with
// their labels, "label|text".
std::vector<std::string> check_round_trip(const std::vector<std::byte>& bytes, std::uint8_t kind) {
  auto document = open_office_document(bytes, kind);
  // EXPECT and an explicit return, because ASSERT needs a function that returns void. The streamed
  // error() is evaluated only when the check fails, that is when there is an error to read.
  EXPECT_TRUE(document.has_value()) << document.error();
  if (!document) return {};
  const Package& package = *document->package();
  // Without this check a package read as having no parts would pass, since the loop below would
  // compare nothing.
  EXPECT_FALSE(package.parts.empty());
  for (const XmlPart& part : package.parts) {
    const auto entry = find_entry(package.entries, part.name);
    EXPECT_TRUE(entry.has_value()) << part.name;
    // The missing entry is already reported; skipping it lets the other parts still be compared.
    if (!entry) continue;
    const auto& data = package.entries[*entry].data;
    std::string written;
    // The events are written in reading order into one string, so a lost, added or reordered event
    // shows as a difference from the entry's bytes.
    for (const XmlEvent& event : part.events) append_event(written, event);
    EXPECT_EQ(written, as_kept({reinterpret_cast<const char*>(data.data()), data.size()})) << part.name;
  }
  std::vector<std::string> blocks;
  for (const records::Block& block : document_blocks(*document)) blocks.push_back(block.label + "|" + block.text);
  return blocks;
}

// True if a block has exactly this label and contains the text, so that a case need not spell out
// the whole block.
bool has_block(const std::vector<std::string>& blocks, std::string_view label, std::string_view text) {
  // The '|' closes the label: "Feuille 1|" does not match a block that starts with "Feuille 10|".
  const std::string wanted = std::string(label) + "|";
  for (const std::string& block : blocks) {
    if (block.starts_with(wanted) && block.find(text) != std::string::npos) return true;
  }
  return false;
}

// One block per line, for the failure message: it shows what was read when an expected text is not
// found.
std::string blocks_listing(const std::vector<std::string>& blocks) {
  std::string out;
  for (const std::string& block : blocks) out += "\n  " + block;
  return out;
}

// The first of the usual install paths that exists, or an empty string, on which the caller skips
// its test.
std::string soffice_program() {
  for (const char* candidate : {"/usr/bin/soffice", "/usr/local/bin/soffice", "/usr/lib/libreoffice/program/soffice"}) {
    if (fs::exists(candidate)) return candidate;
  }
  return {};
}

TEST(RoundTrip, PackagesMadeByLibreOffice) {
  const std::string soffice = soffice_program();
  // Skipping leaves the test at once, so a machine without the program reports it as skipped and
  // not as failed.
  if (soffice.empty()) GTEST_SKIP() << "LibreOffice (soffice) est absent : paquets de LibreOffice non vérifiés";
  TemporaryFolder folder;
  // One conversion: a source among the fixtures, the target format, the kind number given to
  // open_office_document (0 for docx, 1 for xlsx, 2 for pptx) and the texts to find. The target
  // also names the output folder and the extension of the file made.
  struct Case {
    const char* source;
    const char* target;
    std::uint8_t kind;
    std::vector<std::pair<const char*, const char*>> blocks;  // label, text found in one block
  };
  const Case cases[] = {
      {"letter.fodt", "docx", 0,
       {{"Document", "Dossier de Jean Dupont"},
        {"Document", "06 12 34 56 78 & ailleurs.\tFin\nSuite"},
        {"En-t\u00eate", "dossier de Jean Dupont"},
        {"Pied de page", "confidentiel"},
        {"Notes de bas de page", "Note de bas de page sur \u00c9lodie."},
        {"Commentaires", "V\u00e9rifier l\u2019adresse"}}},
      {"clients.fods", "xlsx", 1,
       {{"Cellules", "Jean Dupont"}, {"Cellules", "\u00c9lodie <Martin> & fils"}, {"Commentaires", "Client depuis 2019"},
        // The sheets found through LibreOffice's relationships, and the
        // number under the "Téléphone" header read as text.
        {"Feuille 1", "42"}, {"Noms des onglets", "Clients"}, {"Noms des onglets", "Notes"}}},
      {"slides.fodp", "pptx", 2,
       {{"Diapositive 1", "Pr\u00e9sentation de Jean Dupont"},
        {"Diapositive 2", "Deuxi\u00e8me diapositive & fin"},
        {"Notes de la diapositive 1", "Appeler \u00c9lodie Martin"}}},
  };
  // A profile of its own keeps the conversions apart from a LibreOffice that the user may have
  // open, and from that user's settings. The three conversions share it.
  const fs::path profile = folder.path() / "profil";
  for (const Case& c : cases) {
    const fs::path out = folder.path() / c.target;
    // A conversion that hangs is stopped after 180 seconds; timeout then returns a non-zero
    // status, which the assertion below reports with the command.
    const std::string command = "timeout 180 '" + soffice + "' --headless --norestore -env:UserInstallation=file://" +
                                profile.string() + " --convert-to " + c.target + " --outdir '" + out.string() + "' '" +
                                (fs::path(VQ_OFFICE_FIXTURES) / c.source).string() + "' >/dev/null 2>&1";
    // ASSERT, as the steps that follow read the file this command makes. A failure ends the test,
    // so the formats after it are not tried.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // LibreOffice keeps the source's stem and changes the extension: letter.fodt becomes
    // docx/letter.docx in the temporary folder.
    const fs::path made = out / (fs::path(c.source).stem().string() + "." + c.target);
    ASSERT_TRUE(fs::exists(made)) << made;
    const auto blocks = check_round_trip(vq::test::read_file_bytes(made), c.kind);
    for (const auto& [label, text] : c.blocks) {
      EXPECT_TRUE(has_block(blocks, label, text)) << c.source << ": " << label << " / " << text << blocks_listing(blocks);
    }
  }
}

TEST(RoundTrip, PackagesMadeByPython) {
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "python3 est absent : paquets faits main non v\u00e9rifi\u00e9s";
  TemporaryFolder folder;
  // XML that a reader might tidy up: a byte-order mark, CRLF line ends, both quote styles, '>'
  // inside an attribute, blanks around '=', a lone \xE9 byte that is not UTF-8, CDATA, and a last
  // paragraph left open. Of these bytes, as_kept changes just the mark and the blanks in "</w:t >"
  // and "</w:p\t>".
  const std::string document =
      "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      "<!-- fait main --><?mso-application progid=\"Word.Document\"?>\r\n"
      "<w:document xmlns:w='urn:w' w:a=\"a>b\" w:b = 'c\"d' >\r\n"
      " <w:body>\r\n"
      "  <w:p><w:r><w:t xml:space=\"preserve\">Jean&nbsp;Dupont &amp; \xE9lodie </w:t ></w:r>\r\n"
      "   <w:r><w:t><![CDATA[<Martin>]]></w:t></w:r><w:r><w:tab/><w:t>&#233;&#x20AC;</w:t></w:r></w:p\t>\r\n"
      "  <w:p><w:r><w:t>fin sans fermeture";
  const std::string header = "<w:hdr><w:p><w:r><w:t>En-t\u00eate</w:t></w:r></w:p></w:hdr>\n";
  // Three items: one with a phonetic text inside, one empty, one in two runs. The blocks expected
  // below are "ph", then "x", then the joined "AB"; the empty item gives none.
  const std::string shared =
      "<sst count=\"3\"><si><t>x</t><rPh><t>ph</t></rPh></si><si/><si><r><t>A</t></r><r><t>B</t></r></si></sst>";
  const std::string sheet =
      "<worksheet><sheetData><row r=\"7\"><c r=\"B7\" t=\"inlineStr\"><is><t>Jean</t></is></c></row></sheetData>"
      "<headerFooter><oddHeader>&amp;LDossier &amp;P</oddHeader></headerFooter></worksheet>";
  write_file(folder.path() / "document.xml", document);
  write_file(folder.path() / "header.xml", header);
  write_file(folder.path() / "shared.xml", shared);
  write_file(folder.path() / "sheet.xml", sheet);
  write_file(folder.path() / "empty.xml", "<workbook/>");
  const fs::path script = fs::path(VQ_OFFICE_FIXTURES) / "make_package.py";
  const auto run = [&](const std::string& name, const std::string& parts) {
    const fs::path out = folder.path() / name;
    const std::string command = "/usr/bin/python3 '" + script.string() + "' '" + out.string() + "' " + parts;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return vq::test::read_file_bytes(out);
  };
  // A blank between the script's arguments, which have the form "part name=file holding its
  // bytes".
  const std::string at = " ";
  // The header's extension is in capitals, and its block is still expected below: the part must be
  // recognised as XML whatever the case of its name.
  const auto docx = run("a.docx", "word/document.xml=" + (folder.path() / "document.xml").string() + at +
                                      "word/header1.XML:stored=" + (folder.path() / "header.xml").string());
  const auto word_blocks = check_round_trip(docx, 0);
  // The text with &nbsp;, which XML does not define, is expected with its &amp; as written too,
  // while &#233;&#x20AC; in another run is decoded. The lone \xE9 byte shows as U+FFFD in the
  // block, though check_round_trip has just required the byte itself in the written part.
  EXPECT_EQ(word_blocks, (std::vector<std::string>{"Document|Jean&nbsp;Dupont &amp; \uFFFDlodie <Martin>\t\u00e9\u20ac",
                                                   "Document|fin sans fermeture", "En-t\u00eate|En-t\u00eate"}));

  const auto xlsx = run("a.xlsx", "xl/workbook.xml=" + (folder.path() / "empty.xml").string() + at +
                                      "xl/sharedStrings.xml=" + (folder.path() / "shared.xml").string() + at +
                                      "xl/worksheets/sheet1.xml=" + (folder.path() / "sheet.xml").string());
  // The workbook part names no sheet, yet the sheet is labelled "Feuille 1". In the page header
  // the layout codes &L and &P stand on lines of their own, apart from the text between them.
  EXPECT_EQ(check_round_trip(xlsx, 1),
            (std::vector<std::string>{"Cellules|ph", "Cellules|x", "Cellules|AB", "Feuille 1|Jean",
                                      "En-t\u00eates et pieds de page d'impression|&L\nDossier \n&P"}));
}

}  // namespace
}  // namespace vq::office
