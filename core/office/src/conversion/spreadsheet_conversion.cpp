// The Excel package written from an .xls or .ods workbook: five fixed
// entries, then one worksheet part per sheet in workbook order.
#include "vq/office/spreadsheet_conversion.h"

#include <fmt/core.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "package/byte_copies.h"
#include "package/archive_reading.h"
#include "workbook/cell_typing.h"
#include "package/package_writing.h"
#include "export/terms_pattern.h"
#include "vq/text/errors.h"
#include "vq/text/regex.h"
#include "vq/text/unicode.h"
#include "workbook/workbook_source.h"
#include "conversion/xls_answer.h"

namespace vq::office {
namespace {

// Filled through fmt::runtime, so a placeholder too many fails when the message is built, not when
// the code is compiled. The detail lands inside the parentheses and should read as a short
// fragment without a full stop.
constexpr std::string_view kUnreadable =
    "Ce classeur ne peut pas être lu ({}). S'il est protégé par un mot de passe, retirez la protection puis "
    "réessayez.";
constexpr std::string_view kNoSheet = "Ce classeur ne contient aucun onglet.";
// Takes the sheet's name first, then the error from reading its cells.
constexpr std::string_view kSheetUnreadable = "Onglet « {} » illisible : {}";
constexpr std::string_view kUnknownFormat =
    "ni un classeur Excel 97-2003 (.xls) ni un classeur OpenDocument (.ods)";

constexpr std::string_view kOdsMimetype = "application/vnd.oasis.opendocument.spreadsheet";
// The first eight bytes of an OLE compound file, the container that Excel 97-2003 workbooks are
// stored in.
constexpr std::array<unsigned char, 8> kCompoundFileSignature = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

constexpr std::string_view kDeclaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
constexpr std::string_view kNamespaces =
    R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";
// Left open on purpose: xlsx_from_source appends one Override per worksheet and then closes the
// Types element. The two Defaults cover the relationship parts and plain XML; the workbook, the
// styles and the worksheets need an Override because their types are more specific than
// application/xml.
constexpr std::string_view kContentTypesStart =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/xl/workbook.xml" )"
    R"(ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
    R"(<Override PartName="/xl/styles.xml" )"
    R"(ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)";
constexpr std::string_view kPackageRelationships =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" )"
    R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" )"
    R"(Target="xl/workbook.xml"/></Relationships>)";
// Also left open, for one relationship per worksheet, then kStylesRelationship and the closing
// tag.
constexpr std::string_view kWorkbookRelationshipsStart =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
// The letter in "rIdS" keeps this identifier apart from the numbered rId1, rId2 and so on given to
// the worksheets.
constexpr std::string_view kStylesRelationship =
    R"(<Relationship Id="rIdS" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" )"
    R"(Target="styles.xml"/>)";
// Cells point into cellXfs by position: entry 0 is the default format, entry 1 uses number format
// 14, the built-in short date. The s="1" written by append_float and append_cell means that second
// entry, so inserting or reordering entries changes how dates are shown.
constexpr std::string_view kStyles =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>)"
    R"(<fills count="2"><fill><patternFill patternType="none"/></fill>)"
    R"(<fill><patternFill patternType="gray125"/></fill></fills>)"
    R"(<borders count="1"><border/></borders>)"
    R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
    R"(<cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>)"
    R"(<xf numFmtId="14" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/></cellXfs>)"
    R"(</styleSheet>)";
constexpr std::string_view kWorksheetType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
constexpr std::string_view kWorksheetRelationship =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";

