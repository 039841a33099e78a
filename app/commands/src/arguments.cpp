/*
 * Turns one command's parsed JSON arguments into typed values or an error text naming the command
 * and the argument. The readers go through find(), which tells an absent key from a refused one;
 * required() adds the missing-argument error and a conversion, while the optional readers treat an
 * absent key and a JSON null alike. Conversions are strict: a number is not accepted as text, nor
 * a text as a number. Reading a secret changes the arguments, since it empties the value it reads,
 * so such a key can be read only once.
 */
#include "arguments.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vq::commands {
namespace {

constexpr std::string_view kText = "a string";
constexpr std::string_view kBoolean = "a boolean";
constexpr std::string_view kTexts = "a list of strings";
constexpr std::string_view kMode = "\"masquer\" or \"pseudonymiser\"";
constexpr std::string_view kCategory = "a category key";
constexpr std::string_view kPoint = "a pair of f32";

// Above this a double rounds to infinity as a float (halfway between the
// largest float and 2^128).
constexpr double kFloatLimit = 3.4028235677973366e38;

// All or nothing: one element that is not a string refuses the whole list. [] gives an empty list,
// ["a", 1] gives nothing.
std::optional<std::vector<std::string>> string_list(const nlohmann::json& value) {
  if (!value.is_array()) return std::nullopt;
  std::vector<std::string> out;
  out.reserve(value.size());
  for (const auto& element : value) {
    if (!element.is_string()) return std::nullopt;
    out.push_back(element.get_ref<const std::string&>());
  }
  return out;
}

}  // namespace

std::optional<std::uint64_t> json_unsigned(const nlohmann::json& value, std::uint64_t max) {
  // The parser stores integers without a minus sign as unsigned, so 3 passes while -1 and 3.0 are
  // refused whatever their value.
  if (!value.is_number_unsigned()) return std::nullopt;
  const auto n = value.get_ref<const nlohmann::json::number_unsigned_t&>();
  if (n > max) return std::nullopt;
  return n;
}

std::optional<float> json_f32(const nlohmann::json& value) {
  double d = 0;
  // is_number_integer() is also true for unsigned values, so the unsigned case has to come first;
  // otherwise a number above 2^63-1 would be read through the signed type.
  if (value.is_number_unsigned()) {
    d = static_cast<double>(value.get_ref<const nlohmann::json::number_unsigned_t&>());
  } else if (value.is_number_integer()) {
    d = static_cast<double>(value.get_ref<const nlohmann::json::number_integer_t&>());
  } else if (value.is_number_float()) {
    d = value.get_ref<const nlohmann::json::number_float_t&>();
  } else {
    return std::nullopt;
  }
  // Tested before the cast so that the result is always a finite float: 1e39 is a valid double but
  // is refused here. A double just above the largest float and below the limit still rounds down
  // to that float.
  if (!std::isfinite(d) || std::fabs(d) >= kFloatLimit) return std::nullopt;
  return static_cast<float>(d);
}

// The words are compared exactly, so "Masquer" gives nothing, like a value that is not a string.
std::optional<records::ExportMode> deserialize_mode(const nlohmann::json& value) {
  if (!value.is_string()) return std::nullopt;
  const auto& word = value.get_ref<const std::string&>();
  if (word == "masquer") return records::ExportMode::mask;
  if (word == "pseudonymiser") return records::ExportMode::pseudonymise;
  return std::nullopt;
}

std::string ArgumentReader::missing(std::string_view key) const {
  return "command `" + std::string(command_) + "`: missing argument `" + std::string(key) + "`";
}

std::string ArgumentReader::expected(std::string_view key, std::string_view kind) const {
  return "command `" + std::string(command_) + "`: argument `" + std::string(key) + "`: expected " + std::string(kind);
}

// Has three outcomes: an error for a repeated key, a null pointer for an absent one, or a pointer
// to the value inside the arguments. The pointer is not const because secret() and
// optional_record() need to reach the value itself, not a copy.
ArgumentReader::Read<nlohmann::json*> ArgumentReader::find(std::string_view key, std::string_view kind) {
  auto& object = arguments_.value;
  // Arguments that are not an object count as having no keys, so required readers report a missing
  // argument and optional ones see an absent one.
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  if (it == object.end()) return nullptr;
  // The object holds only the last of the repeated values; refusing the key avoids acting on one
  // the page may not have meant. The error is the one for a value of the wrong kind.
  if (std::ranges::find(arguments_.repeated, key) != arguments_.repeated.end()) {
    return std::unexpected(expected(key, kind));
  }
  return &*it;
}

