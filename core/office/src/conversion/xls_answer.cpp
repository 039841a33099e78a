/*
 * Turns a workbook's sheets and cells into one stream of bytes and turns such a stream back into a
 * workbook source. On the writing side, cells pass from a WorkbookSource through Writer to the
 * caller's callback in pieces; on the reading side, open_answer_source walks the stream once with
 * Reader, checks it and notes where each sheet's cells begin. AnswerSource later decodes a sheet
 * from its noted position, so it needs the answer's bytes to stay alive. Writer and Reader must
 * mirror each other field by field, since the fields carry no names or types.
 */
#include "conversion/xls_answer.h"

#include "vq/office/spreadsheet_conversion.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace vq::office {
namespace {

constexpr std::string_view kMagic("VQXLS\x01", 6);
constexpr std::string_view kMalformed = "réponse du lecteur .xls illisible";

// After the magic comes either kUnreadable with a description and nothing more, or kSheets with
// the list of sheets. That list is followed by one kCells block per readable sheet, and the answer
// closes with kEnd, or with kSheetError at the first sheet that failed.
enum Tag : char {
  kUnreadable = 'U',
  kSheets = 'S',
  kCells = 'C',
  kSheetError = 'E',
  kEnd = 'Z',
};

// Written pieces are gathered up to this size before they are handed on.
constexpr std::size_t kPieceBytes = 64 * 1024;
// Row, column and kind: the least a cell takes.
constexpr std::size_t kMinCellBytes = 9;

// The enum's numeric value is what gets written, so the order of SourceValue::Kind is part of the
// format. read_cell also relies on Error being the highest value.
std::uint8_t kind_code(SourceValue::Kind kind) { return static_cast<std::uint8_t>(kind); }

// Gathers bytes until flush hands them on. The destructor delivers nothing, so every answer must
// finish with flush(true).
class Writer {
 public:
  explicit Writer(const std::function<bool(std::string_view)>& write) : write_(write) {}

