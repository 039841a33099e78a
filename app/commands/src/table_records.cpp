/*
 * Turns correspondence entries, a table's summary and a restore's result into JSON, and reads
 * entries back from parsed JSON. Entries and the restore result are appended to the writer the
 * caller passes in, while the summary uses its own writer and returns the text. Reading is all or
 * nothing: one misshapen element discards the entries already gathered.
 */
#include "table_records.h"

namespace vq::commands {
namespace {

// The pointer refers into `object`, so it holds only while that value lives unchanged. Null stands
// alike for a missing key and for a value that is not a text.
const std::string* member_text(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return nullptr;
  return &it->get_ref<const std::string&>();
}

}  // namespace

void serialize_table_entries(std::span<const table::Correspondence> entries, records::JsonWriter& out) {
  out.begin_array();
  for (const table::Correspondence& entry : entries) {
    out.begin_object();
    out.key("pseudonym");
    out.string(entry.pseudonym);
    out.key("category");
    out.string(entry.category);
    out.key("values");
    out.begin_array();
    for (const std::string& value : entry.values) out.string(value);
    out.end_array();
    out.end_object();
  }
  out.end_array();
}

std::optional<std::vector<table::Correspondence>> deserialize_correspondences(const nlohmann::json& value) {
  if (!value.is_array()) return std::nullopt;
  std::vector<table::Correspondence> entries;
  entries.reserve(value.size());
  for (const nlohmann::json& element : value) {
    if (!element.is_object()) return std::nullopt;
    const std::string* pseudonym = member_text(element, "pseudonym");
    const std::string* category = member_text(element, "category");
    const auto values = element.find("values");
    // The missing key is tested before `values` is dereferenced, since end() refers to no element.
    if (pseudonym == nullptr || category == nullptr || values == element.end() || !values->is_array()) {
      return std::nullopt;
    }
    table::Correspondence entry{*pseudonym, *category, {}};
    entry.values.reserve(values->size());
    // An empty list passes: "values":[] gives an entry without values.
    for (const nlohmann::json& text : *values) {
      if (!text.is_string()) return std::nullopt;
      entry.values.push_back(text.get_ref<const std::string&>());
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::string serialize_table_view(const table::Table& table) {
  records::JsonWriter out;
  out.begin_object();
  out.key("document");
  out.string(table.document);
  out.key("created");
  out.number(table.created);
  out.key("entries");
  out.number(std::uint64_t{table.entries.size()});
  out.end_object();
  return out.take();
}

void serialize_restore_report(std::size_t replaced, std::span<const std::string> unknown, records::JsonWriter& out) {
  out.begin_object();
  out.key("replaced");
  out.number(std::uint64_t{replaced});
  out.key("unknown");
  out.begin_array();
  // With no unknown pseudonym the key still holds [], not null.
  for (const std::string& pseudonym : unknown) out.string(pseudonym);
  out.end_array();
  out.end_object();
}

}  // namespace vq::commands
