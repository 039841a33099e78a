/*
 * Turns the page's JSON for an export of several documents into typed choices. Both readers fetch
 * members through `field`, which hides whether a record came as an object or as an array in fixed
 * order. One badly shaped part refuses the whole argument, with an error built from the key and
 * the expected type. The tables reader also changes the arguments, since it removes the password
 * from them.
 */
#include "export_choices.h"

#include <limits>

namespace vq::commands {
namespace {

constexpr std::string_view kTabChoices = "a list of TabChoice";
constexpr std::string_view kTablesChoice = "a TablesChoice";

// The member of an object, or the element of the positional form.
template <typename Json>
Json* field(Json& record, const char* key, std::size_t index) {
  // Null stands for a missing member or an index past the end. A record that is not an object is
  // indexed as an array, so callers check the shape first.
  if (record.is_object()) {
    const auto it = record.find(key);
    return it == record.end() ? nullptr : &*it;
  }
  return index < record.size() ? &record[index] : nullptr;
}

std::optional<TabChoice> tab_choice(const nlohmann::json& record) {
  // [7, ["a", "b"]] and {"id": 7, "ids": ["a", "b"]} give the same choice. An array must have
  // exactly two elements, while unknown members of an object are ignored.
  if (!(record.is_object() || (record.is_array() && record.size() == 2))) return std::nullopt;
  const nlohmann::json* id = field(record, "id", 0);
  const nlohmann::json* ids = field(record, "ids", 1);
  if (id == nullptr || ids == nullptr || !ids->is_array()) return std::nullopt;
  // The upper bound is what lets the cast below keep the value whole.
  const auto number = json_unsigned(*id, std::numeric_limits<std::uint32_t>::max());
  if (!number) return std::nullopt;
  TabChoice choice{static_cast<std::uint32_t>(*number), {}};
  choice.ids.reserve(ids->size());
  for (const nlohmann::json& text : *ids) {
    if (!text.is_string()) return std::nullopt;
    choice.ids.push_back(text.get_ref<const std::string&>());
  }
  return choice;
}

}  // namespace

ArgumentReader::Read<std::vector<TabChoice>> read_tab_choices(ArgumentReader& args, std::string_view key) {
  auto found = args.value(key, kTabChoices);
  if (!found) return std::unexpected(found.error());
  const nlohmann::json& list = **found;
  if (!list.is_array()) return std::unexpected(args.expected(key, kTabChoices));
  std::vector<TabChoice> choices;
  choices.reserve(list.size());
  for (const nlohmann::json& record : list) {
    auto choice = tab_choice(record);
    if (!choice) return std::unexpected(args.expected(key, kTabChoices));
    choices.push_back(std::move(*choice));
  }
  return choices;
}

ArgumentReader::Read<std::optional<TablesChoice>> read_tables_choice(ArgumentReader& args, std::string_view key) {
  auto found = args.optional_record(key, kTablesChoice);
  if (!found) return std::unexpected(found.error());
  if (*found == nullptr) return std::optional<TablesChoice>();
  nlohmann::json& record = **found;
  if (!(record.is_object() || (record.is_array() && record.size() == 3))) {
    return std::unexpected(args.expected(key, kTablesChoice));
  }
  const nlohmann::json* separees = field(record, "separees", 0);
  const nlohmann::json* format = field(record, "format", 1);
  nlohmann::json* password = field(record, "mot_de_passe", 2);
  // The password leaves the arguments first, whatever else the record holds.
  std::optional<SecretText> secret;
  if (password != nullptr && password->is_string()) {
    secret = SecretText::take(password->get_ref<std::string&>());
    *password = nullptr;
  }
  // A string password has been replaced by null by now, so one that is still not null had the
  // wrong type and refuses the record.
  if (separees == nullptr || !separees->is_boolean() || format == nullptr || !format->is_string() ||
      (password != nullptr && !password->is_null())) {
    return std::unexpected(args.expected(key, kTablesChoice));
  }
  return std::optional<TablesChoice>(
      TablesChoice{separees->get<bool>(), format->get_ref<const std::string&>(), std::move(secret)});
}

}  // namespace vq::commands
