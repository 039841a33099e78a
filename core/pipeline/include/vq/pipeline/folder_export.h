// One output written into a folder under a name of its own, the step shared
// by the batch and by the export of several open documents: the output
// built with the numbering lent to it, refused while its verification still
// finds treated values (unless forced), created exclusively under the name
// output_path gives it, with or without a table file beside it, and the
// pseudonym numbers given back whenever nothing is written.
//
// Runs on the caller's thread; the caller lends the memory to one call at a
// time and says, in its build step, under which engine session it builds.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "vq/pipeline/env.h"
#include "vq/pipeline/output_building.h"
#include "vq/pipeline/pseudonym_numbering.h"
#include "vq/records/output.h"

namespace vq::pipeline {

struct FolderExport {
  std::filesystem::path folder;
  std::filesystem::path source;  // the document's own path, which names the output
  std::string_view extension;    // the output's, without the dot
  records::ExportMode mode = records::ExportMode::mask;
  // Write an output whose verification still finds treated values.
  bool force = false;
  // Not empty: a table file with this extension goes beside the output, and
  // a number whose table name is taken is skipped (write_new_output_with_table).
  std::string_view table_extension;
};

// Builds the output, numbering pseudonyms into the memory it is lent.
using OutputBuild = std::function<std::expected<BuildOutput, std::string>(PseudonymMemory& memory)>;

// Creates the table file of a written output beside it, never over anything;
// the error says why it is not there.
using TableWrite = std::function<std::expected<std::filesystem::path, std::string>(
    const std::filesystem::path& output, const BuildOutput& built)>;

struct FolderOutput {
  BuildOutput built;
  std::filesystem::path path;                 // the output written
  std::optional<std::filesystem::path> table;  // the table file beside it, when one was asked for
  bool forced = false;                         // written although the verification found values
};

struct FolderRefusal {
  std::string message;
  bool blocked = false;  // the verification found values and nothing was forced
};

// The output of `request.source` built by `build` and written into
// `request.folder`. Refusals, each leaving `memory` as it was before the
// call and nothing in the folder: the build's error unchanged; "Non écrit :
// la vérification a trouvé des données encore présentes. {problems}" (blocked);
// the write's error; "Non écrit : table de correspondance non enregistrée :
// {reason}" when `write_table` fails, the output being removed again
// (" Sortie non supprimée ({path}) : {reason}" added when it cannot be).
// Requires: `write_table` is given when `request.table_extension` is not empty.
[[nodiscard]] std::expected<FolderOutput, FolderRefusal> export_to_folder(const FolderExport& request,
                                                                          const OutputBuild& build,
                                                                          PseudonymMemory& memory, Env& env,
                                                                          const TableWrite& write_table = {});

// "{treated} donnée(s) traitée(s), vérifié.": an output written and verified.
[[nodiscard]] std::string verified_message(std::size_t treated);

// "Exporté malgré l'alerte de la vérification. {problems}": an output forced.
[[nodiscard]] std::string forced_message(const records::Verification& verification);

}  // namespace vq::pipeline
