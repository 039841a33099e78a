// JSON forms of the analysis and output records, as the interface reads them:
// keys in field order, absent optionals as null (cells leave theirs out),
// non-finite floats as null, floats written in their shortest form.
//
// Pure functions: safe to call from any thread.
#pragma once

#include <string>

#include "vq/detect/classification.h"
#include "vq/records/analysis.h"
#include "vq/records/output.h"

namespace vq::records {

[[nodiscard]] std::string to_json(const Analysis& analysis);
[[nodiscard]] std::string to_json(const Detection& detection);
[[nodiscard]] std::string to_json(const detect::DocClassification& classification);
[[nodiscard]] std::string to_json(const Sheet& sheet);
[[nodiscard]] std::string to_json(const ExportReport& report);
[[nodiscard]] std::string to_json(const Verification& verification);

}  // namespace vq::records
