// The conversion of .xls and .ods workbooks to an Excel package, with the
// .xls bytes read by FreeXL in this process: what the helper program
// vq-xls-reader does, and the .ods reader of our own.
#include <cstddef>
#include <cstdint>
#include <span>

#include "vq/office/spreadsheet_conversion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto converted = vq::office::convert_to_xlsx(std::span(reinterpret_cast<const std::byte*>(data), size));
  static_cast<void>(converted);
  return 0;
}
