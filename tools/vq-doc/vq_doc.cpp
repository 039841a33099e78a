// vq-doc: the document road from the command line, for tests, benchmarks
// and checks (a development tool, never installed). See output_format.md.
//
//   vq-doc analyse FILE [--terms TERMS_FILE]
//   vq-doc export FILE MODE OUT [--terms TERMS_FILE] [--table TABLE_JSON] [--force]
//   vq-doc restore FILE TABLE_JSON OUT
//
// The PDF engine is taken from the folder in the environment variable
// VQ_PDFIUM_DIR, or else from the folder the build was configured with.
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/core.h>

#include "term_lines.h"
#include "vq/pdf/engine.h"
#include "vq/pipeline/document_analysis.h"
#include "vq/pipeline/document_loading.h"
#include "vq/pipeline/document_restoring.h"
#include "vq/pipeline/env.h"
#include "vq/pipeline/output_building.h"
#include "vq/records/json.h"
#include "vq/table/table.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Turns a command line into one of three commands, each returning either a JSON text, which main
// prints on standard output, or a message for standard error. The commands share one course: read
// the small text inputs, load the PDF engine, lock a session on it, then pass that session to
// every later step on the document. Commands that write do so only after the whole result has been
// built in memory. The exit status is 2 for a misused command line, 1 for a failed command and 0
// otherwise, including an export that withheld its output.
constexpr const char* kUsage =
    "Usage :\n"
    "  vq-doc analyse FICHIER [--terms FICHIER_DE_TERMES]\n"
    "  vq-doc export FICHIER MODE SORTIE [--terms FICHIER_DE_TERMES] [--table TABLE_JSON] [--force]\n"
    "  vq-doc restore FICHIER TABLE_JSON SORTIE\n"
    "MODE : masquer ou pseudonymiser.\n";

// Carries no detail, because main answers every misuse with the same usage text.
struct UsageError {};

// The meaning of a positional depends on the command. The commands index positional without
// checking its size, so main must have matched the count first.
struct Arguments {
  std::vector<std::string> positional;
  std::optional<std::string> terms;
  std::optional<std::string> table;
  bool force = false;
};

// Starts at 2, after the program name and the command. Options may stand anywhere among the
// positionals: "export a.pdf --force masquer b.pdf" gives three positionals and force set.
std::expected<Arguments, UsageError> parse_arguments(int argc, char** argv) {
  Arguments args;
  for (int i = 2; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--terms" || arg == "--table") {
      // Only a missing value is refused; whatever follows is taken as the value, and a repeated
      // option keeps its last one.
      if (i + 1 >= argc) return std::unexpected(UsageError{});
      (arg == "--terms" ? args.terms : args.table) = argv[++i];
    } else if (arg == "--force") {
      args.force = true;
    } else if (arg.starts_with("--")) {
      // An unknown option is refused instead of passing for a file name, so a file whose name
      // begins with two dashes has to be given as "./--name".
      return std::unexpected(UsageError{});
    } else {
      args.positional.emplace_back(arg);
    }
  }
  return args;
}

// Every file the tool reads or writes goes through the system Env.
vq::pipeline::Env& env() { return vq::pipeline::default_env(); }

// The length is passed along with the pointer, so a zero byte in the file does not cut the text
// short.
std::expected<std::string, std::string> read_text(const fs::path& path) {
  auto bytes = env().read_file(path);
  if (!bytes) return std::unexpected(fmt::format("Lecture impossible de « {} » : {}", path.string(), bytes.error()));
  return std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size());
}

// The --terms file is optional: without one, no terms.
std::expected<vq::detect::TermList, std::string> read_terms(const std::optional<std::string>& path) {
  if (!path) return vq::detect::TermList{};
  auto content = read_text(*path);
  if (!content) return std::unexpected(content.error());
  return vq::tools::parse_term_lines(*content);
}

