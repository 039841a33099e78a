// Commands not built yet: each answers an internal error. Replaced by a file
// of their own defining the same functions.
#include "commands.h"

namespace vq::commands {

Answer lister_lot(CommandContext& context, Arguments&) { return not_built(context); }
Answer lancer_lot(CommandContext& context, Arguments&) { return not_built(context); }
Answer enregistrer_rapport_lot(CommandContext& context, Arguments&) { return not_built(context); }

}  // namespace vq::commands
