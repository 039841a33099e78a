/*
 * Chooses which files of a folder a batch takes and puts paths in order. The folder's names are
 * read in one go, then the walker tests them one at a time as its caller asks for the next.
 * Ordering is a separate step over paths already collected.
 */
#include <algorithm>
#include <numeric>
#include <utility>

#include "document_formats.h"
#include "file_kind.h"
#include "vq/pipeline/batch.h"
#include "vq/pipeline/path_components.h"
#include "vq/text/unicode.h"

namespace vq::pipeline {
namespace {

// Outputs are "{stem}-{word}" with an optional " {n}" (see output_path); a
// copy the user renamed "…-masque2" or "…-masque 2 3" is taken for one too.
bool is_own_output(std::string_view stem) {
  // "rapport-masque 2" is cut back to "rapport-masque" and matches; "rapport 2024" becomes
  // "rapport" and does not. A stem of digits alone ends up empty and matches neither word.
  std::size_t end = stem.size();
  while (end > 0 && ((stem[end - 1] >= '0' && stem[end - 1] <= '9') || stem[end - 1] == ' ')) --end;
  const std::string_view rest = stem.substr(0, end);
  return rest.ends_with("-masque") || rest.ends_with("-pseudonymise");
}

bool is_listed_name(std::string_view file_name) {
  // Hidden files, and the "~$" owner files Office keeps beside an open document.
  if (file_name.starts_with(".") || file_name.starts_with("~$")) return false;
  const std::size_t dot = file_name.rfind('.');
  const std::string_view stem = dot == std::string_view::npos ? file_name : file_name.substr(0, dot);
  return !is_own_output(stem);
}

}  // namespace

Item new_item(const std::filesystem::path& source) {
  Item item;
  item.source = source.native();
  item.name = std::string(last_name(source).value_or(std::string_view()));
  return item;
}

bool is_batch_file(const std::filesystem::path& path) {
  const DocumentFormat* format = find_format(lower_extension(path));
  return format != nullptr && format->batch;
}

std::expected<BatchWalker, std::string> walk_batch_folder(const std::filesystem::path& folder, Env& env) {
  auto names = env.list_folder(folder);
  if (!names) return std::unexpected(std::move(names.error()));
  return BatchWalker(folder, std::move(*names), env);
}

std::optional<std::filesystem::path> BatchWalker::next() {
  // The position moves on before the tests, so a rejected name is not looked at again. An entry
  // whose type cannot be read is passed over without an error.
  while (position_ < names_.size()) {
    std::filesystem::path path = folder_ / names_[position_++];
    const auto type = env_->file_type(path);
    if (!type || *type != FileType::Regular || !is_batch_file(path)) continue;
    if (!is_listed_name(text::lossy_utf8(path.filename().native()))) continue;
    return path;
  }
  return std::nullopt;
}

void sort_paths_by_components(std::vector<std::filesystem::path>& paths) {
  // The components view the paths' own bytes, so they are taken once and the
  // paths stay where they are until the order is known.
  std::vector<std::vector<PathComponent>> keys;
  keys.reserve(paths.size());
  for (const auto& path : paths) keys.push_back(path_components(path));
  std::vector<std::size_t> order(paths.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // By components "a/b" comes before "a-b/c", whereas plain bytes would put '-' ahead of '/'.
  // Being stable, the sort keeps "a/b" and "a//b", equal here, in the order given.
  std::stable_sort(order.begin(), order.end(), [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  std::vector<std::filesystem::path> sorted;
  sorted.reserve(paths.size());
  for (const std::size_t index : order) sorted.push_back(std::move(paths[index]));
  paths = std::move(sorted);
}

}  // namespace vq::pipeline
