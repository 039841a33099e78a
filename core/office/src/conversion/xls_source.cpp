// .xls workbooks (BIFF 2 to 8) read with FreeXL. FreeXL opens a path, so the
// bytes are handed to it as an anonymous in-memory file, named through
// /proc/self/fd and closed with the reader: nothing reaches the disk.
//
// FreeXL reports booleans as integers and does not say whether a sheet is
// hidden; dates come as ISO texts, made day numbers again, and times of day
// as texts.
#include <fcntl.h>
#include <freexl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <fmt/core.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "workbook/cell_typing.h"
#include "workbook/workbook_source.h"

namespace vq::office {
namespace {

// Descriptions are fragments without capital or full stop because the converter inserts them into
// its own sentences. Related codes share one text, and a code not listed is shown by its number.
std::string freexl_failure(int code) {
  switch (code) {
    case FREEXL_INSUFFICIENT_MEMORY:
      return "mémoire insuffisante";
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
    case FREEXL_CFBF_INVALID_SECTOR_SIZE:
    case FREEXL_CFBF_EMPTY_FAT_CHAIN:
    case FREEXL_CFBF_ILLEGAL_FAT_ENTRY:
    case FREEXL_INVALID_MINI_STREAM:
    case FREEXL_CFBF_ILLEGAL_MINI_FAT_ENTRY:
    case FREEXL_CFBF_READ_ERROR:
    case FREEXL_CFBF_SEEK_ERROR:
    // What FreeXL answers when it gave up on a damaged file part-way.
    case FREEXL_NULL_HANDLE:
      return "structure du fichier endommagée";
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
      return "le fichier ne contient aucun classeur Excel";
    case FREEXL_BIFF_INVALID_BOF:
    case FREEXL_BIFF_INVALID_SST:
    case FREEXL_BIFF_ILLEGAL_SST_INDEX:
    // A cell outside the dimensions the sheet declares.
    case FREEXL_ILLEGAL_CELL_ROW_COL:
      return "enregistrements du classeur endommagés";
    case FREEXL_INVALID_CHARACTER:
    case FREEXL_UNSUPPORTED_CHARSET:
      return "jeu de caractères non pris en charge";
    case FREEXL_CRAFTED_FILE:
      return "fichier gravement endommagé";
    default:
      return fmt::format("erreur {} du lecteur .xls", code);
  }
}

// Owns one file descriptor and closes it once. Moving leaves -1 behind, so the emptied object
// closes nothing; the same test covers a descriptor that could not be created.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor& operator=(Descriptor&&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  [[nodiscard]] int get() const { return fd_; }

 private:
  int fd_;
};

// Owns both the FreeXL handle and the in-memory file under it. The destructor's body runs before
// the members are destroyed, so FreeXL is closed while the descriptor is still open.
class XlsSource final : public WorkbookSource {
 public:
  XlsSource(Descriptor&& file, const void* handle, std::vector<SourceSheet> sheets)
      : file_(std::move(file)), handle_(handle), sheets_(std::move(sheets)) {}
  XlsSource(const XlsSource&) = delete;
  XlsSource& operator=(const XlsSource&) = delete;
  ~XlsSource() override { freexl_close(handle_); }

  [[nodiscard]] std::span<const SourceSheet> sheets() const override { return sheets_; }

  [[nodiscard]] std::expected<std::vector<SourceCell>, std::string> cells(std::size_t index) override {
    // The selected sheet is state inside the handle, and the dimension and cell calls below refer
    // to it. Two calls of cells() on one source must therefore not overlap.
    int status = freexl_select_active_worksheet(handle_, static_cast<unsigned short>(index));
    if (status != FREEXL_OK) return std::unexpected(freexl_failure(status));
    unsigned int rows = 0;
    unsigned short columns = 0;
    status = freexl_worksheet_dimensions(handle_, &rows, &columns);
    if (status != FREEXL_OK) return std::unexpected(freexl_failure(status));
    std::vector<SourceCell> cells;
    // Row by row and left to right: the order that read_cells insists on and that sheet_part needs
    // to group rows.
    for (unsigned int row = 0; row < rows; ++row) {
      for (unsigned short column = 0; column < columns; ++column) {
        FreeXL_CellValue value;
        status = freexl_get_cell_value(handle_, row, column, &value);
        if (status != FREEXL_OK) return std::unexpected(freexl_failure(status));
        // Cells without a value are skipped, so the result can be much shorter than rows times
        // columns.
        if (auto typed = typed_value(value)) cells.push_back({row, column, std::move(*typed)});
      }
    }
    return cells;
  }

