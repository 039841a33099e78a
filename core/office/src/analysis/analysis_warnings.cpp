// Notes of an analysis, from the package's entry names and the blocks.
#include "analysis/analysis_warnings.h"

#include <algorithm>
#include <fmt/core.h>
#include <string_view>

#include "vq/text/unicode.h"

namespace vq::office {
namespace {

// Entry names are compared as stored, byte for byte.
std::size_t count_entries(std::span<const PackageEntry> entries, auto&& wanted) {
  return static_cast<std::size_t>(
      std::ranges::count_if(entries, [&](const PackageEntry& e) { return wanted(std::string_view(e.name)); }));
}

// The parts of one family, not their relationship files.
auto numbered_part(std::string_view prefix) {
  return [prefix](std::string_view name) {
    return name.starts_with(prefix) && name.ends_with(".xml") && name.find("/_rels/") == std::string_view::npos;
  };
}

void add_counted(std::vector<std::string>& warnings, std::size_t count, std::string_view text_before,
                 std::string_view text_after) {
  if (count > 0) warnings.push_back(fmt::format("{}{}{}", text_before, count, text_after));
}

}  // namespace

std::vector<std::string> analysis_warnings(const OfficeDocument& document, std::uint8_t kind,
                                           std::span<const records::Block> blocks,
                                           std::span<const records::Sheet> sheets) {
  std::vector<std::string> warnings;
  if (const Package* package = document.package()) {
    const std::span<const PackageEntry> entries = package->entries;
    const auto containing = [](std::string_view part) {
      return [part](std::string_view name) { return name.find(part) != std::string_view::npos; };
    };
    add_counted(warnings, count_entries(entries, containing("/media/")), "Le document contient ",
                " image(s) : leur contenu (photo, signature, scan) n'est pas analysé. Vérifiez-les ou "
                "supprimez-les avant de diffuser.");
    add_counted(warnings, count_entries(entries, containing("/embeddings/")), "Le document contient ",
                " objet(s) incorporé(s) (autre fichier inséré) : ils ne sont pas analysés.");
    if (kind == kExcelKind) {
      warnings.emplace_back(
          "Les nombres ne sont analysés que dans les colonnes reconnues comme sensibles par leur en-tête "
          "(Téléphone, Date de naissance, Code postal…). Le texte affiché par les formules est analysé partout.");
      add_counted(warnings, count_entries(entries, numbered_part("xl/pivotCache/pivotCacheDefinition")),
                  "Le classeur contient ",
                  " tableau(x) croisé(s) dynamique(s) : la copie des données qu'ils gardent est traitée, et ils "
                  "seront recalculés à l'ouverture du nouveau fichier.");
      add_counted(warnings, count_entries(entries, numbered_part("xl/charts/chart")), "Le classeur contient ",
                  " graphique(s) : leurs étiquettes et leurs titres sont traités comme les cellules.");
      add_counted(warnings, count_entries(entries, numbered_part("xl/externalLinks/externalLink")),
                  "Le classeur est lié à ",
                  " autre(s) fichier(s) : leur chemin est remplacé par « classeur-lie.xlsx » dans le nouveau "
                  "fichier, et les valeurs copiées sont traitées. Les liaisons ne pourront plus être mises à jour.");
      if (count_entries(entries, [](std::string_view name) { return name == "xl/connections.xml"; }) > 0) {
        warnings.emplace_back(
            "Le classeur contient des connexions à des sources de données (base, requête, fichier) : elles ne "
            "sont pas modifiées. Vérifiez-les ou supprimez-les dans Excel avant de diffuser.");
      }
      if (count_entries(entries, numbered_part("xl/revisions/")) > 0) {
        warnings.emplace_back(
            "Le classeur garde l'historique des modifications d'un classeur partagé : il est analysé, mais il "
            "vaut mieux l'effacer dans Excel avant de diffuser.");
      }
    }
  }
  if (std::ranges::none_of(blocks, [](const records::Block& b) { return !text::trim(b.text).empty(); })) {
    warnings.emplace_back("Aucun texte n'a été trouvé dans ce document.");
  }
  if (kind == kExcelKind) {
    add_counted(warnings,
                static_cast<std::size_t>(std::ranges::count_if(sheets, [](const records::Sheet& s) { return s.hidden; })),
                "Le classeur contient ",
                " onglet(s) masqué(s) dans Excel : ils sont analysés et traités comme les autres.");
  }
  return warnings;
}

}  // namespace vq::office
