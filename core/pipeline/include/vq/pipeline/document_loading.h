// Loading a document by its extension: the bytes the pipeline works on, the
// extension of the output, the document's format and whether it was converted.
//
// load_document reads, converts or refuses a file; a refused file is never
// opened. A LoadedDocument owns its bytes and is owned by its caller (an open
// document, one batch item). Everything here may be called from any thread;
// load_document blocks while a conversion runs, and runs under the caller's
// engine session, with which it wraps images in a PDF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vq/pdf/engine.h"
#include "vq/pipeline/env.h"

namespace vq::pipeline {

// The file kinds shared with the Office services: 0 Word, 1 Excel,
// 2 PowerPoint, 3 plain text, 4 delimited table.
inline constexpr std::uint8_t kNoFileKind = 255;

// The file kind of an extension in any case, without the dot; kNoFileKind for
// any other extension, the empty one included.
[[nodiscard]] std::uint8_t file_kind(std::string_view extension);

// What the bytes of a LoadedDocument are: a PDF, an Office or text document
// of a file kind, or an image wrapped in a one-page PDF. Each alternative is
// read by the service of its family.
struct SourceFormat {
  struct Pdf {
    bool operator==(const Pdf&) const = default;
  };
  struct Office {
    std::uint8_t kind = 0;  // 0 to 4
    bool operator==(const Office&) const = default;
  };
  struct Image {
    std::uint32_t width = 0;  // pixel width of the upright image
    bool operator==(const Image&) const = default;
  };

  std::variant<Pdf, Office, Image> value;

  bool operator==(const SourceFormat&) const = default;
};

struct LoadedDocument {
  // The file's own bytes, the package made by a conversion, or the one-page
  // PDF made from an image.
  std::vector<std::byte> bytes;
  // Lower case, without the dot.
  std::string out_ext;
  SourceFormat source_format;
  // Whether `bytes` came out of a conversion of the file.
  bool converted = false;
};

// Reads, converts or refuses the file at `path`; every failure is one French
// message for the user and leaves nothing behind. File and process access
// goes through `env`.
[[nodiscard]] std::expected<LoadedDocument, std::string> load_document(pdf::EngineSession& session,
                                                                       const std::filesystem::path& path, Env& env);

// Releases the document's bytes and output extension.
void drop_loaded_document(LoadedDocument document);

}  // namespace vq::pipeline