// A view of the same bytes, not a copy; it is valid only as long as they are.
std::string_view as_text(std::span<const std::byte> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The ISO date at the start of a text (time part ignored).
const text::Regex& iso_date_pattern() {
  // Compiled once, on the first call, then shared by later calls; initialization of a local static
  // is thread-safe. A pattern that does not compile is a programming error, hence the fatal stop.
  static const text::Regex pattern = [] {
    auto compiled = text::Regex::compile(R"(^(\d{4})-(\d{2})-(\d{2}))");
    if (!compiled) text::fatal_error("motif de date ISO : " + compiled.error());
    return std::move(*compiled);
  }();
  return pattern;
}

// Surrogates need no test here as long as the text is valid UTF-8, which cannot encode them;
// xml_text sees to that before decoding.
bool is_xml_character(char32_t c) {
  if (c < 0x20) return c == U'\t' || c == U'\n' || c == U'\r';
  return c != 0xFFFE && c != 0xFFFF;
}

// The text as XML character data. Characters XML forbids (control
// characters but tab and line ends) would make the package unreadable for
// Excel and LibreOffice; each becomes a blank.
std::string xml_text(std::string_view text) {
  const std::string valid = text::is_valid_utf8(text) ? std::string(text) : text::lossy_utf8(text);
  std::string clean;
  clean.reserve(valid.size());
  for (std::size_t pos = 0; pos < valid.size();) {
    // Moves pos past the character it decodes, which is why the loop header has no increment.
    const char32_t c = text::next_code_point(valid, pos);
    text::append_utf8(clean, is_xml_character(c) ? c : U' ');
  }
  return xml_escape(clean);
}

// Appends a reference such as "AB7"; column and row count from 1. Letters have no zero digit,
// hence the c - 1 at each step. Column 28 gives 27 % 26 = 1, 'B', then c = 27 / 26 = 1 gives 'A',
// and c becomes 0. The letters come out last one first and are pushed in reverse: "AB". Likewise
// 26 is "Z" and 27 is "AA".
void append_reference(std::string& out, std::uint64_t column, std::uint64_t row) {
  // Enough for any 64-bit column, which takes at most 14 letters.
  char letters[16];
  std::size_t count = 0;
  for (std::uint64_t c = column; c > 0; c = (c - 1) / 26) letters[count++] = static_cast<char>('A' + (c - 1) % 26);
  while (count > 0) out.push_back(letters[--count]);
  out += std::to_string(row);
}

// Keeps the text in the cell itself, so the package needs no shared string table. Without
// xml:space="preserve", leading and trailing blanks could be lost when the file is read.
void append_inline(std::string& out, std::string_view reference, std::string_view text) {
  out += "<c r=\"";
  out += reference;
  out += "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">";
  out += xml_text(text);
  out += "</t></is></c>";
}

// Both attributes and value go in unescaped. The attributes must be empty or begin with a space,
// since they directly follow the closing quote of the reference; the value must be text with no
// XML markup, such as a number.
void append_value(std::string& out, std::string_view reference, std::string_view attributes, std::string_view value) {
  out += "<c r=\"";
  out += reference;
  out += '"';
  out += attributes;
  out += "><v>";
  out += value;
  out += "</v></c>";
}

// A number or day number; a NaN or an infinity has no number text, and is
// written as text.
void append_float(std::string& out, std::string_view reference, double value, bool date) {
  if (!std::isfinite(value)) {
    append_inline(out, reference, std::isnan(value) ? "NaN" : value > 0 ? "INF" : "-INF");
    return;
  }
  // The style is all that separates a date from a number: 45366 with s="1" is shown as 15 March
  // 2024, and without it as 45366.
  append_value(out, reference, date ? " s=\"1\"" : "", shortest_number_text(value));
}

void append_cell(std::string& out, const SourceCell& cell) {
  std::string reference;
  // Sources count rows and columns from 0, references from 1, so row 0 and column 0 become "A1".
  // Widening before the addition keeps the largest 32-bit index from wrapping to 0.
  append_reference(reference, std::uint64_t{cell.column} + 1, std::uint64_t{cell.row} + 1);
  const SourceValue& value = cell.value;
  switch (value.kind) {
    case SourceValue::Kind::Integer:
      append_value(out, reference, "", std::to_string(value.integer));
      break;
    case SourceValue::Kind::Float:
      append_float(out, reference, value.number, false);
      break;
    case SourceValue::Kind::DateTime:
      append_float(out, reference, value.number, true);
      break;
    case SourceValue::Kind::Boolean:
      append_value(out, reference, " t=\"b\"", value.boolean ? "1" : "0");
      break;
    // A date the source left as text. "2024-03-15" is rearranged to "15/03/2024" for
    // typed_cell_value; if that yields a day number, the cell becomes a real date. Otherwise, or
    // when the text does not start with an ISO date, the text is written unchanged.
    case SourceValue::Kind::IsoDate: {
      if (const auto match = iso_date_pattern().find(value.text)) {
        const std::string date = fmt::format("{}/{}/{}", match->group(3)->in(value.text),
                                             match->group(2)->in(value.text), match->group(1)->in(value.text));
        if (const auto serial = typed_cell_value(date, true)) {
          append_value(out, reference, " s=\"1\"", *serial);
          break;
        }
      }
      append_inline(out, reference, value.text);
      break;
    }
    case SourceValue::Kind::Text:
    case SourceValue::Kind::IsoDuration:
    case SourceValue::Kind::Error:
      append_inline(out, reference, value.text);
      break;
  }
}

// One row element is opened per run of cells with the same row, so the cells must come sorted by
// row; a row coming back later would be opened twice. Cells in rows 0, 0 and 2 give row 1 with two
// cells and row 3 with one; empty rows are left out. No cells at all gives an empty sheetData.
std::string sheet_part(std::span<const SourceCell> cells) {
  std::string out;
  out += kDeclaration;
  out += "<worksheet ";
  out += kNamespaces;
  out += "><sheetData>";
  for (std::size_t i = 0; i < cells.size();) {
    const std::uint32_t row = cells[i].row;
    out += "<row r=\"" + std::to_string(std::uint64_t{row} + 1) + "\">";
    for (; i < cells.size() && cells[i].row == row; ++i) append_cell(out, cells[i]);
    out += "</row>";
  }
  out += "</sheetData></worksheet>";
  return out;
}

bool is_compound_file(std::string_view text) {
  return text.size() >= kCompoundFileSignature.size() &&
         std::memcmp(text.data(), kCompoundFileSignature.data(), kCompoundFileSignature.size()) == 0;
}

// The .ods workbook the bytes hold.
SourceResult open_ods(std::span<const std::byte> bytes) {
  const std::string_view text = as_text(bytes);
  // The signature of a ZIP local file header. It only shows that this is an archive; the mimetype
  // entry then decides whether it is a spreadsheet.
  if (text.starts_with("PK\x03\x04")) {
    auto entries = read_archive(bytes);
    if (!entries) {
      // A failure tied to one entry keeps its own detail; other archive failures share one general
      // message.
      if (entries.error().reason == ArchiveFailure::Reason::Entry) return std::unexpected(entries.error().detail);
      return std::unexpected(std::string("archive illisible"));
    }
    for (const PackageEntry& entry : *entries) {
      if (entry.name != "mimetype") continue;
      // Trimmed so that blanks or a line end around the type do not matter. The first entry named
      // mimetype settles it: with another type, or with no such entry as in an .xlsx package, the
      // format is reported as unknown.
      if (text::trim(as_text(entry.data)) == kOdsMimetype) return open_ods_source(bytes);
      break;
    }
  }
  return std::unexpected(std::string(kUnknownFormat));
}

}  // namespace

