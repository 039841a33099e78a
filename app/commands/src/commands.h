// The bodies of the thirty commands, each `Answer name(CommandContext&,
// Arguments&)`: it reads its arguments, does its work under the state's
// locks and returns its JSON answer or its error text. The dispatcher calls
// a body on the thread its row of the name table says, and turns an escaping
// exception into "Erreur interne : …".
//
// Bodies are called from the command thread and from task threads at once;
// they meet only in the AppState.
#pragma once

#include <string_view>

#include "vq/commands/app_state.h"
#include "vq/commands/dispatcher.h"
#include "vq/commands/ports.h"

namespace vq::commands {

struct CommandContext {
  AppState& state;
  Ports& ports;
  const Settings& settings;
  std::string_view command;  // the name invoked, for argument errors
};

using CommandBody = Answer (*)(CommandContext&, Arguments&);

// The answer of a command that answers no value.
inline constexpr std::string_view kNullAnswer = "null";

// Catalogues.
Answer profils(CommandContext&, Arguments&);
Answer types_documents(CommandContext&, Arguments&);
// Opening.
Answer ouvrir_document(CommandContext&, Arguments&);
Answer ouvrir_exemple(CommandContext&, Arguments&);
// The current document.
Answer activer_document(CommandContext&, Arguments&);
Answer fermer_document(CommandContext&, Arguments&);
Answer definir_termes(CommandContext&, Arguments&);
Answer retirer_selection(CommandContext&, Arguments&);
// Hand selections.
Answer selection_texte(CommandContext&, Arguments&);
Answer selection_cellules(CommandContext&, Arguments&);
Answer selection_manuelle(CommandContext&, Arguments&);
// Page, word and cell views.
Answer rendu_page(CommandContext&, Arguments&);
Answer mots_page(CommandContext&, Arguments&);
Answer cellules_onglet(CommandContext&, Arguments&);
// Export.
Answer exporter(CommandContext&, Arguments&);
Answer nom_par_defaut(CommandContext&, Arguments&);
Answer exporter_tous(CommandContext&, Arguments&);
// Correspondence tables.
Answer enregistrer_table(CommandContext&, Arguments&);
Answer ouvrir_table(CommandContext&, Arguments&);
Answer utiliser_table_document(CommandContext&, Arguments&);
Answer fermer_table(CommandContext&, Arguments&);
Answer chercher_table(CommandContext&, Arguments&);
// Restore.
Answer restaurer_texte(CommandContext&, Arguments&);
Answer restaurer_fichier(CommandContext&, Arguments&);
// Update check and links.
Answer verifier_mises_a_jour(CommandContext&, Arguments&);
Answer ouvrir_lien(CommandContext&, Arguments&);
// Batch.
Answer lister_lot(CommandContext&, Arguments&);
Answer lancer_lot(CommandContext&, Arguments&);
Answer arreter_lot(CommandContext&, Arguments&);
Answer enregistrer_rapport_lot(CommandContext&, Arguments&);

}  // namespace vq::commands
