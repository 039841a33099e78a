// The one rule for "is this destination the user's document?": the same path
// component by component (a doubled or trailing separator or a "." makes no
// difference), or, when the destination exists, the same file once links are
// followed (device and inode) — so a link to the document or to its folder,
// a path through "..", and a hard link are all the document.
//
// And the writing of a file the user named: an existing file is replaced
// only when the call says so, otherwise refused with "« {name} » existe
// déjà." (the page asks the user, then calls again saying so).
//
// Reads file metadata through the Env; any thread the Env allows.
// open_document_paths takes `documents` alone, briefly.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vq/commands/app_state.h"
#include "vq/pipeline/env.h"

namespace vq::commands {

inline constexpr std::string_view kDocumentKept = "Choisissez un autre nom : le document d'origine n'est jamais écrasé.";

[[nodiscard]] bool writes_over(pipeline::Env& env, std::string_view destination, std::string_view source);

// The paths of the open documents, copied under `documents`.
// Requires: the caller holds no lock.
[[nodiscard]] std::vector<std::string> open_document_paths(AppState& state);

// Whether the destination would write over one of the paths.
[[nodiscard]] bool writes_over_any(pipeline::Env& env, std::string_view destination,
                                   std::span<const std::string> sources);

// Whether the call should be refused before any work because something is
// already at the destination and `replace` is false: "« {name} » existe
// déjà.". A later write_destination still refuses what appears meanwhile.
[[nodiscard]] std::expected<void, std::string> refuse_existing(pipeline::Env& env, std::string_view destination,
                                                               bool replace);

// Writes the whole file: over what is there when `replace`, else only as a
// new file ("« {name} » existe déjà." when the name is taken, a dangling link
// included). "Écriture impossible : {}" with the system's text on failure.
[[nodiscard]] std::expected<void, std::string> write_destination(pipeline::Env& env, std::string_view destination,
                                                                 std::span<const std::byte> bytes,
                                                                 pipeline::FileAccess access, bool replace);

}  // namespace vq::commands
