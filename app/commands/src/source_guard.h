// The one rule for "is this destination the user's document?": the same path
// component by component (a doubled or trailing separator or a "." makes no
// difference), or, when the destination exists, the same file once links are
// followed (device and inode) — so a link to the document or to its folder,
// a path through "..", and a hard link are all the document.
//
// Reads file metadata through the Env; any thread the Env allows.
#pragma once

#include <string_view>

#include "vq/pipeline/env.h"

namespace vq::commands {

[[nodiscard]] bool writes_over(pipeline::Env& env, std::string_view destination, std::string_view source);

}  // namespace vq::commands
