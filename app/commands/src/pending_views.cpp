// Commands not built yet: each answers an internal error. Replaced by a file
// of their own defining the same functions.
#include "commands.h"

namespace vq::commands {

Answer rendu_page(CommandContext& context, Arguments&) { return not_built(context); }
Answer mots_page(CommandContext& context, Arguments&) { return not_built(context); }
Answer cellules_onglet(CommandContext& context, Arguments&) { return not_built(context); }

}  // namespace vq::commands
