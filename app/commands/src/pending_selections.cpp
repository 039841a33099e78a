// Commands not built yet: each answers an internal error. Replaced by a file
// of their own defining the same functions.
#include "commands.h"

namespace vq::commands {

Answer selection_texte(CommandContext& context, Arguments&) { return not_built(context); }
Answer selection_cellules(CommandContext& context, Arguments&) { return not_built(context); }
Answer selection_manuelle(CommandContext& context, Arguments&) { return not_built(context); }

}  // namespace vq::commands
