// Commands not built yet: each answers an internal error. Replaced by a file
// of their own defining the same functions.
#include "commands.h"

namespace vq::commands {

Answer enregistrer_table(CommandContext& context, Arguments&) { return not_built(context); }
Answer ouvrir_table(CommandContext& context, Arguments&) { return not_built(context); }
Answer utiliser_table_document(CommandContext& context, Arguments&) { return not_built(context); }
Answer fermer_table(CommandContext& context, Arguments&) { return not_built(context); }
Answer chercher_table(CommandContext& context, Arguments&) { return not_built(context); }

}  // namespace vq::commands
