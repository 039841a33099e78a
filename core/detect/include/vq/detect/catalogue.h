// The constant catalogues that steer detection: document types grouped in
// families, and profession profiles with the reference numbers they write.
//
// Constant data built into the program: safe to read from any thread. The
// order of families, types and profiles decides ties in the automatic choice.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace vq::detect {

struct DocType {
  std::string_view id;
  std::string_view label;
  std::string_view summary;
  std::span<const std::string_view> keywords;  // folded phrases
  std::optional<std::string_view> profile;     // default profile id
  bool dates_all = false;                      // every date starts ticked
};

struct DocFamily {
  std::string_view id;
  std::string_view label;
  std::span<const DocType> types;
};

struct ProfileField {
  std::string_view code;     // upper case; key prefix and "champs_off" unit
  std::string_view label;
  std::string_view pattern;  // words announcing the number, regex alternatives
  bool strong = false;       // stricter template
};

struct Profile {
  std::string_view id;
  std::string_view label;
  std::string_view summary;
  std::span<const ProfileField> fields;
  bool dates_checked = false;  // every date starts ticked while active
  bool court_towns = false;    // the court-town rule runs while active
};

inline constexpr std::size_t kDocFamilyCount = 10;
inline constexpr std::size_t kProfileCount = 19;

extern const std::array<DocFamily, kDocFamilyCount> DOC_FAMILIES;
extern const std::array<Profile, kProfileCount> PROFILES;

struct DocTypeEntry {
  const DocFamily* family;
  const DocType* type;
};

// Exact, case-sensitive look-ups; "auto" and "" find nothing.
[[nodiscard]] std::optional<DocTypeEntry> doctype_by_id(std::string_view id);
[[nodiscard]] const Profile* profile_by_id(std::string_view id);

}  // namespace vq::detect