  void byte(std::uint8_t b) { out_.push_back(static_cast<char>(b)); }
  void u32(std::uint32_t v) {
    // Least significant byte first, whatever the machine's own order: 0x01020304 is written as 04
    // 03 02 01.
    for (int i = 0; i < 4; ++i) byte(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void u64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) byte(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  // The length counts bytes, not characters, and no terminator follows: "Été" in UTF-8 is written
  // as 5, then its five bytes.
  void text(std::string_view t) {
    u32(static_cast<std::uint32_t>(t.size()));
    out_ += t;
  }
  void raw(std::string_view t) { out_ += t; }

  // Hands on what is gathered once it is large enough, or at the end.
  [[nodiscard]] bool flush(bool at_end = false) {
    // A refusal by the callback is final: later calls return false without calling it again.
    if (failed_) return false;
    // True here means only that nothing has gone wrong; the bytes may still be waiting for the
    // piece to reach 64 KiB.
    if (out_.empty() || (!at_end && out_.size() < kPieceBytes)) return true;
    failed_ = !write_(out_);
    out_.clear();
    return !failed_;
  }

 private:
  // A reference, so the callback must outlive the writer.
  const std::function<bool(std::string_view)>& write_;
  std::string out_;
  bool failed_ = false;
};

// The nine bytes of row, column and kind come first, then a payload that depends on the kind: 8
// bytes for a number, 1 for a boolean, 4 plus the length for a text. An integer cell therefore
// takes 17 bytes and a boolean 10.
void write_cell(Writer& w, const SourceCell& cell) {
  w.u32(cell.row);
  w.u32(cell.column);
  const SourceValue& value = cell.value;
  w.byte(kind_code(value.kind));
  switch (value.kind) {
    case SourceValue::Kind::Integer:
      w.u64(static_cast<std::uint64_t>(value.integer));
      break;
    case SourceValue::Kind::Float:
    case SourceValue::Kind::DateTime:
      // The bit pattern is written rather than a decimal text, so the value comes back exactly,
      // infinities and NaN included.
      w.u64(std::bit_cast<std::uint64_t>(value.number));
      break;
    case SourceValue::Kind::Boolean:
      w.byte(value.boolean ? 1 : 0);
      break;
    case SourceValue::Kind::Text:
    case SourceValue::Kind::IsoDate:
    case SourceValue::Kind::IsoDuration:
    case SourceValue::Kind::Error:
      w.text(value.text);
      break;
  }
}

// Reads an answer front to back; every read fails cleanly past its end.
class Reader {
 public:
  // A starting position lets AnswerSource begin in the middle of the answer, at a block noted
  // earlier. It must not exceed the data's size, because left() is an unsigned subtraction.
  explicit Reader(std::string_view data, std::size_t pos = 0) : data_(data), pos_(pos) {}

  [[nodiscard]] std::size_t pos() const { return pos_; }
  [[nodiscard]] std::size_t left() const { return data_.size() - pos_; }

  std::optional<std::uint8_t> byte() {
    if (left() < 1) return std::nullopt;
    return static_cast<std::uint8_t>(data_[pos_++]);
  }
  std::optional<std::uint32_t> u32() {
    if (left() < 4) return std::nullopt;
    std::uint32_t v = 0;
    // The cast to an unsigned byte comes first: where char is signed, a byte such as 0xFF would
    // otherwise widen to a negative number and set the higher bits too.
    for (int i = 0; i < 4; ++i) v |= std::uint32_t{static_cast<std::uint8_t>(data_[pos_++])} << (8 * i);
    return v;
  }
  std::optional<std::uint64_t> u64() {
    if (left() < 8) return std::nullopt;
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= std::uint64_t{static_cast<std::uint8_t>(data_[pos_++])} << (8 * i);
    return v;
  }
  // Returns a view into the answer, not a copy. A length greater than what is left is refused
  // before anything is taken.
  std::optional<std::string_view> text() {
    const auto size = u32();
    if (!size || *size > left()) return std::nullopt;
    const std::string_view t = data_.substr(pos_, *size);
    pos_ += *size;
    return t;
  }

 private:
  std::string_view data_;
  std::size_t pos_;
};

// The next cell; with `keep` unset its text is only stepped over.
std::optional<SourceCell> read_cell(Reader& r, bool keep) {
  const auto row = r.u32();
  const auto column = r.u32();
  const auto kind = r.byte();
  // Checking the kind's range before the cast below means the switch meets only known kinds.
  if (!row || !column || !kind || *kind > kind_code(SourceValue::Kind::Error)) return std::nullopt;
  SourceCell cell{*row, *column, {}};
  SourceValue& value = cell.value;
  value.kind = static_cast<SourceValue::Kind>(*kind);
  switch (value.kind) {
    case SourceValue::Kind::Integer: {
      const auto v = r.u64();
      if (!v) return std::nullopt;
      value.integer = static_cast<std::int64_t>(*v);
      break;
    }
    case SourceValue::Kind::Float:
    case SourceValue::Kind::DateTime: {
      const auto v = r.u64();
      if (!v) return std::nullopt;
      value.number = std::bit_cast<double>(*v);
      break;
    }
    case SourceValue::Kind::Boolean: {
      const auto v = r.byte();
      // Only 0 and 1 are accepted, as write_cell writes nothing else.
      if (!v || *v > 1) return std::nullopt;
      value.boolean = *v == 1;
      break;
    }
    case SourceValue::Kind::Text:
    case SourceValue::Kind::IsoDate:
    case SourceValue::Kind::IsoDuration:
    case SourceValue::Kind::Error: {
      const auto t = r.text();
      if (!t) return std::nullopt;
      if (keep) value.text = std::string(*t);
      break;
    }
  }
  return cell;
}

// Decodes one sheet's cells, or only checks them when `out` is null: each
// cell must follow the one before it, row after row and left to right, as
// the sheet parts are written.
bool read_cells(Reader& r, std::vector<SourceCell>* out) {
  const auto count = r.u32();
  // Bounds the count by the bytes present before anything is reserved: with 90 bytes left, at most
  // 10 cells can follow. A damaged count thus cannot ask for a huge allocation.
  if (!count || *count > r.left() / kMinCellBytes) return false;
  if (out != nullptr) out->reserve(*count);
  std::optional<std::pair<std::uint32_t, std::uint32_t>> previous;
  for (std::uint32_t i = 0; i < *count; ++i) {
    auto cell = read_cell(r, out != nullptr);
    if (!cell) return false;
    const std::pair place{cell->row, cell->column};
    // Pairs compare by row, then column, and equality is refused too. (0,5) then (1,0) passes;
    // (1,0) twice, or (1,3) then (1,2), fails.
    if (previous && place <= *previous) return false;
    previous = place;
    if (out != nullptr) out->push_back(std::move(*cell));
  }
  return true;
}

class AnswerSource final : public WorkbookSource {
 public:
  AnswerSource(std::string_view answer, std::vector<SourceSheet> sheets, std::vector<std::size_t> cell_blocks,
               std::optional<std::string> sheet_error)
      : answer_(answer),
        sheets_(std::move(sheets)),
        cell_blocks_(std::move(cell_blocks)),
        sheet_error_(std::move(sheet_error)) {}

  [[nodiscard]] std::span<const SourceSheet> sheets() const override { return sheets_; }

  [[nodiscard]] std::expected<std::vector<SourceCell>, std::string> cells(std::size_t index) override {
    // There are fewer blocks than sheets when the answer closed with a sheet error. With three
    // sheets and one block, cells(0) decodes, cells(1) returns the recorded error and cells(2) the
    // malformed message.
    if (index >= cell_blocks_.size()) {
      if (index == cell_blocks_.size() && sheet_error_) return std::unexpected(*sheet_error_);
      return std::unexpected(std::string(kMalformed));
    }
    // A fresh reader for each call, so sheets can be asked for in any order and more than once.
    Reader r(answer_, cell_blocks_[index]);
    std::vector<SourceCell> cells;
    // Checked whole when the source was opened.
    if (!read_cells(r, &cells)) return std::unexpected(std::string(kMalformed));
    return cells;
  }

 private:
  std::string_view answer_;
  std::vector<SourceSheet> sheets_;
  std::vector<std::size_t> cell_blocks_;  // where each readable sheet's cell count stands
  std::optional<std::string> sheet_error_;
};

}  // namespace

bool write_source_answer(WorkbookSource& source, const std::function<bool(std::string_view)>& write) {
  Writer w(write);
  w.raw(kMagic);
  const std::span<const SourceSheet> sheets = source.sheets();
  w.byte(kSheets);
  w.u32(static_cast<std::uint32_t>(sheets.size()));
  for (const SourceSheet& sheet : sheets) {
    w.byte(sheet.hidden ? 1 : 0);
    w.text(sheet.name);
  }
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    auto cells = source.cells(i);
    // The failure becomes part of the answer and ends it, without kEnd. The function still returns
    // true if the callback takes the bytes; false is kept for a refused write.
    if (!cells) {
      w.byte(kSheetError);
      w.text(cells.error());
      return w.flush(true);
    }
    w.byte(kCells);
    w.u32(static_cast<std::uint32_t>(cells->size()));
    for (const SourceCell& cell : *cells) {
      write_cell(w, cell);
      // Flushing after each cell keeps the gathered bytes near 64 KiB, however large the sheet.
      if (!w.flush()) return false;
    }
  }
  w.byte(kEnd);
  return w.flush(true);
}

bool write_unreadable_answer(std::string_view description, const std::function<bool(std::string_view)>& write) {
  Writer w(write);
  w.raw(kMagic);
  w.byte(kUnreadable);
  w.text(description);
  return w.flush(true);
}

SourceResult open_answer_source(std::string_view answer) {
  const auto malformed = [] { return std::unexpected(std::string(kMalformed)); };
  if (!answer.starts_with(kMagic)) return malformed();
  Reader r(answer, kMagic.size());
  const auto tag = r.byte();
  if (!tag) return malformed();
  if (*tag == kUnreadable) {
    const auto description = r.text();
    if (!description || r.left() != 0) return malformed();
    return std::unexpected(std::string(*description));
  }
  if (*tag != kSheets) return malformed();
  const auto count = r.u32();
  // A sheet takes at least its visibility and its name's length.
  if (!count || *count > r.left() / 5) return malformed();
  std::vector<SourceSheet> sheets;
  sheets.reserve(*count);
  for (std::uint32_t i = 0; i < *count; ++i) {
    const auto hidden = r.byte();
    const auto name = r.text();
    if (!hidden || *hidden > 1 || !name) return malformed();
    sheets.push_back({std::string(*name), *hidden == 1});
  }
  std::vector<std::size_t> cell_blocks;
  std::optional<std::string> sheet_error;
  for (;;) {
    const auto next = r.byte();
    if (!next) return malformed();
    if (*next == kEnd) {
      // kEnd claims that all sheets were readable, so there must be a block for each of them.
      if (cell_blocks.size() != sheets.size()) return malformed();
      break;
    }
    if (*next == kSheetError) {
      const auto description = r.text();
      if (!description || cell_blocks.size() >= sheets.size()) return malformed();
      sheet_error = std::string(*description);
      break;
    }
    if (*next != kCells || cell_blocks.size() >= sheets.size()) return malformed();
    // Noted just after the tag, where the cell count stands, because read_cells starts with that
    // count when cells() comes back here.
    cell_blocks.push_back(r.pos());
    if (!read_cells(r, nullptr)) return malformed();
  }
  // Bytes after the closing tag make the whole answer malformed.
  if (r.left() != 0) return malformed();
  return std::make_unique<AnswerSource>(answer, std::move(sheets), std::move(cell_blocks), std::move(sheet_error));
}

// A workbook that cannot be opened still produces a complete answer, so the result tells only
// whether the callback accepted it.
bool write_xls_answer(std::span<const std::byte> xls, const std::function<bool(std::string_view)>& write) {
  auto source = open_xls_source(xls);
  if (!source) return write_unreadable_answer(source.error(), write);
  return write_source_answer(**source, write);
}

}  // namespace vq::office
