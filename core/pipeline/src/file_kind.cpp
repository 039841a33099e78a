/*
 * Takes the lower-cased extension from a path, and maps an extension to the kind of its document
 * format. Both check for valid UTF-8 before lower-casing.
 */
#include "file_kind.h"

#include <cstdint>

#include "document_formats.h"
#include "vq/pipeline/document_loading.h"
#include "vq/text/unicode.h"

namespace vq::pipeline {

std::string lower_extension(const std::filesystem::path& path) {
  const std::string& native = path.native();
  const std::size_t slash = native.rfind('/');
  const std::string_view name =
      slash == std::string::npos ? std::string_view(native) : std::string_view(native).substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  // "a.tar.GZ" gives "gz", while ".profile" and a name without a dot give "".
  if (dot == std::string_view::npos || dot == 0) return {};
  const std::string_view extension = name.substr(dot + 1);
  if (!text::is_valid_utf8(extension)) return {};
  return text::to_lower(extension);
}

std::uint8_t file_kind(std::string_view extension) {
  if (!text::is_valid_utf8(extension)) return kNoFileKind;
  // Lower-cased here too, so callers may pass an extension in any case.
  const DocumentFormat* format = find_format(text::to_lower(extension));
  // A converted format has the kind of what it is converted to, not one of its own.
  if (format == nullptr || format->conversion != Conversion::none) return kNoFileKind;
  return format->kind;
}

}  // namespace vq::pipeline
