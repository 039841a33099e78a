// A stand-in libpdfium.so that exports every bound function but one, so the
// loader's refusal of an incomplete library can be seen. Nothing is ever
// called: the loader gives up before initialising.
#include "engine/pdfium_functions.h"

#define FPDFText_GetMatrix vq_left_out_FPDFText_GetMatrix

#define VQ_STUB(name, ret, params) extern "C" __attribute__((visibility("default"))) void name() {}
VQ_PDFIUM_FUNCTIONS(VQ_STUB)
