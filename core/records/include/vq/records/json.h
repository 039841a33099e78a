// JSON forms of the analysis and output records, as the interface reads them:
// keys in field order, absent optionals as null (cells leave theirs out),
// non-finite floats as null, floats in their shortest form (json_writer.h).
// Each record is written straight into a JsonWriter; the to_json forms wrap
// one record in a writer of its own.
//
// Pure functions: safe to call from any thread.
#pragma once

#include <span>
#include <string>

#include "vq/detect/classification.h"
#include "vq/records/analysis.h"
#include "vq/records/json_writer.h"
#include "vq/records/output.h"

namespace vq::records {

void serialize_analysis(const Analysis& analysis, JsonWriter& out);
// The analysis with `added` after its own detections, as if they were part
// of them, without a copy of the analysis.
void serialize_analysis(const Analysis& analysis, std::span<const Detection> added, JsonWriter& out);
void serialize_detection(const Detection& detection, JsonWriter& out);
void serialize_classification(const detect::DocClassification& classification, JsonWriter& out);
// The array of [x0, y0, x1, y1] boxes.
void write_boxes(std::span<const PageRect> boxes, JsonWriter& out);
// The array of cell objects.
void serialize_cells(std::span<const Cell> cells, JsonWriter& out);
void serialize_sheet(const Sheet& sheet, JsonWriter& out);
// The member "sheets" with its array; Requires: inside an object.
void serialize_sheets(std::span<const Sheet> sheets, JsonWriter& out);
void serialize_report(const ExportReport& report, JsonWriter& out);
void serialize_verification(const Verification& verification, JsonWriter& out);

[[nodiscard]] std::string to_json(const Analysis& analysis);
[[nodiscard]] std::string to_json(const Detection& detection);
[[nodiscard]] std::string to_json(const detect::DocClassification& classification);
[[nodiscard]] std::string to_json(const Sheet& sheet);
[[nodiscard]] std::string to_json(const ExportReport& report);
[[nodiscard]] std::string to_json(const Verification& verification);

}  // namespace vq::records
