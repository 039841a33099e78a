// The JSON forms the table, export and restore commands exchange with the
// page: correspondence entries both ways, the view of a table opened for
// restoring, and the report of a restore.
//
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "vq/records/json_writer.h"
#include "vq/table/table.h"

namespace vq::commands {

// [{"pseudonym","category","values"}, …], keys in that order; [] when empty.
void serialize_table_entries(std::span<const table::Correspondence> entries, records::JsonWriter& out);

// A list of objects each holding "pseudonym" and "category" (texts) and
// "values" (a list of texts), in any order, other keys ignored; nothing when
// the value does not read so.
[[nodiscard]] std::optional<std::vector<table::Correspondence>> deserialize_correspondences(const nlohmann::json& value);

// {"document","created","entries"}, "entries" being the number of entries.
[[nodiscard]] std::string serialize_table_view(const table::Table& table);

// The bytes of a table file's text, viewed.
[[nodiscard]] inline std::span<const std::byte> as_bytes(std::string_view text) {
  return std::as_bytes(std::span(text.data(), text.size()));
}

// {"replaced","unknown"}.
void serialize_restore_report(std::size_t replaced, std::span<const std::string> unknown, records::JsonWriter& out);

}  // namespace vq::commands
