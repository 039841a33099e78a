// The table's records over the JSON reader: a record is an object (members
// in any order, unknown ones skipped, each of its own exactly once) or a
// positional array with exactly its members, in declared order.
#include <array>
#include <string>

#include "json_reader.h"
#include "vq/table/table.h"

namespace vq::table {
namespace {

using detail::JsonFault;
using detail::JsonRead;
using detail::JsonReader;

// Reads one record whose members are given in declared order: `read_member(i)`
// reads the value of member i into the record under construction.
template <std::size_t N, class ReadMember>
JsonRead<bool> read_record(JsonReader& in, std::string_view record_name,
                           const std::array<std::string_view, N>& members, ReadMember read_member) {
  const std::string expected = "struct " + std::string(record_name);
  if (in.at_end() || (!in.opens_with('{') && !in.opens_with('['))) {
    // Neither form opens here, so this call is made for its fault, which names the record.
    auto k = in.expect_kind('{', expected);
    if (!k) return k;
  }

  if (in.opens_with('[')) {
    auto e = in.enter();
    if (!e) return e;
    bool first = true;
    // In an array the position alone names the member: element i is read as member i.
    for (std::size_t i = 0; i < N; ++i) {
      auto more = in.next_element(first);
      if (!more) return more;
      if (!*more) {
        // With i members read, the array ended early: two elements for a Correspondence give
        // "invalid length 2, expected struct Correspondence with 3 elements".
        return std::unexpected(JsonFault{
            "invalid length " + std::to_string(i) + ", expected " + expected + " with " + std::to_string(N) + " elements", in.offset()});
      }
      auto m = read_member(i);
      if (!m) return m;
    }
    // The array must end after N members; an extra element is refused, unlike an unknown member of
    // an object.
    auto more = in.next_element(first);
    if (!more) return more;
    if (*more) {
      return std::unexpected(JsonFault{
          "invalid length, expected " + expected + " with " + std::to_string(N) + " elements", in.offset() + 1});
    }
    return true;
  }

  auto e = in.enter();
  if (!e) return e;
  std::array<bool, N> seen{};
  for (bool first = true;;) {
    auto name = in.next_member(first);
    if (!name) return std::unexpected(name.error());
    if (!*name) break;
    std::size_t i = 0;
    while (i < N && members[i] != **name) ++i;
    // The search ran past the last known name. The value must still be consumed, or the next read
    // would start in the middle of this member.
    if (i == N) {
      auto skipped = in.skip_value();
      if (!skipped) return skipped;
      continue;
    }
    // Checked before the value is read, so a repeat never overwrites the first one.
    if (seen[i]) return std::unexpected(JsonFault{"duplicate field `" + std::string(members[i]) + "`", in.offset()});
    seen[i] = true;
    auto m = read_member(i);
    if (!m) return m;
  }
  // Absent members are reported in declared order, one at a time: an object holding only "values"
  // fails on `pseudonym`, not on `category`.
  for (std::size_t i = 0; i < N; ++i) {
    if (!seen[i]) return std::unexpected(JsonFault{"missing field `" + std::string(members[i]) + "`", in.offset()});
  }
  return true;
}

// Moves a value that was read into its field, or passes its fault on. This gives text, number and
// list reads the one result type that read_record expects from read_member.
template <class T>
JsonRead<bool> store(JsonRead<T> value, T& into) {
  if (!value) return std::unexpected(value.error());
  into = std::move(*value);
  return true;
}

JsonRead<Correspondence> read_entry(JsonReader& in) {
  static constexpr std::array<std::string_view, 3> kMembers = {"pseudonym", "category", "values"};
  Correspondence entry;
  // The case numbers are positions in kMembers: changing the order of one without the other would
  // put values in the wrong fields.
  auto r = read_record(in, "Correspondence", kMembers, [&](std::size_t i) -> JsonRead<bool> {
    switch (i) {
      case 0: return store(in.read_text("a string"), entry.pseudonym);
      case 1: return store(in.read_text("a string"), entry.category);
      default: return store(in.read_list<std::string>([&] { return in.read_text("a string"); }), entry.values);
    }
  });
  if (!r) return std::unexpected(r.error());
  return entry;
}

JsonRead<Table> read_table(JsonReader& in) {
  static constexpr std::array<std::string_view, 4> kMembers = {"version", "document", "created", "entries"};
  Table table;
  auto r = read_record(in, "Table", kMembers, [&](std::size_t i) -> JsonRead<bool> {
    switch (i) {
      case 0: return store(in.read_u32(), table.version);
      case 1: return store(in.read_text("a string"), table.document);
      case 2: return store(in.read_u64(), table.created);
      // Each entry goes through read_record again, so objects and positional arrays may be mixed
      // within one list.
      default: return store(in.read_list<Correspondence>([&] { return read_entry(in); }), table.entries);
    }
  });
  if (!r) return std::unexpected(r.error());
  return table;
}

}  // namespace

std::expected<Table, std::string> parse_table_json(std::string_view json) {
  JsonReader in(json);
  // read_record looks for '{' or '[' right at the current position, so leading blanks have to go
  // first.
  in.skip_blanks();
  auto table = read_table(in);
  // Faults travel up as a message and an offset; only here does the reader turn them into the
  // caller's text.
  if (!table) return std::unexpected(in.describe(table.error()));
  // A complete table followed by further content is an error, not a success that ignores the rest.
  auto end = in.expect_end();
  if (!end) return std::unexpected(in.describe(end.error()));
  return std::move(*table);
}

std::expected<Table, std::string> parse_table_json(std::span<const std::uint8_t> json) {
  return parse_table_json(std::string_view(reinterpret_cast<const char*>(json.data()), json.size()));
}

}  // namespace vq::table