// Reads .xls files within this process by collecting the pieces of the answer into one string,
// then goes on through the other overload. A workbook that cannot be opened does not show up as
// false here: its description travels inside the answer and comes back as an error from
// open_answer_source.
std::expected<std::vector<std::byte>, std::string> convert_to_xlsx(std::span<const std::byte> bytes) {
  return convert_to_xlsx(bytes, [](std::span<const std::byte> xls) -> std::expected<std::string, std::string> {
    std::string answer;
    const bool written = write_xls_answer(xls, [&answer](std::string_view piece) {
      answer += piece;
      return true;
    });
    if (!written) return std::unexpected(std::string("réponse du lecteur .xls incomplète"));
    return answer;
  });
}

// The leading bytes choose the reader: a compound file goes to read_xls, anything else is tried as
// .ods. Failures to open are wrapped in kUnreadable, while errors from xlsx_from_source are
// returned as they are.
std::expected<std::vector<std::byte>, std::string> convert_to_xlsx(std::span<const std::byte> bytes,
                                                                 const XlsReader& read_xls) {
  const auto unreadable = [](const std::string& detail) {
    return std::unexpected(fmt::format(fmt::runtime(kUnreadable), detail));
  };
  if (is_compound_file(as_text(bytes))) {
    const auto answer = read_xls(bytes);
    if (!answer) return unreadable(answer.error());
    // The source reads the answer in place: it lives to the end of this call.
    auto source = open_answer_source(*answer);
    if (!source) return unreadable(source.error());
    return xlsx_from_source(**source);
  }
  auto source = open_ods(bytes);
  if (!source) return unreadable(source.error());
  return xlsx_from_source(**source);
}

