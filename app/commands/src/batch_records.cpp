/*
 * Turns batch results into JSON text and reads them back from parsed JSON. Writing goes from
 * serialize_summary through serialize_item for each file, then hands the table to
 * serialize_table_entries. Reading takes the same path in reverse and is all or nothing: one bad
 * member rejects its item, and one bad item or table rejects the whole summary. Key names are
 * spelled separately on each side, so a renamed key must change in both.
 */
#include "batch_records.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "arguments.h"
#include "table_records.h"

namespace vq::commands {
namespace {

// A missing key and a value of another type both give nothing; an empty string is a value and
// passes.
std::optional<std::string> text_member(const nlohmann::json& object, std::string_view key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// One element that is not text rejects the whole list, while an empty array gives an empty list
// rather than nothing.
std::optional<std::vector<std::string>> texts_member(const nlohmann::json& object, std::string_view key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_array()) return std::nullopt;
  std::vector<std::string> out;
  out.reserve(it->size());
  for (const auto& element : *it) {
    if (!element.is_string()) return std::nullopt;
    out.push_back(element.get<std::string>());
  }
  return out;
}

std::optional<std::uint64_t> count_member(const nlohmann::json& object, std::string_view key) {
  const auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  return json_unsigned(*it, std::numeric_limits<std::uint64_t>::max());
}

// The word's position in ITEM_STATUS_WORDS becomes the status code: a word found at index 2 gives
// code 2. The words must therefore stay in the order of the enum. An unknown word is refused
// before the cast, which matters because the report indexes its own word table with this code.
std::optional<pipeline::ItemStatus> status_member(const nlohmann::json& object) {
  const auto word = text_member(object, "status");
  if (!word) return std::nullopt;
  const auto& words = pipeline::ITEM_STATUS_WORDS;
  const auto found = std::ranges::find(words, *word);
  if (found == words.end()) return std::nullopt;
  return static_cast<pipeline::ItemStatus>(found - words.begin());
}

std::optional<pipeline::Item> deserialize_item(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  pipeline::Item item;
  auto source = text_member(value, "source");
  auto name = text_member(value, "name");
  auto message = text_member(value, "message");
  const auto status = status_member(value);
  const auto detections = count_member(value, "detections");
  const auto treated = count_member(value, "treated");
  auto warnings = texts_member(value, "warnings");
  // All required members are tested before the first dereference below, since reading an empty
  // optional is undefined.
  if (!source || !name || !message || !status || !detections || !treated || !warnings) return std::nullopt;
  // Absent and null both leave item.output empty; any other value that is not text rejects the
  // item.
  if (const auto output = value.find("output"); output != value.end() && !output->is_null()) {
    if (!output->is_string()) return std::nullopt;
    item.output = output->get<std::string>();
  }
  item.source = std::move(*source);
  item.name = std::move(*name);
  item.status = *status;
  item.message = std::move(*message);
  item.detections = *detections;
  item.treated = *treated;
  item.warnings = std::move(*warnings);
  return item;
}

}  // namespace

// Writes one complete object, so the caller must already be where a value is allowed: after a key
// in the progress event, inside the array in serialize_summary.
void serialize_item(records::JsonWriter& out, const pipeline::Item& item) {
  out.begin_object();
  out.key("source");
  out.string(item.source);
  out.key("name");
  out.string(item.name);
  out.key("output");
  out.string_or_null(item.output);
  out.key("status");
  out.string(pipeline::item_status_word(item.status));
  out.key("message");
  out.string(item.message);
  out.key("detections");
  out.number(item.detections);
  out.key("treated");
  out.number(item.treated);
  out.key("warnings");
  out.begin_array();
  for (const auto& warning : item.warnings) out.string(warning);
  out.end_array();
  out.end_object();
}

std::string serialize_summary(const Summary& summary) {
  records::JsonWriter out;
  out.begin_object();
  out.key("items");
  out.begin_array();
  for (const auto& item : summary.items) serialize_item(out, item);
  out.end_array();
  out.key("table");
  serialize_table_entries(summary.table, out);
  out.end_object();
  return out.take();
}

std::optional<Summary> deserialize_summary(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto items = value.find("items");
  const auto entries = value.find("table");
  // Only the presence of "table" is checked here; its form is judged by
  // deserialize_correspondences below.
  if (items == value.end() || !items->is_array() || entries == value.end()) return std::nullopt;
  Summary summary;
  summary.items.reserve(items->size());
  for (const auto& element : *items) {
    auto item = deserialize_item(element);
    if (!item) return std::nullopt;
    summary.items.push_back(std::move(*item));
  }
  auto table = deserialize_correspondences(*entries);
  if (!table) return std::nullopt;
  summary.table = std::move(*table);
  return summary;
}

}  // namespace vq::commands
