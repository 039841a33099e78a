// .ods workbooks read from their content.xml (OpenDocument 1.2, part 1,
// chapter 9): sheets with the visibility of their table style, cells with
// their value type, texts from their paragraphs. Comments (annotations) and
// drawn frames are no part of a cell's text.
#include <fmt/core.h>

#include <charconv>
#include <cmath>
#include <unordered_map>

#include "package/archive_reading.h"
#include "workbook/cell_typing.h"
#include "vq/text/unicode.h"
#include "workbook/workbook_source.h"
#include "package/xml_reader.h"

namespace vq::office {
namespace {

// The grid of an Excel sheet: cells past it cannot be written.
constexpr std::uint64_t kMaxRows = 1'048'576;
// Indexes count from 0, so the last column that can be kept is 16383.
constexpr std::uint64_t kMaxColumns = 16'384;
// Repeated rows and cells are written out one by one; a few bytes of a
// file can repeat a cell billions of times.
constexpr std::size_t kMaxCells = 5'000'000;

// A view without a copy: the bytes must outlive it and whatever reads from it.
std::string_view as_text(const std::vector<std::byte>& data) {
  return {reinterpret_cast<const char*>(data.data()), data.size()};
}

// Returns the first entry of that exact name, or null. The pointer refers into the caller's
// entries and lasts as long as they do.
const PackageEntry* find_entry(std::span<const PackageEntry> entries, std::string_view name) {
  for (const PackageEntry& entry : entries) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

// How often a row, cell or space stands for itself. A missing, zero, unreadable or overflowing
// count is taken as 1, so the element is still there once.
std::uint64_t repeat_count(const XmlEvent& tag, std::string_view name) {
  const auto value = get_attribute(tag, name);
  if (!value) return 1;
  std::uint64_t count = 0;
  const auto result = std::from_chars(value->data(), value->data() + value->size(), count);
  if (result.ec != std::errc() || count == 0) return 1;
  return count;
}

// Whether the manifest lists content.xml with encryption data.
bool content_encrypted(std::span<const PackageEntry> entries) {
  const PackageEntry* manifest = find_entry(entries, "META-INF/manifest.xml");
  if (manifest == nullptr) return false;
  XmlReader reader(as_text(manifest->data));
  bool in_content = false;
  for (;;) {
    auto event = reader.next();
    // A manifest that ends or cannot be read further without such data counts as not encrypted.
    if (!event || !*event) return false;
    const XmlEvent& e = **event;
    if (e.kind == XmlEventKind::StartTag && e.local_name() == "file-entry") {
      // Only a start tag opens an entry: an empty file-entry has no children, so it cannot hold
      // encryption data.
      in_content = get_attribute(e, "full-path") == "content.xml";
    } else if (e.kind == XmlEventKind::EndTag && e.local_name() == "file-entry") {
      in_content = false;
    } else if (in_content && e.local_name() == "encryption-data") {
      return true;
    }
  }
}

// One sheet while parsing. `style` is kept to settle visibility at the end, and a non-empty
// `error` makes the sheet unreadable without failing the other sheets.
struct ParsedSheet {
  SourceSheet sheet;
  std::string style;
  std::vector<SourceCell> cells;
  std::string error;
};

// Turns the event stream into sheets with one pass and no tree. Cells collect in row_cells_ until
// their row ends, because the row's repeat applies to all of them. A parser serves one document:
// parse() moves its sheets out.
class ContentParser {
 public:
  std::expected<std::vector<ParsedSheet>, std::string> parse(std::string_view content) {
    XmlReader reader(content);
    for (;;) {
      auto event = reader.next();
      if (!event) return std::unexpected(fmt::format("content.xml illisible ({})", event.error()));
      if (!*event) break;
      take(**event);
    }
    // Visibility is settled once everything is read, so it does not matter whether a style stands
    // before or after the sheets using it. A sheet with an unknown style is visible.
    for (ParsedSheet& parsed : sheets_) {
      const auto style = hidden_styles_.find(parsed.style);
      parsed.sheet.hidden = style != hidden_styles_.end() && style->second;
    }
    return std::move(sheets_);
  }

 private:
  void take(const XmlEvent& e) {
    const bool open = e.kind == XmlEventKind::StartTag;
    const bool empty = e.kind == XmlEventKind::EmptyTag;
    const bool close = e.kind == XmlEventKind::EndTag;
    const std::string_view local = (open || empty || close) ? e.local_name() : std::string_view();
    // Inside a skipped element each start tag adds one level and each end tag removes one, so
    // reading resumes exactly after the matching end. Empty tags change nothing.
    if (skip_depth_ > 0) {
      if (open) ++skip_depth_;
      if (close) --skip_depth_;
      return;
    }
    if (open && (local == "annotation" || local == "frame")) {
      skip_depth_ = 1;
      return;
    }
    if (local == "style" && (open || empty)) {
      // Remembers the style being read only if it belongs to tables; the table-properties inside
      // it then know which name to record. An empty style tag has no children, so its name is
      // forgotten at once.
      table_style_ = get_attribute(e, "family") == "table" ? get_attribute(e, "name").value_or("") : "";
      if (empty) table_style_.clear();
    } else if (local == "style" && close) {
      table_style_.clear();
    } else if (local == "table-properties" && !table_style_.empty() && (open || empty)) {
      hidden_styles_[table_style_] = get_attribute(e, "display") == "false";
    }

    if (local == "table") {
      // The depth rises with every opening table, but only the outermost one starts a sheet. An
      // empty table tag has no end tag and so leaves the depth alone.
      if (open && table_depth_++ == 0) start_sheet(e);
      if (empty && table_depth_ == 0) start_sheet(e);
      if (close && table_depth_ > 0) --table_depth_;
      return;
    }
    // A table inside a cell is not the sheet's grid.
    if (table_depth_ != 1) return;

    if (local == "table-row") {
      if (open || empty) {
        row_repeat_ = repeat_count(e, "number-rows-repeated");
        column_ = 0;
        row_cells_.clear();
      }
      // An empty row tag passes through both steps, since no end tag will follow to close it;
      // cells below work the same way.
      if (close || empty) end_row();
    } else if (local == "table-cell" || local == "covered-table-cell") {
      if (open || empty) start_cell(e);
      if (close || empty) end_cell();
    } else if (in_cell_) {
      cell_content(e, open, empty, close, local);
    }
  }

  // Positions and the cell count start again, which makes the cell limit one per sheet.
  void start_sheet(const XmlEvent& e) {
    ParsedSheet parsed;
    parsed.sheet.name = get_attribute(e, "name").value_or("");
    parsed.style = get_attribute(e, "style-name").value_or("");
    sheets_.push_back(std::move(parsed));
    row_ = 0;
    cell_count_ = 0;
  }

  // Everything kept from the previous cell is replaced here, so that a missing attribute cannot
  // leave an old value behind.
  void start_cell(const XmlEvent& e) {
    in_cell_ = true;
    cell_repeat_ = repeat_count(e, "number-columns-repeated");
    value_type_ = get_attribute(e, "office:value-type").value_or(get_attribute(e, "value-type").value_or(""));
    error_cell_ = get_attribute(e, "calcext:value-type") == "error";
    value_ = get_attribute(e, "office:value");
    date_value_ = get_attribute(e, "office:date-value");
    time_value_ = get_attribute(e, "office:time-value");
    boolean_value_ = get_attribute(e, "office:boolean-value");
    string_value_ = get_attribute(e, "office:string-value");
    text_.clear();
    paragraphs_ = 0;
    in_paragraph_ = 0;
  }

  void cell_content(const XmlEvent& e, bool open, bool empty, bool close, std::string_view local) {
    if (local == "p" || local == "h") {
      if (open || empty) {
        // The break goes between paragraphs, not after them: "a" and "b" give "a\nb", and an empty
        // first paragraph still counts as a line.
        if (paragraphs_++ > 0) text_ += '\n';
      }
      if (open) ++in_paragraph_;
      if (close && in_paragraph_ > 0) --in_paragraph_;
      return;
    }
    // Text between the paragraphs, such as the indentation of the XML, is not cell text.
    if (in_paragraph_ == 0) return;
    if (e.kind == XmlEventKind::Text) {
      text_ += unescape_text(e);
    } else if (e.kind == XmlEventKind::CData) {
      text_ += text::lossy_utf8(e.content());
    } else if (local == "s" && (open || empty)) {
      // One tag can claim any number of spaces, hence the cap at 1024. A count of 3 gives three
      // blanks, and no count gives one.
      text_.append(std::min<std::uint64_t>(repeat_count(e, "c"), 1024), ' ');
    } else if (local == "tab" && (open || empty)) {
      text_ += '\t';
    } else if (local == "line-break" && (open || empty)) {
      text_ += '\n';
    }
  }

  // Chooses the value by its declared type. When the typed attribute is missing or a number cannot
  // be read, the shown text is used, so the content is kept as text; with no text either, the cell
  // has no value and is not written.
  std::optional<SourceValue> cell_value() const {
    SourceValue value;
    const auto text_value = [&]() -> std::optional<SourceValue> {
      SourceValue shown;
      // The paragraphs win over the string-value attribute, which serves only when they are empty.
      shown.text = !text_.empty() ? text_ : string_value_.value_or("");
      if (shown.text.empty()) return std::nullopt;
      return shown;
    };
    if (error_cell_) {
      auto shown = text_value();
      if (shown) shown->kind = SourceValue::Kind::Error;
      return shown;
    }
    if (value_type_ == "float" || value_type_ == "percentage" || value_type_ == "currency") {
      if (value_) {
        const char* end = value_->data() + value_->size();
        const auto result = std::from_chars(value_->data(), end, value.number);
        // The whole attribute must be a number: "12.5" is one, while "12,5" stops at the comma and
        // falls back to the text.
        if (result.ec == std::errc() && result.ptr == end) {
          value.kind = SourceValue::Kind::Float;
          return value;
        }
      }
      return text_value();
    }
    if (value_type_ == "date" && date_value_) {
      // A date with no serial form keeps its original ISO text under its own kind.
      if (const auto serial = iso_date_serial(*date_value_)) {
        value.kind = SourceValue::Kind::DateTime;
        value.number = *serial;
      } else {
        value.kind = SourceValue::Kind::IsoDate;
        value.text = *date_value_;
      }
      return value;
    }
    if (value_type_ == "time" && time_value_) {
      value.kind = SourceValue::Kind::IsoDuration;
      value.text = *time_value_;
      return value;
    }
    if (value_type_ == "boolean" && boolean_value_) {
      value.kind = SourceValue::Kind::Boolean;
      value.boolean = *boolean_value_ == "true" || *boolean_value_ == "1";
      return value;
    }
    return text_value();
  }

  // Adds one copy per repeated column. The row number stays 0 until end_row, which knows where the
  // row and its repeats land.
  void end_cell() {
    in_cell_ = false;
    if (const auto value = cell_value()) {
      for (std::uint64_t k = 0; k < cell_repeat_ && column_ + k < kMaxColumns; ++k) {
        if (!count_cell()) break;
        row_cells_.push_back({0, static_cast<std::uint32_t>(column_ + k), *value});
      }
    }
    // Advances by the full repeat even for empty or cut-off cells, so later cells keep their
    // columns: after an empty cell repeated 3 times from column 1, the next is in column 4.
    column_ += cell_repeat_;
  }

  void end_row() {
    ParsedSheet& sheet = sheets_.back();
    // Empty rows cost nothing, however often they repeat; only the row position moves on.
    if (!row_cells_.empty()) {
      for (std::uint64_t k = 0; k < row_repeat_ && row_ + k < kMaxRows; ++k) {
        // The first copy was already counted cell by cell in end_cell. A row of 4 cells repeated 3
        // times counts 4 there and 4 twice here, 12 in all.
        if (k > 0 && !count_cells(row_cells_.size())) break;
        for (const SourceCell& cell : row_cells_) {
          sheet.cells.push_back({static_cast<std::uint32_t>(row_ + k), cell.column, cell.value});
        }
      }
    }
    row_ += row_repeat_;
    row_cells_.clear();
  }

  // Returns false when the cells must not be added. Once the limit is passed the error stays set
  // and each later call fails at once, so a sheet with huge repeats stops growing.
  bool count_cells(std::size_t count) {
    ParsedSheet& sheet = sheets_.back();
    if (!sheet.error.empty()) return false;
    cell_count_ += count;
    if (cell_count_ <= kMaxCells) return true;
    sheet.error = "plus de 5 000 000 cellules";
    return false;
  }
  bool count_cell() { return count_cells(1); }

  std::vector<ParsedSheet> sheets_;
  std::unordered_map<std::string, bool> hidden_styles_;
  std::string table_style_;
  std::uint32_t skip_depth_ = 0;
  std::uint32_t table_depth_ = 0;
  std::uint64_t row_ = 0;
  std::uint64_t row_repeat_ = 1;
  std::uint64_t column_ = 0;
  std::uint64_t cell_repeat_ = 1;
  std::size_t cell_count_ = 0;
  std::vector<SourceCell> row_cells_;
  bool in_cell_ = false;
  bool error_cell_ = false;
  std::string value_type_;
  std::optional<std::string> value_, date_value_, time_value_, boolean_value_, string_value_;
  std::string text_;
  std::size_t paragraphs_ = 0;
  std::uint32_t in_paragraph_ = 0;
};

class OdsSource final : public WorkbookSource {
 public:
  // The sheet descriptions are copied in parse order, so an index into sheets() is also the one
  // cells() expects.
  explicit OdsSource(std::vector<ParsedSheet> parsed) : parsed_(std::move(parsed)) {
    for (const ParsedSheet& one : parsed_) sheets_.push_back(one.sheet);
  }

  [[nodiscard]] std::span<const SourceSheet> sheets() const override { return sheets_; }

  // Moves the cells out to avoid copying millions of them, so each sheet can be read only once; a
  // second call finds no cells. Requires index < sheets().size().
  [[nodiscard]] std::expected<std::vector<SourceCell>, std::string> cells(std::size_t index) override {
    ParsedSheet& parsed = parsed_[index];
    if (!parsed.error.empty()) return std::unexpected(parsed.error);
    return std::move(parsed.cells);
  }

 private:
  std::vector<ParsedSheet> parsed_;
  std::vector<SourceSheet> sheets_;
};

}  // namespace

SourceResult open_ods_source(std::span<const std::byte> bytes) {
  auto entries = read_archive(bytes);
  if (!entries) {
    // A failure tied to one entry passes on its own detail; other archive failures share a general
    // message.
    if (entries.error().reason == ArchiveFailure::Reason::Entry) return std::unexpected(entries.error().detail);
    return std::unexpected(std::string("archive illisible"));
  }
  // Checked before content.xml is parsed, because encrypted bytes would otherwise be reported as
  // unreadable XML instead of a protected workbook.
  if (content_encrypted(*entries)) return std::unexpected(std::string(kProtectedWorkbook));
  const PackageEntry* content = find_entry(*entries, "content.xml");
  if (content == nullptr) return std::unexpected(std::string("content.xml absent"));
  ContentParser parser;
  // The parser reads straight from the entry's bytes, which `entries` keeps alive until the
  // function returns; the sheets are moved into the source.
  auto sheets = parser.parse(as_text(content->data));
  if (!sheets) return std::unexpected(sheets.error());
  return std::make_unique<OdsSource>(std::move(*sheets));
}

}  // namespace vq::office
