// Batches: the record of one file of a batch, and the listing of what a
// batch treats (which extensions, which files of a dropped folder, in what
// order).
//
// Items are plain values, owned by the batch that fills them. A BatchWalker
// owns its folder's listing and lends the Env it was opened with; use it from
// one thread at a time. The other functions are pure.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vq/pipeline/env.h"

namespace vq::pipeline {

// The outcome of one file, in the order of its codes.
enum class ItemStatus : std::uint8_t {
  ok,        // written and verified
  a_relire,  // written and verified, but read by OCR: to re-read
  refuse,    // the verification still found treated values; nothing written
  erreur,    // not read, analysed, built or written
  annule,    // the batch stopped before the file
};

inline constexpr std::array<std::string_view, 5> ITEM_STATUS_WORDS{"ok", "a_relire", "refuse", "erreur", "annule"};

[[nodiscard]] inline std::string_view item_status_word(ItemStatus status) {
  return ITEM_STATUS_WORDS[static_cast<std::size_t>(status)];
}

// One file of a batch, made by new_item; treating the file fills the rest.
struct Item {
  std::string source;                 // the path exactly as given
  std::string name;                   // its last component; empty when it has none
  std::optional<std::string> output;  // the file written, when one was
  ItemStatus status = ItemStatus::erreur;
  std::string message;
  std::uint64_t detections = 0;  // findings of the analysis, ticked or not
  std::uint64_t treated = 0;     // distinct ids of the findings that start ticked
  std::vector<std::string> warnings;

  bool operator==(const Item&) const = default;
};

// The item of `source` before it is treated: the path as given, its last
// component (last_name) as name, status erreur and no message.
[[nodiscard]] Item new_item(const std::filesystem::path& source);

// Whether a batch treats the file by its extension (any case): pdf, doc, rtf,
// odt, xls, ods, txt, csv, tsv, md, png, jpg, jpeg, tif, tiff, bmp, webp, docx,
// docm, xlsx, xlsm, pptx, pptm. The file system is not consulted.
[[nodiscard]] bool is_batch_file(const std::filesystem::path& path);

// The files of one folder that a batch treats, one level deep, in the order
// the system lists them: regular files (symbolic links followed) accepted by
// is_batch_file, except hidden files, the lock files of open Office documents
// ("~$…") and the application's own outputs ("rapport-masque.pdf",
// "rapport-pseudonymise 3.docx").
class BatchWalker {
 public:
  // The next accepted file, the folder joined with its name; nothing at the end.
  [[nodiscard]] std::optional<std::filesystem::path> next();

 private:
  friend std::expected<BatchWalker, std::string> walk_batch_folder(const std::filesystem::path& folder, Env& env);
  BatchWalker(std::filesystem::path folder, std::vector<std::filesystem::path> names, Env& env)
      : folder_(std::move(folder)), names_(std::move(names)), env_(&env) {}

  std::filesystem::path folder_;
  std::vector<std::filesystem::path> names_;
  std::size_t position_ = 0;
  Env* env_;
};

// Lists the folder; the error is the system's description of why it cannot
// be listed.
// Requires: `env` outlives the walker.
[[nodiscard]] std::expected<BatchWalker, std::string> walk_batch_folder(const std::filesystem::path& folder, Env& env);

// Releases the walker and its listing.
inline void drop_batch_walker(BatchWalker walker) { static_cast<void>(walker); }

// Ascending order, component by component: a root before a name, names by
// their bytes, a prefix first. Stable.
void sort_paths_by_components(std::vector<std::filesystem::path>& paths);

}  // namespace vq::pipeline
