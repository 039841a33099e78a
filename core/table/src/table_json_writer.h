// The compact JSON writer of a table, over any byte sink, so that the sealed
// file can first measure the text and then write it into one buffer of exactly
// that size (a buffer that never grows leaves no stray copy of the plaintext).
//
// Pure functions; any thread.
#pragma once

#include <charconv>
#include <cstdint>
#include <string_view>

#include "vq/table/table.h"

namespace vq::table::detail {

// Counts bytes instead of writing them.
struct CountingSink {
  std::size_t size = 0;
  void put(char) { ++size; }
  void put(std::string_view s) { size += s.size(); }
};

// Appends to a container of chars (std::string, a vector with any allocator).
template <class Container>
struct AppendingSink {
  Container& out;
  void put(char c) { out.push_back(c); }
  void put(std::string_view s) { out.insert(out.end(), s.begin(), s.end()); }
};

template <class Sink>
void emit_json_string(Sink& sink, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  sink.put('"');
  std::size_t run = 0;  // start of the bytes copied as they are
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    sink.put(text.substr(run, i - run));
    run = i + 1;
    switch (c) {
      case '"': sink.put("\\\""); break;
      case '\\': sink.put("\\\\"); break;
      case '\b': sink.put("\\b"); break;
      case '\t': sink.put("\\t"); break;
      case '\n': sink.put("\\n"); break;
      case '\f': sink.put("\\f"); break;
      case '\r': sink.put("\\r"); break;
      default: {
        const char escape[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
        sink.put(std::string_view(escape, 6));
      }
    }
  }
  sink.put(text.substr(run));
  sink.put('"');
}

template <class Sink>
void emit_json_unsigned(Sink& sink, std::uint64_t value) {
  char digits[20];
  const auto r = std::to_chars(digits, digits + sizeof digits, value);
  sink.put(std::string_view(digits, static_cast<std::size_t>(r.ptr - digits)));
}

template <class Sink>
void emit_table_json(Sink& sink, const Table& table) {
  sink.put("{\"version\":");
  emit_json_unsigned(sink, table.version);
  sink.put(",\"document\":");
  emit_json_string(sink, table.document);
  sink.put(",\"created\":");
  emit_json_unsigned(sink, table.created);
  sink.put(",\"entries\":[");
  for (std::size_t i = 0; i < table.entries.size(); ++i) {
    const Correspondence& e = table.entries[i];
    if (i > 0) sink.put(',');
    sink.put("{\"pseudonym\":");
    emit_json_string(sink, e.pseudonym);
    sink.put(",\"category\":");
    emit_json_string(sink, e.category);
    sink.put(",\"values\":[");
    for (std::size_t j = 0; j < e.values.size(); ++j) {
      if (j > 0) sink.put(',');
      emit_json_string(sink, e.values[j]);
    }
    sink.put("]}");
  }
  sink.put("]}");
}

[[nodiscard]] inline std::size_t table_json_size(const Table& table) {
  CountingSink counter;
  emit_table_json(counter, table);
  return counter.size;
}

}  // namespace vq::table::detail