// Shared path of the mandatory readers: find, then convert, where an empty result means the wrong
// kind. A JSON null is a value that was found, so it reaches convert and is reported as
// "expected", not as "missing".
template <typename T, typename F>
ArgumentReader::Read<T> ArgumentReader::required(std::string_view key, std::string_view kind, F convert) {
  auto found = find(key, kind);
  if (!found) return std::unexpected(found.error());
  if (*found == nullptr) return std::unexpected(missing(key));
  std::optional<T> converted = convert(**found);
  if (!converted) return std::unexpected(expected(key, kind));
  return std::move(*converted);
}

ArgumentReader::Read<std::string> ArgumentReader::text(std::string_view key) {
  return required<std::string>(key, kText, [](const nlohmann::json& v) -> std::optional<std::string> {
    if (!v.is_string()) return std::nullopt;
    return v.get_ref<const std::string&>();
  });
}

ArgumentReader::Read<std::optional<std::string>> ArgumentReader::optional_text(std::string_view key) {
  auto found = find(key, kText);
  if (!found) return std::unexpected(found.error());
  // Absent and null both give an empty optional; "" remains a text that was given.
  if (*found == nullptr || (*found)->is_null()) return std::optional<std::string>();
  if (!(*found)->is_string()) return std::unexpected(expected(key, kText));
  return std::optional<std::string>((*found)->get_ref<const std::string&>());
}

ArgumentReader::Read<std::uint16_t> ArgumentReader::u16(std::string_view key) {
  return required<std::uint16_t>(key, "u16", [](const nlohmann::json& v) -> std::optional<std::uint16_t> {
    // The range is checked before the narrowing cast: 65535 passes, 65536 is refused instead of
    // wrapping to 0.
    const auto n = json_unsigned(v, std::numeric_limits<std::uint16_t>::max());
    if (!n) return std::nullopt;
    return static_cast<std::uint16_t>(*n);
  });
}

ArgumentReader::Read<std::uint32_t> ArgumentReader::u32(std::string_view key) {
  return required<std::uint32_t>(key, "u32", [](const nlohmann::json& v) -> std::optional<std::uint32_t> {
    const auto n = json_unsigned(v, std::numeric_limits<std::uint32_t>::max());
    if (!n) return std::nullopt;
    return static_cast<std::uint32_t>(*n);
  });
}

ArgumentReader::Read<std::optional<std::uint32_t>> ArgumentReader::optional_u32(std::string_view key) {
  auto found = find(key, "u32");
  if (!found) return std::unexpected(found.error());
  // Null has to be caught before json_unsigned, which would refuse it as a wrong kind.
  if (*found == nullptr || (*found)->is_null()) return std::optional<std::uint32_t>();
  const auto n = json_unsigned(**found, std::numeric_limits<std::uint32_t>::max());
  if (!n) return std::unexpected(expected(key, "u32"));
  return std::optional<std::uint32_t>(static_cast<std::uint32_t>(*n));
}

ArgumentReader::Read<std::uint64_t> ArgumentReader::u64(std::string_view key) {
  return required<std::uint64_t>(key, "u64", [](const nlohmann::json& v) {
    return json_unsigned(v, std::numeric_limits<std::uint64_t>::max());
  });
}

ArgumentReader::Read<float> ArgumentReader::f32(std::string_view key) {
  return required<float>(key, "f32", [](const nlohmann::json& v) { return json_f32(v); });
}

ArgumentReader::Read<bool> ArgumentReader::boolean(std::string_view key) {
  return required<bool>(key, kBoolean, [](const nlohmann::json& v) -> std::optional<bool> {
    if (!v.is_boolean()) return std::nullopt;
    return v.get<bool>();
  });
}

ArgumentReader::Read<bool> ArgumentReader::optional_boolean(std::string_view key) {
  auto found = find(key, kBoolean);
  if (!found) return std::unexpected(found.error());
  // An absent flag reads as false, so the caller cannot tell it from one given as false.
  if (*found == nullptr || (*found)->is_null()) return false;
  if (!(*found)->is_boolean()) return std::unexpected(expected(key, kBoolean));
  return (*found)->get<bool>();
}

ArgumentReader::Read<std::vector<std::string>> ArgumentReader::texts(std::string_view key) {
  return required<std::vector<std::string>>(key, kTexts, string_list);
}

ArgumentReader::Read<detect::TermList> ArgumentReader::terms(std::string_view key) { return texts(key); }

