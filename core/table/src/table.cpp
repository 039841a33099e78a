/*
 * Creates tables and merges correspondences into existing ones, with the pseudonym as the key. A
 * known pseudonym gains only the values it lacks and keeps its own category; an unknown one is
 * appended whole, so entries already present keep their order.
 */
#include "vq/table/table.h"

#include <chrono>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace vq::table {
namespace {

std::uint64_t seconds_since_epoch() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  // A clock set before 1970 gives 0 instead of wrapping to a huge unsigned value.
  return seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0;
}

void merge_values(std::vector<std::string>& target, const std::vector<std::string>& incoming) {
  if (incoming.empty()) return;
  // Reserving first keeps the views below valid while values are appended.
  target.reserve(target.size() + incoming.size());
  std::unordered_set<std::string_view> present(target.begin(), target.end());
  for (const std::string& value : incoming) {
    // The set grows with the target, so repeats within `incoming` drop out too: {a} merged with
    // {b, b, a} gives {a, b}.
    if (present.insert(value).second) target.push_back(value);
  }
}

}  // namespace

Table new_table(std::string_view document, std::vector<Correspondence> entries) {
  Table table;
  table.version = 1;
  table.document = std::string(document);
  table.created = seconds_since_epoch();
  table.entries = std::move(entries);
  return table;
}

void merge_into_table(std::vector<Correspondence>& target, std::span<const Correspondence> incoming) {
  if (incoming.empty()) return;
  // No reallocation during the call, so the pseudonym views stay valid.
  target.reserve(target.size() + incoming.size());
  std::unordered_map<std::string_view, std::size_t> index_of;
  index_of.reserve(target.size() + incoming.size());
  // try_emplace keeps the first index when `target` already repeats a pseudonym.
  for (std::size_t i = 0; i < target.size(); ++i) index_of.try_emplace(target[i].pseudonym, i);

  for (const Correspondence& entry : incoming) {
    const auto found = index_of.find(entry.pseudonym);
    if (found != index_of.end()) {
      merge_values(target[found->second].values, entry.values);
      continue;
    }
    target.push_back(entry);
    // Indexed at once, so a later repeat in `incoming` merges here.
    index_of.emplace(target.back().pseudonym, target.size() - 1);
  }
}

}  // namespace vq::table