// An existing file is replaced whole or not at all, never truncated in place,
// and a symbolic link at the name is replaced rather than followed.
// A table holds the values behind the pseudonyms: its owner alone reads it.
std::expected<void, std::string> write_replacing(const fs::path& path, std::span<const std::byte> bytes,
                                                 vq::pipeline::FileAccess access = vq::pipeline::FileAccess::usual) {
  auto written = env().replace_file(path, bytes, access);
  if (!written) return std::unexpected(fmt::format("Écriture impossible : {}", written.error()));
  return {};
}

constexpr std::string_view kSourceName = "le fichier d'origine";
constexpr std::string_view kOutputName = "la sortie";
constexpr std::string_view kTableName = "la table de correspondance";

std::expected<vq::pdf::PdfEngine, std::string> engine() {
  const char* folder = std::getenv("VQ_PDFIUM_DIR");
  // An empty variable counts as unset and falls back to the folder fixed at build time.
  return vq::pdf::load_pdf_engine(folder != nullptr && *folder != '\0' ? folder : VQ_DEFAULT_PDFIUM_DIR);
}

std::expected<std::string, std::string> analyse(const Arguments& args) {
  auto terms = read_terms(args.terms);
  if (!terms) return std::unexpected(terms.error());
  auto pdf = engine();
  if (!pdf) return std::unexpected(pdf.error());
  // The session is declared after the engine and so is destroyed before it; keep this order here
  // and in the other commands.
  auto session = pdf->lock();
  auto document = vq::pipeline::load_document(session, args.positional[0], env());
  if (!document) return std::unexpected(document.error());
  auto analysis = vq::pipeline::analyse_document(session, *document, *terms);
  if (!analysis) return std::unexpected(analysis.error());
  return vq::records::to_json(*analysis);
}

// Works in three stages: refuse bad arguments and clashing files, build and verify the output in
// memory, then write. An error in the first two leaves the output and table files untouched.
std::expected<std::string, std::string> do_export(const Arguments& args) {
  const fs::path source = args.positional[0];
  const std::string& mode = args.positional[1];
  const fs::path out = args.positional[2];
  // Checked before any file is opened. It also lets the choice below treat everything but
  // "pseudonymiser" as masking.
  if (mode != "masquer" && mode != "pseudonymiser")
    return std::unexpected(fmt::format("Mode inconnu « {} » : masquer ou pseudonymiser.", mode));
  const auto export_mode =
      mode == "pseudonymiser" ? vq::records::ExportMode::pseudonymise : vq::records::ExportMode::mask;
  // Nothing is written over a file the export reads, nor the table over the
  // output it accompanies.
  std::vector<vq::pipeline::OperationFile> reads{{source, kSourceName}};
  if (args.terms) reads.push_back({*args.terms, "le fichier de termes"});
  std::vector<vq::pipeline::OperationFile> writes{{out, kOutputName}};
  if (args.table) writes.push_back({*args.table, kTableName});
  // Has to come before the first write, while the files to be read are still intact.
  if (auto refused = vq::pipeline::refuse_clashing_files(env(), reads, writes); !refused)
    return std::unexpected(refused.error());
  auto terms = read_terms(args.terms);
  if (!terms) return std::unexpected(terms.error());
  auto pdf = engine();
  if (!pdf) return std::unexpected(pdf.error());
  auto session = pdf->lock();
  auto document = vq::pipeline::load_document(session, source, env());
  if (!document) return std::unexpected(document.error());
  auto analysis = vq::pipeline::analyse_document(session, *document, *terms);
  if (!analysis) return std::unexpected(analysis.error());

  // Starts afresh on each run: nothing from an earlier export is handed to build_output.
  vq::pipeline::PseudonymMemory memory;
  auto output = vq::pipeline::build_output(session, *document, analysis->detections, *terms,
                                           vq::pipeline::enabled_ids(analysis->detections), export_mode, memory);
  if (!output) return std::unexpected(output.error());

  // A failed verification is not an error. Without --force nothing is written, yet the command
  // still succeeds and prints the report, so a caller must look at "written". With --force,
  // "written" is true while "verification" still shows the failure.
  const bool write = output->verification.ok || args.force;
  if (write) {
    // The output goes first, so that if it cannot be written no table is left for it.
    if (auto written = write_replacing(out, output->bytes); !written) return std::unexpected(written.error());
    if (args.table) {
      // Masking uses no pseudonym: its table is empty.
      const bool pseudonyms = export_mode == vq::records::ExportMode::pseudonymise;
      // Only the file name goes into the table, not its folder: "/a/b/c.pdf" is recorded as
      // "c.pdf".
      const vq::table::Table table = vq::table::new_table(
          source.filename().string(), pseudonyms ? output->entries : std::vector<vq::table::Correspondence>{});
      const std::string json = vq::table::table_to_json(table);
      // Points into json, which must stay alive and unchanged until the write returns.
      const auto* first = reinterpret_cast<const std::byte*>(json.data());
      if (auto written = write_replacing(*args.table, std::span(first, json.size()), vq::pipeline::FileAccess::owner_only);
          !written)
        return std::unexpected(written.error());
    }
  }
  // The parts are already JSON texts, so they are joined as they stand; passing them through Json
  // as strings would quote them.
  return "{\"verification\":" + vq::records::to_json(output->verification) +
         ",\"report\":" + vq::records::to_json(output->report) + ",\"written\":" + (write ? "true" : "false") + "}";
}