 private:
  // Gives nothing for a cell to be left out: an empty text, a missing text pointer or a type not
  // listed. Texts are copied into the result.
  static std::optional<SourceValue> typed_value(const FreeXL_CellValue& value) {
    SourceValue typed;
    switch (value.type) {
      case FREEXL_CELL_INT:
        typed.kind = SourceValue::Kind::Integer;
        typed.integer = value.value.int_value;
        return typed;
      case FREEXL_CELL_DOUBLE:
        typed.kind = SourceValue::Kind::Float;
        typed.number = value.value.double_value;
        return typed;
      case FREEXL_CELL_TEXT:
      case FREEXL_CELL_SST_TEXT:
        if (value.value.text_value == nullptr || *value.value.text_value == '\0') return std::nullopt;
        typed.kind = SourceValue::Kind::Text;
        break;
      case FREEXL_CELL_DATE:
      case FREEXL_CELL_DATETIME:
        // An ISO text, turned back into the day number the file holds.
        if (value.value.text_value == nullptr) return std::nullopt;
        // When iso_date_serial gives a day number, the cell becomes a DateTime and is later
        // written with the date style. Otherwise it stays an ISO text, which append_cell tries
        // once more to read as a date.
        if (const auto serial = iso_date_serial(value.value.text_value)) {
          typed.kind = SourceValue::Kind::DateTime;
          typed.number = *serial;
          return typed;
        }
        typed.kind = SourceValue::Kind::IsoDate;
        break;
      case FREEXL_CELL_TIME:
        typed.kind = SourceValue::Kind::IsoDuration;
        break;
      default:
        return std::nullopt;
    }
    // Shared end of the text kinds. Times of day reach it without an earlier null check, and
    // building a std::string from a null pointer is undefined.
    if (value.value.text_value == nullptr) return std::nullopt;
    typed.text = value.value.text_value;
    return typed;
  }

  Descriptor file_;
  const void* handle_;
  std::vector<SourceSheet> sheets_;
};

// write may take only part of the bytes, so each round goes on from where the last one stopped: if
// 4 of 10 are taken, the next call offers the remaining 6. An interrupted call is repeated, and a
// result of 0 ends the loop as a failure instead of spinning.
std::expected<void, std::string> write_all(int fd, std::span<const std::byte> bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::unexpected(std::string(std::strerror(errno)));
    written += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace

// Fills the in-memory file, opens it with FreeXL, then reads the sheet names. Until XlsSource
// takes over the handle at the end, each early return has to close it by hand, while the
// descriptor closes itself.
SourceResult open_xls_source(std::span<const std::byte> bytes) {
  // MFD_CLOEXEC keeps the descriptor from passing to a program started by exec.
  Descriptor file(::memfd_create("classeur-xls", MFD_CLOEXEC));
  if (file.get() < 0) return std::unexpected(fmt::format("fichier en mémoire impossible : {}", std::strerror(errno)));
  if (auto written = write_all(file.get(), bytes); !written) {
    return std::unexpected(fmt::format("fichier en mémoire impossible : {}", written.error()));
  }
  // Opening this path creates a new open file description that starts at offset 0, so the file
  // need not be rewound after writing.
  const std::string path = fmt::format("/proc/self/fd/{}", file.get());
  const void* handle = nullptr;
  const int status = freexl_open(path.c_str(), &handle);
  if (status != FREEXL_OK) {
    // FreeXL can set the handle even when opening fails, and it must then still be closed.
    if (handle != nullptr) freexl_close(handle);
    return std::unexpected(freexl_failure(status));
  }
  unsigned int info = 0;
  // Checked before any sheet is read, so a protected workbook gets its own message. If the query
  // itself fails, the workbook is treated as unprotected and opening goes on.
  if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED) {
    freexl_close(handle);
    return std::unexpected(std::string(kProtectedWorkbook));
  }
  unsigned int count = 0;
  if (const int counted = freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count); counted != FREEXL_OK) {
    freexl_close(handle);
    return std::unexpected(freexl_failure(counted));
  }
  std::vector<SourceSheet> sheets;
  for (unsigned int i = 0; i < count; ++i) {
    const char* name = nullptr;
    const int named = freexl_get_worksheet_name(handle, static_cast<unsigned short>(i), &name);
    if (named != FREEXL_OK) {
      freexl_close(handle);
      return std::unexpected(freexl_failure(named));
    }
    // The name is copied, and a null one becomes an empty name so that the sheet keeps its place:
    // cells() selects worksheets by this same index.
    sheets.push_back({name == nullptr ? std::string() : std::string(name), false});
  }
  return std::make_unique<XlsSource>(std::move(file), handle, std::move(sheets));
}

}  // namespace vq::office
