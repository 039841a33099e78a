/*
 * Works out the documents folder in steps: the config folder, the text of "user-dirs.dirs" in it,
 * the path that text gives, then a check that it is a directory. Without a usable path from the
 * file, "Documents" under home is taken, and a failed check gives home itself.
 */
#include "documents_folder.h"

#include <cstdlib>
#include <string>

#include "vq/text/unicode.h"

namespace vq::commands {
namespace {

// With the equals sign in the key, a longer name or a space before the sign does not match.
constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=";
constexpr std::string_view kHome = "$HOME";

// The text between double quotes, with the shell's backslash escapes
// undone; nothing when the value is not quoted.
std::optional<std::string> quoted_value(std::string_view value) {
  if (value.size() < 2 || value.front() != '"') return std::nullopt;
  std::string out;
  for (std::size_t i = 1; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '"') return out;
    // The next character is taken as it is, so an escaped quote does not end the value: "a\"b"
    // gives a"b. Text after the closing quote is ignored.
    if (c == '\\' && i + 1 < value.size()) {
      out += value[++i];
      continue;
    }
    out += c;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> Ports::config_folder() {
  // An empty or relative value is passed over for ".config" under home.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
    return std::filesystem::path(config);
  }
  auto home = home_folder();
  if (!home || home->empty()) return std::nullopt;
  return *home / ".config";
}

std::optional<std::filesystem::path> xdg_documents_dir(std::string_view user_dirs, const std::filesystem::path& home) {
  std::optional<std::filesystem::path> found;
  while (!user_dirs.empty()) {
    const std::size_t end = user_dirs.find('\n');
    std::string_view line = text::trim(user_dirs.substr(0, end));
    user_dirs = end == std::string_view::npos ? std::string_view() : user_dirs.substr(end + 1);
    if (!line.starts_with(kKey)) continue;
    const auto value = quoted_value(line.substr(kKey.size()));
    // A malformed later line leaves an earlier find in place.
    if (!value) continue;
    if (*value == kHome || *value == std::string(kHome) + "/") {
      found = home;
    } else if (value->starts_with(std::string(kHome) + "/")) {
      // Drops the six characters of "$HOME/", so "$HOME/Docs" gives "Docs" under home.
      found = home / value->substr(kHome.size() + 1);
    } else if (value->starts_with('/')) {
      found = std::filesystem::path(*value);
    }
  }
  return found;
}

std::optional<std::filesystem::path> user_documents_folder(Ports& ports) {
  const auto home = ports.home_folder();
  if (!home || home->empty()) return std::nullopt;
  pipeline::Env& env = ports.env();
  std::optional<std::filesystem::path> documents;
  if (const auto config = ports.config_folder()) {
    if (auto file = env.read_file(*config / "user-dirs.dirs")) {
      const std::string_view text(reinterpret_cast<const char*>(file->data()), file->size());
      documents = xdg_documents_dir(text, *home);
    }
  }
  if (!documents) documents = *home / "Documents";
  // Checks the XDG path too: when it is no directory, "Documents" is not tried.
  const auto type = env.file_type(*documents);
  if (type && *type == pipeline::FileType::Directory) return documents;
  return home;
}

}  // namespace vq::commands
