// The update check and the opening of a web address: both through system
// tools run as child processes, never through a shell. The check is the
// application's only network access and happens only when asked.
#include <fmt/core.h>

#include <nlohmann/json.hpp>

#include "arguments.h"
#include "commands.h"
#include "versions.h"
#include "vq/records/json_writer.h"
#include "vq/text/unicode.h"

namespace vq::commands {
namespace {

constexpr std::string_view kUpdatePath = "/velmorandique/version.json";
// A version record is a few hundred bytes; what passes this is no answer.
constexpr std::size_t kAnswerLimit = std::size_t{1} << 20;

constexpr std::string_view kUnreachable =
    "Serveur des mises à jour injoignable. Vérifiez la connexion Internet, puis réessayez.";
constexpr std::string_view kUnreadable = "Réponse du serveur illisible.";
constexpr std::string_view kIncomplete = "Réponse du serveur incomplète.";
constexpr std::string_view kLinkRefused = "Lien refusé.";

bool is_https_address(std::string_view text) { return text.size() >= 8 && text.starts_with("https://"); }

const std::string* string_member(const nlohmann::json& object, std::string_view key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return nullptr;
  return &it->get_ref<const std::string&>();
}

// The download page for this system, else the general one; the first that
// is a text decides, and only an https:// address is passed on.
const std::string* download_address(const nlohmann::json& answer) {
  const std::string* address = string_member(answer, "telechargement_linux");
  if (address == nullptr) address = string_member(answer, "telechargement");
  if (address == nullptr || !is_https_address(*address)) return nullptr;
  return address;
}

void optional_string(records::JsonWriter& out, const std::string* text) {
  out.string_or_null(text != nullptr ? std::optional<std::string_view>(*text) : std::nullopt);
}

std::string update_info(const nlohmann::json& answer, const std::string& version) {
  const bool newer = is_newer_version(version);
  records::JsonWriter out;
  out.begin_object();
  out.key("locale");
  out.string(kLocalVersion);
  out.key("disponible");
  out.string(version);
  out.key("nouvelle");
  out.boolean(newer);
  out.key("date");
  optional_string(out, string_member(answer, "date"));
  out.key("notes");
  optional_string(out, string_member(answer, "notes"));
  out.key("telechargement");
  optional_string(out, download_address(answer));
  out.key("message");
  out.string(newer ? fmt::format("La version {} est disponible (vous avez la {}).", version, kLocalVersion)
                   : fmt::format("Vous avez la dernière version ({}).", kLocalVersion));
  out.end_object();
  return out.take();
}

// A character that a link may not hold: white space, and the control
// characters, which would reach the opener as they are (U+0000 would even
// cut the argument short).
bool refused_in_link(char32_t c) {
  return text::is_white_space(c) || c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

Answer verifier_mises_a_jour(CommandContext& context, Arguments&) {
  // With these options curl fails on an HTTP error status, prints no
  // progress, follows redirections over HTTPS only and gives up after 15
  // seconds; the body comes on its standard output.
  const std::vector<std::string> argv{context.settings.curl.string(),
                                      "-fsSL",
                                      "--proto",
                                      "=https",
                                      "--max-time",
                                      "15",
                                      context.settings.update_host + std::string(kUpdatePath)};
  auto ran = context.ports.run_child(argv, context.settings.child_time_limit, kAnswerLimit);
  if (!ran) return std::unexpected("Vérification impossible : " + ran.error());
  if (ran->output_cut) return std::unexpected(std::string(kUnreadable));
  if (ran->outcome.end != pipeline::ChildOutcome::End::Exited || ran->outcome.code != 0) return std::unexpected(std::string(kUnreachable));

  const nlohmann::json answer = nlohmann::json::parse(ran->output, nullptr, false);
  if (answer.is_discarded()) return std::unexpected(std::string(kUnreadable));
  if (!answer.is_object()) return std::unexpected(std::string(kIncomplete));
  const std::string* version = string_member(answer, "version");
  if (version == nullptr) return std::unexpected(std::string(kIncomplete));
  return update_info(answer, *version);
}

Answer ouvrir_lien(CommandContext& context, Arguments& arguments) {
  ArgumentReader args(context.command, arguments);
  auto url = args.text("url");
  if (!url) return std::unexpected(url.error());
  if (!is_https_address(*url)) return std::unexpected(std::string(kLinkRefused));
  for (std::size_t pos = 0; pos < url->size();) {
    if (refused_in_link(text::next_code_point(*url, pos))) return std::unexpected(std::string(kLinkRefused));
  }
  auto started = context.ports.start_child({context.settings.opener.string(), *url});
  if (!started) return std::unexpected(std::move(started.error()));
  return std::string(kNullAnswer);
}

}  // namespace vq::commands
