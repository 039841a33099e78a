#include "engine_services.h"

#include "vq/text/errors.h"

namespace vq::pipeline {

DocumentService& EngineServices::service(DocumentFamily family) {
  // No default: a family added to the enumeration without its service here
  // does not compile (-Werror=switch).
  switch (family) {
    case DocumentFamily::pdf:
      return pdf_;
    case DocumentFamily::image:
      return image_;
    case DocumentFamily::office:
      return office_;
  }
  // Only a value outside the enumeration gets here: a programming error.
  text::fatal_error("vq::pipeline: unknown document family");
}

}  // namespace vq::pipeline
