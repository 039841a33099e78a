/*
 * Binds each command name to its body and to the place it runs, in one constant table searched on
 * every invoke. The row found travels by pointer into the queued job, which reads its name and
 * body later, perhaps on another thread; this works because the table has static storage and never
 * changes.
 */
#include "command_table.h"

namespace vq::commands {
namespace {

// The length comes from kCommandCount, not from the rows written: one row too many fails to
// compile, but a missing one compiles and leaves a last row with an empty name and a null body.
// Change the count and the rows together.
constexpr std::array<CommandRow, kCommandCount> kCommands{{
    {"profils", RunsOn::main, profils},
    {"types_documents", RunsOn::main, types_documents},
    {"ouvrir_document", RunsOn::task, ouvrir_document},
    {"ouvrir_exemple", RunsOn::task, ouvrir_exemple},
    {"activer_document", RunsOn::main, activer_document},
    {"fermer_document", RunsOn::main, fermer_document},
    {"definir_termes", RunsOn::task, definir_termes},
    {"retirer_selection", RunsOn::main, retirer_selection},
    {"selection_texte", RunsOn::main, selection_texte},
    {"selection_cellules", RunsOn::main, selection_cellules},
    {"selection_manuelle", RunsOn::task, selection_manuelle},
    {"rendu_page", RunsOn::main, rendu_page},
    {"mots_page", RunsOn::task, mots_page},
    {"cellules_onglet", RunsOn::task, cellules_onglet},
    {"exporter", RunsOn::task, exporter},
    {"nom_par_defaut", RunsOn::main, nom_par_defaut},
    {"exporter_tous", RunsOn::task, exporter_tous},
    {"enregistrer_table", RunsOn::task, enregistrer_table},
    {"ouvrir_table", RunsOn::task, ouvrir_table},
    {"utiliser_table_document", RunsOn::main, utiliser_table_document},
    {"fermer_table", RunsOn::main, fermer_table},
    {"chercher_table", RunsOn::main, chercher_table},
    {"restaurer_texte", RunsOn::main, restaurer_texte},
    {"restaurer_fichier", RunsOn::task, restaurer_fichier},
    {"verifier_mises_a_jour", RunsOn::task, verifier_mises_a_jour},
    {"ouvrir_lien", RunsOn::main, ouvrir_lien},
    {"lister_lot", RunsOn::main, lister_lot},
    {"lancer_lot", RunsOn::task, lancer_lot},
    {"arreter_lot", RunsOn::immediate, arreter_lot},
    {"enregistrer_rapport_lot", RunsOn::main, enregistrer_rapport_lot},
}};

}  // namespace

const std::array<CommandRow, kCommandCount>& command_table() { return kCommands; }

const CommandRow* find_command(std::string_view name) {
  for (const CommandRow& row : kCommands) {
    if (row.name == name) return &row;
  }
  // On null, Dispatcher::invoke returns false and the reply is never called.
  return nullptr;
}

}  // namespace vq::commands