// Builds the worksheet parts and the three lists that name them in a single pass. The first sheet
// that cannot be read ends the conversion, so no partial package is returned.
std::expected<std::vector<std::byte>, std::string> xlsx_from_source(WorkbookSource& source) {
  const std::span<const SourceSheet> sheets = source.sheets();
  if (sheets.empty()) return std::unexpected(std::string(kNoSheet));

  std::string content_types(kContentTypesStart);
  std::string workbook = std::string(kDeclaration) + "<workbook " + std::string(kNamespaces) + "><sheets>";
  std::string relationships(kWorkbookRelationshipsStart);
  // Five empty places hold the fixed entries at the front; they can only be filled after the loop,
  // once the lists are complete.
  std::vector<PackageEntry> entries(5);
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    // This number ties the texts together: sheet 0 becomes xl/worksheets/sheet1.xml, sheetId 1 and
    // rId1. The r:id in the workbook must match the relationship's Id, or the sheet's part cannot
    // be found.
    const std::size_t n = i + 1;
    auto cells = source.cells(i);
    if (!cells) return std::unexpected(fmt::format(fmt::runtime(kSheetUnreadable), sheets[i].name, cells.error()));
    const std::string name = fmt::format("xl/worksheets/sheet{}.xml", n);
    entries.push_back({name, bytes_of(sheet_part(*cells))});
    content_types += fmt::format(R"(<Override PartName="/{}" ContentType="{}"/>)", name, kWorksheetType);
    workbook += fmt::format(R"(<sheet name="{}" sheetId="{}"{} r:id="rId{}"/>)", xml_text(sheets[i].name), n,
                            sheets[i].hidden ? " state=\"hidden\"" : "", n);
    // The target is relative to the xl folder, whereas the Override's part name starts from the
    // package root with a slash.
    relationships += fmt::format(R"(<Relationship Id="rId{}" Type="{}" Target="worksheets/sheet{}.xml"/>)", n,
                                 kWorksheetRelationship, n);
  }
  content_types += "</Types>";
  workbook += "</sheets></workbook>";
  relationships += kStylesRelationship;
  relationships += "</Relationships>";
  entries[0] = {"[Content_Types].xml", bytes_of(content_types)};
  entries[1] = {"_rels/.rels", bytes_of(kPackageRelationships)};
  entries[2] = {"xl/workbook.xml", bytes_of(workbook)};
  entries[3] = {"xl/_rels/workbook.xml.rels", bytes_of(relationships)};
  entries[4] = {"xl/styles.xml", bytes_of(kStyles)};
  return write_package(entries, {});
}

}  // namespace vq::office
