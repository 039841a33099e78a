// The correspondence-table commands: saving the table of the last export
// sealed or as CSV, opening a sealed file for restoring, taking the table
// the page hands over, closing it, and finding the table file beside a
// document.
//
// Each command takes the lock of its one table only to copy or to swap it:
// the file is read or written, the key derived and the text decrypted with
// no lock held, so a slow derivation holds up nothing else. Passwords come
// as secrets and are lent to the sealing as views.
#include <filesystem>

#include <fmt/core.h>

#include "arguments.h"
#include "commands.h"
#include "source_guard.h"
#include "table_records.h"
#include "vq/records/json_writer.h"
#include "vq/table/sealed_table.h"

namespace vq::commands {
namespace {

// A ".csv" name in any letter case.
bool names_csv(std::string_view path) {
  constexpr std::string_view kCsv = ".csv";
  if (path.size() < kCsv.size()) return false;
  const std::string_view end = path.substr(path.size() - kCsv.size());
  for (std::size_t i = 0; i < kCsv.size(); ++i) {
    const char c = end[i] >= 'A' && end[i] <= 'Z' ? static_cast<char>(end[i] - 'A' + 'a') : end[i];
    if (c != kCsv[i]) return false;
  }
  return true;
}

Answer store_restore_table(CommandContext& context, table::Table table, std::string file) {
  std::string view = serialize_table_view(table);
  std::optional<RestoreTable> previous;
  {
    auto restore_table = context.state.restore_table.lock();
    previous = std::exchange(*restore_table, RestoreTable{std::move(table), std::move(file)});
  }
  return view;
}

}  // namespace

Answer enregistrer_table(CommandContext& context, Arguments& arguments) {
  ArgumentReader args(context.command, arguments);
  auto destination = args.text("destination");
  if (!destination) return std::unexpected(destination.error());
  auto password = args.optional_secret("motDePasse");
  if (!password) return std::unexpected(password.error());
  auto replace = args.optional_boolean("remplacer");
  if (!replace) return std::unexpected(replace.error());
  pipeline::Env& env = context.ports.env();

  std::optional<table::Table> copy;
  {
    auto output_table = context.state.output_table.lock();
    copy = *output_table;
  }
  if (!copy) return std::unexpected(std::string("Aucune table de correspondance à enregistrer."));

  const bool csv_destination = names_csv(*destination);
  // A CSV file is clear text: a password asked for it would protect nothing.
  if (csv_destination && *password) {
    return std::unexpected(std::string(
        "Une table protégée par un mot de passe ne peut pas être enregistrée en .csv : choisissez un nom en "
        ".vqtable."));
  }
  if (!csv_destination && !*password) return std::unexpected(std::string("Mot de passe manquant."));
  // Before the sealing, which takes a while: never over an open document,
  // and over another file only when the user said so.
  if (writes_over_any(env, *destination, open_document_paths(context.state))) {
    return std::unexpected(std::string(kDocumentKept));
  }
  if (auto free = refuse_existing(env, *destination, *replace); !free) return std::unexpected(free.error());

  std::vector<std::byte> content;
  if (csv_destination) {
    const std::string csv = table::export_table_csv(copy->entries);
    const auto bytes = as_bytes(csv);
    content.assign(bytes.begin(), bytes.end());
  } else {
    auto sealed = table::seal_table(*copy, (*password)->view());
    if (!sealed) return std::unexpected(sealed.error());
    const auto bytes = std::as_bytes(std::span(*sealed));
    content.assign(bytes.begin(), bytes.end());
  }
  auto written = write_destination(env, *destination, content, pipeline::FileAccess::owner_only, *replace);
  if (!written) return std::unexpected(written.error());
  return std::string(kNullAnswer);
}

Answer ouvrir_table(CommandContext& context, Arguments& arguments) {
  ArgumentReader args(context.command, arguments);
  auto path = args.text("path");
  if (!path) return std::unexpected(path.error());
  auto password = args.secret("motDePasse");
  if (!password) return std::unexpected(password.error());

  auto file = context.ports.env().read_file(std::filesystem::path(*path));
  if (!file) return std::unexpected(fmt::format("Lecture impossible : {}", file.error()));
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(file->data()), file->size());
  auto table = table::unseal_table(bytes, password->view());
  if (!table) return std::unexpected(table.error());
  return store_restore_table(context, std::move(*table), *path);
}

Answer utiliser_table_document(CommandContext& context, Arguments& arguments) {
  ArgumentReader args(context.command, arguments);
  auto document = args.text("document");
  if (!document) return std::unexpected(document.error());
  constexpr std::string_view kEntries = "a list of Correspondence";
  auto value = args.value("entries", kEntries);
  if (!value) return std::unexpected(value.error());
  auto entries = deserialize_correspondences(**value);
  if (!entries) return std::unexpected(args.expected("entries", kEntries));
  return store_restore_table(context, table::new_table(*document, std::move(*entries)), std::string());
}

Answer fermer_table(CommandContext& context, Arguments&) {
  std::optional<RestoreTable> closed;
  {
    auto restore_table = context.state.restore_table.lock();
    closed = std::exchange(*restore_table, std::nullopt);
  }
  return std::string(kNullAnswer);
}

Answer chercher_table(CommandContext& context, Arguments& arguments) {
  ArgumentReader args(context.command, arguments);
  auto document = args.text("document");
  if (!document) return std::unexpected(document.error());
  // The extension is what follows the last dot of the last component, unless
  // that dot opens it (".bashrc", ".", "..").
  std::string_view stem = *document;
  const std::size_t slash = stem.rfind('/');
  const std::size_t name_start = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t dot = stem.rfind('.');
  if (dot != std::string_view::npos && dot > name_start) stem = stem.substr(0, dot);
  const std::string candidate = fmt::format("{}-table.vqtable", stem);
  auto type = context.ports.env().file_type(std::filesystem::path(candidate));
  records::JsonWriter out;
  if (type && *type == pipeline::FileType::Regular) {
    out.string(candidate);
  } else {
    out.null();
  }
  return out.take();
}

}  // namespace vq::commands
