// Reading a command's arguments by key and kind, with the shell's own error
// when one is missing or ill-typed (in English, as the shell speaks):
//   command `{cmd}`: missing argument `{key}`
//   command `{cmd}`: argument `{key}`: expected {kind}
// An error never quotes the value.
//
// Numbers are read from the parsed token itself, never through a
// conversion: u16/u32/u64 take only an unsigned integer token in range (no
// 1.0, no 1e0, no -1), f32 takes any number finite as a 32-bit float. A key
// given twice (anywhere under an argument) makes that argument ill-typed.
// Arguments that are not an object have no keys.
//
// Used by one command on one thread.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "secret_text.h"
#include "vq/commands/dispatcher.h"
#include "vq/detect/category.h"
#include "vq/detect/options.h"
#include "vq/records/output.h"

namespace vq::commands {

// Conversions of one JSON value; nothing when it is not of the kind.
[[nodiscard]] std::optional<std::uint64_t> json_unsigned(const nlohmann::json& value, std::uint64_t max);
[[nodiscard]] std::optional<float> json_f32(const nlohmann::json& value);
// "masquer" or "pseudonymiser".
[[nodiscard]] std::optional<records::ExportMode> deserialize_mode(const nlohmann::json& value);

class ArgumentReader {
 public:
  // Requires: `arguments` outlives the reader.
  ArgumentReader(std::string_view command, Arguments& arguments) : command_(command), arguments_(arguments) {}

  template <typename T>
  using Read = std::expected<T, std::string>;

  [[nodiscard]] Read<std::string> text(std::string_view key);
  [[nodiscard]] Read<std::optional<std::string>> optional_text(std::string_view key);
  [[nodiscard]] Read<std::uint16_t> u16(std::string_view key);
  [[nodiscard]] Read<std::uint32_t> u32(std::string_view key);
  // Missing or null: nothing.
  [[nodiscard]] Read<std::optional<std::uint32_t>> optional_u32(std::string_view key);
  [[nodiscard]] Read<std::uint64_t> u64(std::string_view key);
  [[nodiscard]] Read<float> f32(std::string_view key);
  [[nodiscard]] Read<bool> boolean(std::string_view key);
  // Missing or null: false.
  [[nodiscard]] Read<bool> optional_boolean(std::string_view key);
  [[nodiscard]] Read<std::vector<std::string>> texts(std::string_view key);
  [[nodiscard]] Read<detect::TermList> terms(std::string_view key);
  // Missing or null: the empty list.
  [[nodiscard]] Read<detect::TermList> optional_terms(std::string_view key);
  [[nodiscard]] Read<records::ExportMode> mode(std::string_view key);
  [[nodiscard]] Read<detect::Category> category(std::string_view key);
  // An array of exactly two f32; missing or null: nothing.
  [[nodiscard]] Read<std::optional<std::pair<float, float>>> optional_point(std::string_view key);
  // Taken out of the arguments, whose copy is zeroed.
  [[nodiscard]] Read<SecretText> secret(std::string_view key);
  [[nodiscard]] Read<std::optional<SecretText>> optional_secret(std::string_view key);

  // The raw value for records read by their own command; nothing when
  // missing or null. A repeated key under it is an error of `kind`.
  [[nodiscard]] Read<const nlohmann::json*> optional_value(std::string_view key, std::string_view kind);
  [[nodiscard]] Read<const nlohmann::json*> value(std::string_view key, std::string_view kind);
  // As optional_value, for a record holding a secret its reader takes out.
  [[nodiscard]] Read<nlohmann::json*> optional_record(std::string_view key, std::string_view kind);

  [[nodiscard]] std::string missing(std::string_view key) const;
  [[nodiscard]] std::string expected(std::string_view key, std::string_view kind) const;

 private:
  // The member, nothing when missing; an error when given twice.
  [[nodiscard]] Read<nlohmann::json*> find(std::string_view key, std::string_view kind);
  template <typename T, typename F>
  Read<T> required(std::string_view key, std::string_view kind, F convert);

  std::string_view command_;
  Arguments& arguments_;
};

}  // namespace vq::commands
