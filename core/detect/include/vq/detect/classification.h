// The document type and profession profile settled for one document, as the
// analysis reports them to the interface.
//
// A plain value: owns its texts; safe to copy between threads.
#pragma once

#include <optional>
#include <string>

namespace vq::detect {

struct DocClassification {
  // The five type texts are all present or all absent.
  std::optional<std::string> type_id;          // the chosen type's family id
  std::optional<std::string> type_label;       // that family's label
  std::optional<std::string> sous_type;        // the chosen type's id
  std::optional<std::string> sous_type_label;  // its label
  std::optional<std::string> resume;           // its summary
  // The two profile texts are both present or both absent.
  std::optional<std::string> profil;
  std::optional<std::string> profil_label;
  bool auto_type = false;    // the "doctype" setting was "auto"
  bool auto_profil = false;  // the "profil" setting was "auto"

  bool operator==(const DocClassification&) const = default;
};

}  // namespace vq::detect
