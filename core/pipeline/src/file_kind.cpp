#include "file_kind.h"

#include <array>
#include <cstdint>
#include <utility>

#include "vq/pipeline/document_loading.h"
#include "vq/text/unicode.h"

namespace vq::pipeline {

std::string lower_extension(const std::filesystem::path& path) {
  const std::string& native = path.native();
  const std::size_t slash = native.rfind('/');
  const std::string_view name =
      slash == std::string::npos ? std::string_view(native) : std::string_view(native).substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  const std::string_view extension = name.substr(dot + 1);
  if (!text::is_valid_utf8(extension)) return {};
  return text::to_lower(extension);
}

bool is_image_extension(std::string_view extension) {
  static constexpr std::array<std::string_view, 7> kImages{"png", "jpg", "tif", "bmp", "jpeg", "tiff", "webp"};
  for (const std::string_view image : kImages)
    if (extension == image) return true;
  return false;
}

std::uint8_t file_kind(std::string_view extension) {
  static constexpr std::array<std::pair<std::string_view, std::uint8_t>, 14> kKinds{{
      {"docx", 0}, {"docm", 0}, {"xlsx", 1}, {"xlsm", 1}, {"pptx", 2}, {"pptm", 2}, {"md", 3},
      {"txt", 3}, {"xml", 3}, {"htm", 3}, {"json", 3}, {"html", 3}, {"csv", 4}, {"tsv", 4},
  }};
  if (!text::is_valid_utf8(extension)) return kNoFileKind;
  const std::string lower = text::to_lower(extension);
  for (const auto& [name, kind] : kKinds) {
    if (lower == name) return kind;
  }
  return kNoFileKind;
}

}  // namespace vq::pipeline
