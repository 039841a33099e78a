// Commands not built yet: each answers an internal error. Replaced by a file
// of their own defining the same functions.
#include "commands.h"

namespace vq::commands {

Answer restaurer_texte(CommandContext& context, Arguments&) { return not_built(context); }
Answer restaurer_fichier(CommandContext& context, Arguments&) { return not_built(context); }

}  // namespace vq::commands
