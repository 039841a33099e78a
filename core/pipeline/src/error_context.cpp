/*
 * Builds error messages by prefixing an engine's or encoder's text with the step that failed.
 */
#include "vq/pipeline/document_loading.h"

namespace vq::pipeline {

std::string pdf_error_context(std::string_view step_label, std::string engine_error) {
  std::string message(step_label);
  message += " : ";
  message += engine_error;
  return message;
}

// An error "x" gives "Encodage JPEG : x".
std::string jpeg_error_context(std::string encoder_error) {
  return pdf_error_context("Encodage JPEG", std::move(encoder_error));
}

}  // namespace vq::pipeline
