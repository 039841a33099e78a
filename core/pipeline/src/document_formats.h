// The one table of the formats the pipeline knows, by extension: which family
// of document service reads a file, its Office file kind, the extension of
// its output, the conversion it goes through, whether a batch treats it, and
// for a format that is not read, the message that refuses it. Loading,
// output naming, the batch listing, restoring and the refusals all read it.
//
// Constant data and pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vq/pipeline/document_loading.h"

namespace vq::pipeline {

// The families of document service; each has one service (engine_services.h).
enum class DocumentFamily : std::uint8_t { pdf, image, office };

enum class Conversion : std::uint8_t {
  none,          // the file's own bytes are read
  word_package,  // an older word-processing file, converted to a Word package
  workbook_package,  // an .xls or .ods workbook, converted to an Excel package
};

// How an image output is encoded again, by its output extension.
enum class ImageEncoding : std::uint8_t { none, png, jpeg };

struct DocumentFormat {
  std::string_view extension;  // lower case, without the dot
  // Absent for a format that is refused.
  std::optional<DocumentFamily> family;
  std::uint8_t kind = kNoFileKind;  // the Office file kind
  // Empty: the extension itself.
  std::string_view out_ext;
  Conversion conversion = Conversion::none;
  bool batch = false;
  // A refused format's message, "{}" standing for the extension.
  std::string_view refusal;
  ImageEncoding encoding = ImageEncoding::none;
};

// The family whose service reads a loaded document.
[[nodiscard]] DocumentFamily family_of(const SourceFormat& format);

// Whether the document is a picture, which is always read by OCR.
[[nodiscard]] bool is_picture(const SourceFormat& format);

// Every known extension, once.
[[nodiscard]] std::span<const DocumentFormat> document_formats();

// The row of a lower-cased extension; nothing for an unknown one.
[[nodiscard]] const DocumentFormat* find_format(std::string_view extension);

// The message for an extension that no row reads: the row's refusal, or the
// list of the supported formats for an unknown extension.
[[nodiscard]] std::string refusal_message(std::string_view extension);

// The extension of the output of a file in this format.
[[nodiscard]] std::string_view output_extension(const DocumentFormat& format);

// Whether restoring reads files with this extension itself: those read as
// they are, whose family's service then restores or refuses them.
[[nodiscard]] bool is_restored_by_family(const DocumentFormat& format);

// The refusal of a file that no service restores.
[[nodiscard]] std::string_view unrestorable_message();

}  // namespace vq::pipeline
