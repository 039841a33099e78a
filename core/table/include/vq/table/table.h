// The correspondence table: which pseudonym replaced which texts of a source,
// its compact JSON text (the plaintext of the sealed file), its CSV export and
// the merging of the entries of several documents into one table.
//
// A Table owns its texts and entries and refers to nothing else; copy it
// freely. Every function here is pure and may be called from any thread.
// Texts are UTF-8.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vq::table {

struct Correspondence {
  std::string pseudonym;            // exactly as written into the output, e.g. "[PERSONNE_1]"
  std::string category;             // display label of the category, e.g. "Nom de personne"
  std::vector<std::string> values;  // the source texts it replaced, each once

  bool operator==(const Correspondence&) const = default;
};

struct Table {
  std::uint32_t version = 1;
  std::string document;  // what the table was made from
  std::uint64_t created = 0;  // seconds since 1970-01-01 UTC
  std::vector<Correspondence> entries;

  bool operator==(const Table&) const = default;
};

// Version 1, created now (whole seconds; a clock before 1970 gives 0).
[[nodiscard]] Table new_table(std::string_view document, std::vector<Correspondence> entries);

// Compact JSON: members in declared order, no blanks, minimal escapes
// (documented in doc/sealed_table_format.md).
[[nodiscard]] std::string table_to_json(const Table& table);

// Reads a table from JSON text, objects or positional arrays, members in any
// order. The error names the first fault and ends "at line L column C".
[[nodiscard]] std::expected<Table, std::string> parse_table_json(std::span<const std::uint8_t> json);
[[nodiscard]] std::expected<Table, std::string> parse_table_json(std::string_view json);

// Folds `incoming` into `target`: one entry per pseudonym (byte-exact
// comparison); an existing entry gains the values it lacks and keeps its
// category; a new pseudonym is appended as it is.
void merge_into_table(std::vector<Correspondence>& target, std::span<const Correspondence> incoming);

// UTF-8 with byte-order mark, header "pseudonyme;categorie;valeurs", one LF-ended
// line per entry with every field quoted and the values joined by " | ".
[[nodiscard]] std::string export_table_csv(std::span<const Correspondence> entries);

// The field between double quotes, inner quotes doubled, CR and LF each made a space.
[[nodiscard]] std::string csv_quote(std::string_view field);

}  // namespace vq::table
