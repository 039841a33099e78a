// Commands not built yet: each answers an internal error. Replaced by a file
// of their own defining the same functions.
#include "commands.h"

namespace vq::commands {

Answer verifier_mises_a_jour(CommandContext& context, Arguments&) { return not_built(context); }
Answer ouvrir_lien(CommandContext& context, Arguments&) { return not_built(context); }

}  // namespace vq::commands
