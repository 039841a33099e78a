// What the road of a document asks of the family that reads it: load it,
// analyse it, write its masked or pseudonymised output, say what that output
// still shows for the verification, finish the output's bytes, and restore a
// pseudonymised file. One service per family (pdf_service.h, image_service.h,
// office_service.h); DocumentServices hands out the service of a family,
// engine_services.h being the one choice of the application, and tests give
// their own.
//
// A service is used by one thread at a time, within the operation it was
// made for; it holds whatever that operation lends it (the engine session).
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "document_formats.h"
#include "vq/detect/options.h"
#include "vq/pipeline/document_loading.h"
#include "vq/pipeline/document_restoring.h"
#include "vq/pipeline/env.h"
#include "vq/records/analysis.h"
#include "vq/records/output.h"
#include "vq/table/table.h"

namespace vq::pipeline {

// Where a text that the output still shows was read; the verification's
// sentence names the place.
enum class ShownPlace : std::uint8_t {
  page_text,    // a page's text layer
  raw_content,  // the file's bytes with its streams inflated
  ocr_page,     // what OCR reads on a page
  document,     // the text of a document read back whole
};

struct ShownText {
  ShownPlace place = ShownPlace::document;
  std::uint32_t page = 0;  // from 1, for page_text and ocr_page
  std::string text;        // in the comparison form (normalize_for_match)
  // For what is too large to hold at once (a file's raw content), in place
  // of `text`: hands each piece, in the comparison form, to its argument,
  // and lets it go once that returns. Requires: what it reads outlives it.
  std::function<void(const std::function<void(std::string_view)>&)> pieces;
  // For a document's text: the place the user can remove a value from, as
  // in "dans le nom d'un signet"; empty for the document as a whole.
  std::string where = {};
};

class DocumentService {
 public:
  virtual ~DocumentService() = default;

  // The document of the file at `path`, whose extension's row is `format`.
  // Errors are the whole French message.
  [[nodiscard]] virtual std::expected<LoadedDocument, std::string> load(const std::filesystem::path& path,
                                                          const DocumentFormat& format, Env& env) = 0;

  [[nodiscard]] virtual std::expected<records::Analysis, std::string> analyse(const LoadedDocument& document,
                                                                const detect::TermList& terms) = 0;

  // The message refusing any output of the document, asked before anything
  // is numbered; nothing when the family writes outputs.
  [[nodiscard]] virtual std::optional<std::string> output_refusal(const LoadedDocument& document) = 0;

  // `terms` are the user's terms the export treats wherever the output
  // stores them (treated_terms.h); a family whose writer reaches only its
  // findings' places leaves them to those findings. The writer takes the
  // items over, so that it can let them go once it has what it needs of
  // them.
  [[nodiscard]] virtual std::expected<records::RedactionOutput, std::string> write(const LoadedDocument& document,
                                                          std::vector<records::ReplacementItem> items,
                                                          records::ExportMode mode,
                                                          std::span<const std::string> terms) = 0;

  // The values the output must no longer show: checked_values of the
  // selected findings (export_verification.h). A family whose outputs
  // replace cells whole adds the texts those cells showed, one whose writer
  // treats `terms` adds them.
  [[nodiscard]] virtual std::vector<std::string> checked_values(std::span<const records::Detection* const> selected,
                                                                std::span<const std::string> terms);

  // What the output written for `document` still shows; `ocr_pages` (from
  // 0) are the pages whose treated findings were read by OCR in the source,
  // `finding_pages` those of every treated finding but zones drawn by hand.
  [[nodiscard]] virtual std::expected<std::vector<ShownText>, std::string> shown_texts(
      const LoadedDocument& document, std::span<const std::byte> written,
      std::span<const std::uint16_t> ocr_pages, std::span<const std::uint16_t> finding_pages) = 0;

  // The verification of the output written for `document` (values as
  // checked_values gives them): verify_shown_texts of its shown_texts. A
  // family that can search its output as it reads it gives the same verdict
  // without holding every text at once. Errors: those of shown_texts.
  [[nodiscard]] virtual std::expected<records::Verification, std::string> verify_output(
      const LoadedDocument& document, std::span<const std::byte> written, std::span<const std::string> values,
      std::span<const std::uint16_t> ocr_pages, std::span<const std::uint16_t> finding_pages);

  // The bytes of the output file, from the verified written output.
  [[nodiscard]] virtual std::expected<std::vector<std::byte>, std::string> output_file(
      const LoadedDocument& document, std::vector<std::byte> written) = 0;

  // `file` is the whole pseudonymised file, whose extension's row is `format`.
  [[nodiscard]] virtual std::expected<records::RestoredDocument, std::string> restore(std::span<const std::byte> file,
                                                               const DocumentFormat& format,
                                                               std::span<const table::Correspondence> entries) = 0;
};

class DocumentServices {
 public:
  virtual ~DocumentServices() = default;
  virtual DocumentService& service(DocumentFamily family) = 0;
};

// "Lecture impossible : {}" with the Env's description when the file cannot
// be read.
[[nodiscard]] std::expected<std::vector<std::byte>, std::string> read_whole(const std::filesystem::path& path, Env& env);

}  // namespace vq::pipeline
