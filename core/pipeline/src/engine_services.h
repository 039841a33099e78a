// The services the application's road uses, one per family, chosen here and
// nowhere else; those of PDFs and images work under the engine session they
// are made with.
//
// Made for one operation and used by its thread only.
#pragma once

#include "document_service.h"
#include "image_service.h"
#include "office_service.h"
#include "pdf_service.h"
#include "vq/pdf/engine.h"

namespace vq::pipeline {

class EngineServices final : public DocumentServices {
 public:
  explicit EngineServices(pdf::EngineSession& session) : pdf_(session), image_(session, pdf_) {}
  EngineServices(const EngineServices&) = delete;
  EngineServices& operator=(const EngineServices&) = delete;

  [[nodiscard]] DocumentService& service(DocumentFamily family) override;

 private:
  PdfService pdf_;
  ImageService image_;
  OfficeService office_;
};

}  // namespace vq::pipeline
