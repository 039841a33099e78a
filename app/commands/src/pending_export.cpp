// Commands not built yet: each answers an internal error. Replaced by a file
// of their own defining the same functions.
#include "commands.h"

namespace vq::commands {

Answer exporter(CommandContext& context, Arguments&) { return not_built(context); }
Answer nom_par_defaut(CommandContext& context, Arguments&) { return not_built(context); }
Answer exporter_tous(CommandContext& context, Arguments&) { return not_built(context); }

}  // namespace vq::commands
