// Document services that stand in for the engine's, so the road (loading,
// analysis, output, verification, naming, restoring) runs without PDFium.
// Each family's fake reads the file through the Env, answers what the test
// scripts, and records which of its steps were asked.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "document_service.h"

namespace vq::pipeline::test {

// A test fills the public fields before the run and reads calls afterwards. load, analyse, write
// and restore log themselves; output_refusal, shown_texts and output_file do not, so expected
// lists of calls must leave those three out.
class FakeService final : public DocumentService {
 public:
  explicit FakeService(SourceFormat format) : format_(std::move(format)) {}

  records::Analysis analysis;
  // With no value the family accepts to write; a value is returned as the reason for refusing.
  std::optional<std::string> refusal;
  std::optional<std::string> write_error;
  std::vector<std::string> shown;  // normalised texts the written output still shows
  // One distinct byte for each stage, so a test can tell the raw result of write from the finished
  // file.
  std::vector<std::byte> written = {std::byte{'W'}};
  std::vector<std::byte> finished = {std::byte{'F'}};
  std::vector<std::string> calls;

  std::expected<LoadedDocument, std::string> load(const std::filesystem::path& path, const DocumentFormat& format,
                                                  Env& env) override {
    // Logged before the read, so a load that fails on a missing file still counts as asked.
    calls.push_back("load");
    auto bytes = read_whole(path, env);
    if (!bytes) return std::unexpected(bytes.error());
    // The bytes are not parsed. The extension comes from the row but the source format from the
    // constructor, so the office fake reports Office{0} even for a .md file.
    return LoadedDocument{std::move(*bytes), std::string(output_extension(format)), format_, false};
  }
  std::expected<records::Analysis, std::string> analyse(const LoadedDocument&, const detect::TermList&) override {
    calls.push_back("analyse");
    return analysis;
  }
  std::optional<std::string> output_refusal(const LoadedDocument&) override { return refusal; }
  std::expected<records::RedactionOutput, std::string> write(const LoadedDocument&, std::vector<records::ReplacementItem>,
                                                  records::ExportMode, std::span<const std::string>) override {
    calls.push_back("write");
    // The call is already logged, so a scripted failure still shows that write was reached.
    if (write_error) return std::unexpected(*write_error);
    return records::RedactionOutput{written, {}};
  }
  std::expected<std::vector<ShownText>, std::string> shown_texts(const LoadedDocument&, std::span<const std::byte>,
                                                                 std::span<const std::uint16_t>,
                                                                 std::span<const std::uint16_t>) override {
    // Each scripted string becomes one text of the document. With none, verification has nothing
    // to find.
    std::vector<ShownText> texts;
    for (const std::string& text : shown) texts.push_back({ShownPlace::document, 0, text, {}});
    return texts;
  }
  std::expected<std::vector<std::byte>, std::string> output_file(const LoadedDocument&,
                                                                 std::vector<std::byte>) override {
    // The bytes passed in are ignored, which is what makes this step visible in the result.
    return finished;
  }
  std::expected<records::RestoredDocument, std::string> restore(std::span<const std::byte> file, const DocumentFormat&,
                                                       std::span<const table::Correspondence>) override {
    calls.push_back("restore");
    return records::RestoredDocument{{file.begin(), file.end()}, {}, 0};
  }

 private:
  SourceFormat format_;
};

class FakeServices final : public DocumentServices {
 public:
  FakeService pdf{SourceFormat{SourceFormat::Pdf{}}};
  FakeService image{SourceFormat{SourceFormat::Image{10}}};
  FakeService office{SourceFormat{SourceFormat::Office{0}}};

  // Returns a reference to the member, so the scripts and logs a test sees are those of the
  // service that ran.
  DocumentService& service(DocumentFamily family) override {
    switch (family) {
      case DocumentFamily::pdf:
        return pdf;
      case DocumentFamily::image:
        return image;
      case DocumentFamily::office:
        return office;
    }
    // Reached only when family matches none of the cases above; it gives the function a return
    // value on that path too.
    return pdf;
  }

  // Every step asked of any family, "family:step".
  std::vector<std::string> calls() const {
    std::vector<std::string> all;
    // Calls are grouped by family in this fixed order, so the list does not show how steps of
    // different families followed each other. Pointers avoid copying the fakes.
    for (const auto& [name, fake] : {std::pair{"pdf", &pdf}, std::pair{"image", &image}, std::pair{"office", &office}})
      for (const std::string& call : fake->calls) all.push_back(std::string(name) + ":" + call);
    return all;
  }
};

}  // namespace vq::pipeline::test
