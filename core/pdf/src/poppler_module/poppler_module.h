// The C face of the poppler module: the few calls the PDF library makes of
// poppler, built into a module of their own and opened at run time with
// RTLD_LOCAL (poppler_reading.cpp). Linked into the process, poppler would
// bring the system's FreeType into its global scope, whose symbols would then
// stand in for the FreeType built into libpdfium.so, which exports its own.
//
// No exception crosses these calls: a failure, allocation included, is a
// null or a -1. The caller serialises the calls.
#pragma once

#include <cstddef>

extern "C" {

struct VqPopplerDocument;

// Null when poppler cannot open the bytes or they are locked; the bytes are
// not copied and must outlive the document.
[[nodiscard]] VqPopplerDocument* vq_poppler_open(const char* data, int size);
void vq_poppler_close(VqPopplerDocument* document);

// -1 on failure.
[[nodiscard]] int vq_poppler_page_count(VqPopplerDocument* document);

// The page's text within its crop box as UTF-8, in a buffer to release with
// vq_poppler_free; null (size 0) for a page poppler cannot read.
[[nodiscard]] char* vq_poppler_page_text(VqPopplerDocument* document, int index, std::size_t* size);

// The page drawn on white in grey at `dots_per_inch`, one byte a pixel, rows
// packed, in a buffer to release with vq_poppler_free; null on failure.
unsigned char* vq_poppler_render_grey(VqPopplerDocument* document, int index, double dots_per_inch, int* width,
                                      int* height);

void vq_poppler_free(void* buffer);
}
