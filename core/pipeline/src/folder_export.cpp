/*
 * Builds one output, checks its verification, writes it into a folder and, when asked, has its
 * correspondence table written through a callback. Each failing step comes back as a
 * FolderRefusal, and the pseudonym memory is then put back as it was before the build.
 */
#include "vq/pipeline/folder_export.h"

#include <utility>

#include <fmt/core.h>

#include "vq/pipeline/output_naming.h"
#include "vq/text/unicode.h"

namespace vq::pipeline {
namespace {

std::expected<FolderOutput, FolderRefusal> write_into_folder(const FolderExport& request, const OutputBuild& build,
                                                             PseudonymMemory& memory, Env& env,
                                                             const TableWrite& write_table) {
  auto built = build(memory);
  if (!built) return std::unexpected(FolderRefusal{std::move(built.error())});
  // Tested before anything is written. This is the one refusal that sets the second field to true,
  // which tells it apart from build and write errors.
  if (!built->verification.ok && !request.force) {
    return std::unexpected(FolderRefusal{"Non écrit : la vérification a trouvé des données encore présentes. " +
                                             records::joined_problems(built->verification),
                                         true});
  }

  // An empty table_extension means no table: it picks the writer here and skips the table step
  // below.
  auto output = request.table_extension.empty()
                    ? write_new_output(request.folder, request.source, request.mode, request.extension,
                                       built->bytes, env)
                    : write_new_output_with_table(request.folder, request.source, request.mode, request.extension,
                                                  request.table_extension, built->bytes, env);
  if (!output) return std::unexpected(FolderRefusal{std::move(output.error())});

  FolderOutput written;
  if (!request.table_extension.empty()) {
    auto table = write_table(*output, *built);
    if (!table) {
      // An output without its table could never be restored.
      std::string message = "Non écrit : table de correspondance non enregistrée : " + table.error();
      // The output is already in the folder by now, so it is taken back. A failed removal is
      // appended to the message and does not hide the table's error.
      if (auto removed = env.remove_file(*output); !removed) {
        message += fmt::format(" Sortie non supprimée ({}) : {}", text::lossy_utf8(output->native()),
                               removed.error());
      }
      return std::unexpected(FolderRefusal{std::move(message)});
    }
    written.table = std::move(*table);
  }
  // Follows the verification, not request.force: a forced request that passes is not marked. It is
  // read before `built` is moved from below.
  written.forced = !built->verification.ok;
  written.path = std::move(*output);
  written.built = std::move(*built);
  return written;
}

}  // namespace

std::expected<FolderOutput, FolderRefusal> export_to_folder(const FolderExport& request, const OutputBuild& build,
                                                            PseudonymMemory& memory, Env& env,
                                                            const TableWrite& write_table) {
  // A document that is not written gives its numbers back.
  PseudonymMemory before = memory;
  // The build takes the memory by reference and may change it, hence the copy made first.
  auto written = write_into_folder(request, build, memory, env, write_table);
  // Covers every refusal, including a table failure that comes after the output was written.
  if (!written) memory = std::move(before);
  return written;
}

std::string verified_message(std::size_t treated) { return fmt::format("{} donnée(s) traitée(s), vérifié.", treated); }

std::string forced_message(const records::Verification& verification) {
  return "Exporté malgré l'alerte de la vérification. " + records::joined_problems(verification);
}

}  // namespace vq::pipeline
