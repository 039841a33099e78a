// The records the page sends with "exporter_tous": one TabChoice per chosen
// document ({"id", "ids"} or [id, ids]) and the optional TablesChoice
// ({"separees", "format", "mot_de_passe"} or its three values in order),
// whose password is taken out of the arguments as a secret.
//
// Used by one command on one thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "arguments.h"
#include "secret_text.h"

namespace vq::commands {

struct TabChoice {
  std::uint32_t id = 0;
  std::vector<std::string> ids;
};

struct TablesChoice {
  bool separate = false;  // "separees": one table file per document
  std::string format;  // "csv" exactly for CSV tables; anything else seals
  std::optional<SecretText> password;  // "mot_de_passe"
};

[[nodiscard]] ArgumentReader::Read<std::vector<TabChoice>> read_tab_choices(ArgumentReader& args,
                                                                            std::string_view key);
// Missing or null: nothing.
[[nodiscard]] ArgumentReader::Read<std::optional<TablesChoice>> read_tables_choice(ArgumentReader& args,
                                                                                   std::string_view key);

}  // namespace vq::commands
