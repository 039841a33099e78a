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

std::string to_json(const Analysis& analysis);
std::string to_json(const Detection& detection);
std::string to_json(const detect::DocClassification& classification);
std::string to_json(const Sheet& sheet);
std::string to_json(const ExportReport& report);
std::string to_json(const Verification& verification);

}  // namespace vq::records
