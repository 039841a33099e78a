/*
 * Measures the table's JSON first, then writes it into a string reserved at that size.
 */
#include "table_json_writer.h"

namespace vq::table {

std::string table_to_json(const Table& table) {
  std::string out;
  out.reserve(detail::table_json_size(table));
  detail::AppendingSink<std::string> sink{out};
  detail::emit_table_json(sink, table);
  return out;
}

}  // namespace vq::table
