// The batch's records as the page reads and sends them: an Item, the
// Summary that the batch answers and the report reads back (its "table" in
// the form of table_records.h).
//
// Pure functions of their arguments; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "vq/pipeline/batch.h"
#include "vq/records/json_writer.h"
#include "vq/table/table.h"

namespace vq::commands {

struct Summary {
  std::vector<pipeline::Item> items;
  std::vector<table::Correspondence> table;
};

// {"source","name","output","status","message","detections","treated","warnings"}.
void serialize_item(records::JsonWriter& out, const pipeline::Item& item);
// {"items":[...],"table":[...]}.
[[nodiscard]] std::string serialize_summary(const Summary& summary);

// A Summary as serialize_summary writes it: "items" and "table" required;
// in an Item every key but "output" (text, null or absent) required, counts
// whole numbers from 0, "status" one of the five words exactly. Other keys
// are ignored. Nothing when the value is not of that form.
[[nodiscard]] std::optional<Summary> deserialize_summary(const nlohmann::json& value);

}  // namespace vq::commands
