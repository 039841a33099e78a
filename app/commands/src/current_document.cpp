// Commands not built yet: each answers an internal error. Replaced by a file
// of their own defining the same functions.
#include "commands.h"

namespace vq::commands {

Answer activer_document(CommandContext& context, Arguments&) { return not_built(context); }
Answer fermer_document(CommandContext& context, Arguments&) { return not_built(context); }
Answer definir_termes(CommandContext& context, Arguments&) { return not_built(context); }
Answer retirer_selection(CommandContext& context, Arguments&) { return not_built(context); }

}  // namespace vq::commands
