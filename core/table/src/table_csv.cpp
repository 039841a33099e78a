/*
 * Writes correspondences as semicolon-separated CSV: a UTF-8 byte order mark, a header line, then
 * one line per entry with its three fields quoted. csv_quote applies the same quoting to a single
 * field.
 */
#include "vq/table/table.h"

namespace vq::table {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kHeader = "pseudonyme;categorie;valeurs\n";
constexpr std::string_view kValueSeparator = " | ";

void append_quoted(std::string& out, std::string_view field) {
  out.push_back('"');
  for (const char c : field) {
    if (c == '"') {
      // A quote inside a field is doubled: a"b is written as "a""b".
      out.append("\"\"");
    } else if (c == '\r' || c == '\n') {
      // A line break would split the row for simple readers; CR LF becomes two spaces.
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  out.push_back('"');
}

}  // namespace

std::string csv_quote(std::string_view field) {
  std::string out;
  out.reserve(field.size() + 2);
  append_quoted(out, field);
  return out;
}

std::string export_table_csv(std::span<const Correspondence> entries) {
  std::string out;
  std::size_t estimate = kBom.size() + kHeader.size();
  for (const Correspondence& e : entries) {
    // The 9 is six quotes, two semicolons and the line feed. Doubled quotes are not counted, so
    // the string may still grow.
    estimate += e.pseudonym.size() + e.category.size() + 9;
    for (const std::string& v : e.values) estimate += v.size() + kValueSeparator.size();
  }
  out.reserve(estimate);
  out.append(kBom);
  out.append(kHeader);

  std::string joined;
  for (const Correspondence& e : entries) {
    append_quoted(out, e.pseudonym);
    out.push_back(';');
    append_quoted(out, e.category);
    out.push_back(';');
    // The values are joined first and quoted as one field, so a " | " inside a
    // value is indistinguishable from a separator; readers of the CSV accept that.
    joined.clear();
    for (std::size_t i = 0; i < e.values.size(); ++i) {
      if (i > 0) joined.append(kValueSeparator);
      joined.append(e.values[i]);
    }
    append_quoted(out, joined);
    out.push_back('\n');
  }
  return out;
}

}  // namespace vq::table
