#include "road_fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "temporary_folder.h"
#include "vq/pipeline/document_analysis.h"

namespace vq::pipeline::test {

Bytes text_pdf(const std::vector<std::vector<std::string>>& pages) {
  pdf::test::engine();
  pdf::test::PdfBuilder builder;
  for (const auto& lines : pages) {
    builder.page(595, 842);
    double y = 780;
    for (const auto& line : lines) {
      builder.text(line, 60, y, 12);
      y -= 20;
    }
  }
  return builder.save();
}

LoadedDocument pdf_document(Bytes bytes) {
  LoadedDocument document;
  document.bytes = std::move(bytes);
  document.out_ext = "pdf";
  document.source_format.value = SourceFormat::Pdf{};
  return document;
}

records::Analysis analyse(const LoadedDocument& document) {
  auto analysis = analyse_document(pdf::test::session(), document, {});
  EXPECT_TRUE(analysis.has_value()) << analysis.error();
  return analysis.value_or(records::Analysis{});
}

std::unordered_set<std::string> ticked_ids(const records::Analysis& analysis) {
  std::unordered_set<std::string> ids;
  for (const auto& detection : analysis.detections)
    if (detection.enabled) ids.insert(detection.id);
  return ids;
}

Bytes read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto* first = reinterpret_cast<const std::byte*>(text.data());
  return {first, first + text.size()};
}

void write_bytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string pdftotext(const std::filesystem::path& pdf) {
  TemporaryFolder folder;
  const auto out = folder.path() / "out.txt";
  const int status = pdf::test::run_program({"pdftotext", "-q", pdf.string(), out.string()});
  EXPECT_EQ(status, 0) << "pdftotext " << pdf;
  std::ifstream in(out, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string pdftotext(const Bytes& pdf) {
  TemporaryFolder folder;
  const auto file = folder.path() / "in.pdf";
  write_bytes(file, pdf);
  return pdftotext(file);
}

}  // namespace vq::pipeline::test
