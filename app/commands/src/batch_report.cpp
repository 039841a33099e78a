// The batch report: one CSV line per file of a batch, made from the Summary
// the page sends back, for spreadsheet programs (RFC 4180 quoting, CR LF
// line ends, UTF-8 with a byte-order mark). Of the state, only the open
// documents' paths are read, under `documents` alone, so that the report is
// never written over one of them.
#include <array>
#include <cstddef>
#include <filesystem>
#include <span>

#include <fmt/core.h>

#include "arguments.h"
#include "batch_records.h"
#include "commands.h"
#include "document_paths.h"
#include "source_guard.h"
#include "vq/pipeline/path_components.h"

namespace vq::commands {
namespace {

constexpr std::string_view kHeader =
    "\xEF\xBB\xBF"
    "Fichier;Résultat;Données détectées;Données traitées;Fichier produit;Message\r\n";

// Indexed by the status code.
constexpr std::array<std::string_view, 5> REPORT_STATUS_WORDS{"Vérifié", "Vérifié, à relire (OCR)", "Refusé", "Erreur",
                                                              "Annulé"};

// The verification's problems quote the values it still found; the report
// is a new file, often passed on, so a refused file says only that much (the
// batch's answer keeps the whole text for the screen).
constexpr std::string_view kRefusedMessage = "Non écrit : la vérification a trouvé des données encore présentes.";

// Between double quotes, inner ones doubled. A field that a spreadsheet
// would take for a formula, even quoted, is led by an apostrophe, which
// those programs show as text.
void append_quoted(std::string& line, std::string_view field) {
  line += '"';
  if (!field.empty() && (field[0] == '=' || field[0] == '+' || field[0] == '-' || field[0] == '@' ||
                         field[0] == '\t' || field[0] == '\r')) {
    line += '\'';
  }
  for (const char c : field) {
    if (c == '"') line += '"';
    line += c;
  }
  line += '"';
}

std::string report_text(std::span<const pipeline::Item> items) {
  std::string text(kHeader);
  for (const auto& item : items) {
    append_quoted(text, item.name);
    text += ';';
    append_quoted(text, REPORT_STATUS_WORDS[static_cast<std::size_t>(item.status)]);
    text += ';';
    text += std::to_string(item.detections);
    text += ';';
    text += std::to_string(item.treated);
    text += ';';
    const std::filesystem::path output(item.output.value_or(std::string()));
    append_quoted(text, pipeline::last_name(output).value_or(std::string_view()));
    text += ';';
    append_quoted(text, item.status == pipeline::ItemStatus::refuse ? kRefusedMessage : std::string_view(item.message));
    text += "\r\n";
  }
  return text;
}

}  // namespace

Answer enregistrer_rapport_lot(CommandContext& context, Arguments& arguments) {
  ArgumentReader args(context.command, arguments);
  auto destination = args.text("destination");
  if (!destination) return std::unexpected(destination.error());
  constexpr std::string_view kSummary = "a batch summary";
  auto value = args.value("resume", kSummary);
  if (!value) return std::unexpected(value.error());
  const auto summary = deserialize_summary(**value);
  if (!summary) return std::unexpected(args.expected("resume", kSummary));

  // The dialog asked before replacing a file, but never the user's documents
  // nor what the batch wrote.
  pipeline::Env& env = context.ports.env();
  std::vector<std::string> kept = open_document_paths(context.state);
  for (const pipeline::Item& item : summary->items) kept.push_back(item.source);
  if (writes_over_any(env, *destination, kept)) return std::unexpected(std::string(kDocumentKept));
  for (const pipeline::Item& item : summary->items) {
    if (item.output && writes_over(env, *destination, *item.output)) {
      return std::unexpected(fmt::format("Choisissez un autre nom : « {} » a été produit par le traitement.",
                                         display_name(*item.output)));
    }
  }

  const std::string text = report_text(summary->items);
  // Through a temporary file renamed into place: a failure leaves an
  // earlier report under that name as it was.
  auto written = env.replace_file(std::filesystem::path(*destination), std::as_bytes(std::span(text)),
                                                  pipeline::FileAccess::usual);
  if (!written) return std::unexpected("Écriture impossible : " + written.error());
  return std::string(kNullAnswer);
}

}  // namespace vq::commands
