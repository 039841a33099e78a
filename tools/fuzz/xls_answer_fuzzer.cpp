// The converter's reading of the .xls reader's answer
// (core/office/doc/xls_answer_format.md): whatever the helper program
// writes, the conversion gives a package or a message.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "vq/office/spreadsheet_conversion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The compound-file signature, so that the answer is asked for.
  static constexpr unsigned char kXls[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  const std::string answer(reinterpret_cast<const char*>(data), size);
  const auto converted = vq::office::convert_to_xlsx(
      std::as_bytes(std::span(kXls)),
      [&answer](std::span<const std::byte>) -> std::expected<std::string, std::string> { return answer; });
  static_cast<void>(converted);
  return 0;
}
