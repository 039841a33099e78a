/*
 * Writes the small documents that the command tests open and draws short, comparable lists from
 * the analyses they get back. Both writers return the full path, ready to be sent to a command.
 */
#include "command_harness.h"

#include "vq/test/files.h"

namespace vq::commands::test {

std::filesystem::path write_text(const std::filesystem::path& folder, std::string_view name, std::string_view text) {
  const auto path = folder / name;
  vq::test::write_file(path, text);
  return path;
}

std::filesystem::path write_pdf(const std::filesystem::path& folder, std::string_view name,
                                const std::vector<std::string>& lines) {
  pdf::test::PdfBuilder builder;
  builder.page(595, 842);
  // PDF heights grow upwards, so the lines go down from 780 to 760 and on. No second page is
  // started: a fortieth line would sit at 0.
  double y = 780;
  for (const std::string& line : lines) {
    builder.text(line, 60, y);
    y -= 20;
  }
  const auto path = folder / name;
  vq::test::write_file(path, builder.save());
  return path;
}

std::vector<std::string> detection_ids(const nlohmann::json& analysis) {
  std::vector<std::string> out;
  for (const auto& d : analysis.at("detections")) out.push_back(d.at("id"));
  return out;
}

std::vector<std::pair<std::string, std::string>> findings(const nlohmann::json& analysis) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& d : analysis.at("detections")) out.emplace_back(d.at("category"), d.at("text"));
  return out;
}

}  // namespace vq::commands::test