ArgumentReader::Read<detect::TermList> ArgumentReader::optional_terms(std::string_view key) {
  auto found = find(key, kTexts);
  if (!found) return std::unexpected(found.error());
  // An absent list and an empty one give the same result, no terms.
  if (*found == nullptr || (*found)->is_null()) return detect::TermList{};
  auto list = string_list(**found);
  if (!list) return std::unexpected(expected(key, kTexts));
  return std::move(*list);
}

ArgumentReader::Read<records::ExportMode> ArgumentReader::mode(std::string_view key) {
  return required<records::ExportMode>(key, kMode, deserialize_mode);
}

ArgumentReader::Read<detect::Category> ArgumentReader::category(std::string_view key) {
  return required<detect::Category>(key, kCategory, [](const nlohmann::json& v) -> std::optional<detect::Category> {
    if (!v.is_string()) return std::nullopt;
    return detect::category_from_key(v.get_ref<const std::string&>());
  });
}

ArgumentReader::Read<std::optional<std::pair<float, float>>> ArgumentReader::optional_point(std::string_view key) {
  using Point = std::optional<std::pair<float, float>>;
  auto found = find(key, kPoint);
  if (!found) return std::unexpected(found.error());
  if (*found == nullptr || (*found)->is_null()) return Point();
  const nlohmann::json& v = **found;
  // The length is checked before the elements are indexed. [1, 2.5] gives the pair (1, 2.5); [1]
  // and [1, 2, 3] are refused, as is a pair with one element that is not a number within float
  // range.
  if (!v.is_array() || v.size() != 2) return std::unexpected(expected(key, kPoint));
  const auto x = json_f32(v[0]);
  const auto y = json_f32(v[1]);
  if (!x || !y) return std::unexpected(expected(key, kPoint));
  return Point(std::pair{*x, *y});
}

ArgumentReader::Read<SecretText> ArgumentReader::secret(std::string_view key) {
  auto found = find(key, kText);
  if (!found) return std::unexpected(found.error());
  if (*found == nullptr) return std::unexpected(missing(key));
  if (!(*found)->is_string()) return std::unexpected(expected(key, kText));
  // The string is handed over by mutable reference from within the arguments, and its node is then
  // set to null so that the arguments no longer hold it. The key itself stays: a second secret()
  // on it reports "expected a string", and optional_secret() would see it as absent.
  SecretText secret = SecretText::take((*found)->get_ref<std::string&>());
  **found = nullptr;
  return secret;
}

ArgumentReader::Read<std::optional<SecretText>> ArgumentReader::optional_secret(std::string_view key) {
  auto found = find(key, kText);
  if (!found) return std::unexpected(found.error());
  // Null is settled here because secret() refuses it. The call below looks the key up again and
  // does the taking.
  if (*found == nullptr || (*found)->is_null()) return std::optional<SecretText>();
  auto secret = this->secret(key);
  if (!secret) return std::unexpected(secret.error());
  return std::optional<SecretText>(std::move(*secret));
}

// Hands out a pointer into the arguments, without a copy or a check of the value's kind; kind
// serves only the error for a repeated key. The caller checks the value and must not use the
// pointer once the arguments are gone.
ArgumentReader::Read<const nlohmann::json*> ArgumentReader::optional_value(std::string_view key,
                                                                           std::string_view kind) {
  auto found = find(key, kind);
  if (!found) return std::unexpected(found.error());
  if (*found == nullptr || (*found)->is_null()) return static_cast<const nlohmann::json*>(nullptr);
  return static_cast<const nlohmann::json*>(*found);
}

// Unlike optional_value(), a JSON null is returned as a value, so the pointer is not null on
// success but may point to a null the caller has to handle.
ArgumentReader::Read<const nlohmann::json*> ArgumentReader::value(std::string_view key, std::string_view kind) {
  auto found = find(key, kind);
  if (!found) return std::unexpected(found.error());
  if (*found == nullptr) return std::unexpected(missing(key));
  return static_cast<const nlohmann::json*>(*found);
}

// Same rules as optional_value(), except that the pointer is mutable: what the caller changes
// through it changes the arguments themselves.
ArgumentReader::Read<nlohmann::json*> ArgumentReader::optional_record(std::string_view key, std::string_view kind) {
  auto found = find(key, kind);
  if (!found) return std::unexpected(found.error());
  if (*found == nullptr || (*found)->is_null()) return static_cast<nlohmann::json*>(nullptr);
  return *found;
}

}  // namespace vq::commands
