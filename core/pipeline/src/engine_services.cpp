#include "engine_services.h"

#include <cstdio>
#include <cstdlib>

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
  std::fputs("vq::pipeline: unknown document family\n", stderr);
  std::abort();
}

}  // namespace vq::pipeline
