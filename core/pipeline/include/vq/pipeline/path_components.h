// Paths seen as their components, the way the pipeline compares and names
// them: separators doubled or trailing do not count, a "." inside a path is
// passed over. Pure; any thread.
#pragma once

#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace vq::pipeline {

struct PathComponent {
  // In this order: a root sorts before everything, a normal name after all.
  enum class Kind : std::uint8_t { Root, Current, Parent, Normal };
  Kind kind = Kind::Normal;
  std::string_view name;  // the bytes of a normal component; views the path

  std::strong_ordering operator<=>(const PathComponent&) const = default;
  bool operator==(const PathComponent&) const = default;
};

// Requires: the path outlives the result, which views its bytes.
[[nodiscard]] std::vector<PathComponent> path_components(const std::filesystem::path& path);

// The last component when it is a name: nothing for "", "/", "a/.." or ".".
[[nodiscard]] std::optional<std::string_view> last_name(const std::filesystem::path& path);

// Byte-equal, or equal component by component.
[[nodiscard]] bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace vq::pipeline