// Needs neither terms nor analysis: the table's entries alone drive the replacement. The table is
// parsed before the engine is loaded, so a malformed one fails early.
std::expected<std::string, std::string> restore(const Arguments& args) {
  const fs::path source = args.positional[0];
  const fs::path table_path = args.positional[1];
  const fs::path out = args.positional[2];
  const vq::pipeline::OperationFile reads[] = {{source, kSourceName}, {table_path, kTableName}};
  const vq::pipeline::OperationFile writes[] = {{out, kOutputName}};
  if (auto refused = vq::pipeline::refuse_clashing_files(env(), reads, writes); !refused)
    return std::unexpected(refused.error());
  auto json = read_text(table_path);
  if (!json) return std::unexpected(json.error());
  auto table = vq::table::parse_table_json(std::string_view(*json));
  if (!table) return std::unexpected(table.error());
  auto pdf = engine();
  if (!pdf) return std::unexpected(pdf.error());
  auto session = pdf->lock();
  auto restored = vq::pipeline::restore_document(session, source, table->entries, env());
  if (!restored) return std::unexpected(restored.error());
  if (auto written = write_replacing(out, restored->bytes); !written) return std::unexpected(written.error());
  Json result;
  result["replaced"] = restored->replaced;
  result["unknown"] = restored->unknown;
  return result.dump();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string_view command = argv[1];
  auto args = parse_arguments(argc, argv);
  // An unknown command wants 0 positionals, which the test below refuses.
  const std::size_t wanted = command == "analyse" ? 1 : command == "export" || command == "restore" ? 3 : 0;
  // args is tested first because the later terms dereference it. Options a command would ignore
  // are refused: "analyse a.pdf --force" has the right count but still gets the usage text.
  const bool fits = args && wanted != 0 && args->positional.size() == wanted &&
                    (command == "export" || (command == "analyse" && !args->table && !args->force) ||
                     (command == "restore" && !args->terms && !args->table && !args->force));
  if (!fits) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // The last branch can only be restore, since fits has ruled out every other name.
  const auto result = command == "analyse" ? analyse(*args) : command == "export" ? do_export(*args) : restore(*args);
  if (!result) {
    std::fprintf(stderr, "vq-doc : %s\n", result.error().c_str());
    return 1;
  }
  std::fwrite(result->data(), 1, result->size(), stdout);
  std::fputc('\n', stdout);
  return 0;
}
