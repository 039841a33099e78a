/*
 * Wraps poppler's C++ objects in plain C functions: a handle owns the document, pages are created
 * for one call and dropped, and results leave in malloc'd buffers. Each function that calls into
 * poppler catches every exception and turns it into its failure value, so callers need only test
 * for null or -1.
 */
#include "poppler_module.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

struct VqPopplerDocument {
  std::unique_ptr<poppler::document> document;
};

namespace {

// A damaged file makes poppler describe every repair on standard error; the
// readings here are checks, and their outcome is reported by the caller.
void quiet(const std::string&, void*) {}

}  // namespace

extern "C" {

VqPopplerDocument* vq_poppler_open(const char* data, int size) {
  try {
    // The handler is global to poppler, so it is set once, before the first load can print
    // anything.
    static std::once_flag once;
    std::call_once(once, [] { poppler::set_debug_error_function(quiet, nullptr); });
    std::unique_ptr<poppler::document> document(poppler::document::load_from_raw_data(data, size));
    // A locked document is freed here by its unique_ptr, and the caller gets the same null as for
    // unreadable bytes.
    if (!document || document->is_locked()) return nullptr;
    return new VqPopplerDocument{std::move(document)};
  } catch (...) {
    return nullptr;
  }
}

void vq_poppler_close(VqPopplerDocument* document) { delete document; }

int vq_poppler_page_count(VqPopplerDocument* document) {
  try {
    return document->document->pages();
  } catch (...) {
    return -1;
  }
}

char* vq_poppler_page_text(VqPopplerDocument* document, int index, std::size_t* size) {
  *size = 0;
  try {
    const std::unique_ptr<poppler::page> page(document->document->create_page(index));
    if (!page) return nullptr;
    const poppler::byte_array utf8 = page->text().to_utf8();
    // The extra byte holds the terminator and keeps the request above zero: an empty page gives a
    // non-null buffer with size 0, distinct from the null of a failure.
    char* buffer = static_cast<char*>(std::malloc(utf8.size() + 1));
    if (buffer == nullptr) return nullptr;
    std::memcpy(buffer, utf8.data(), utf8.size());
    buffer[utf8.size()] = '\0';
    *size = utf8.size();
    return buffer;
  } catch (...) {
    return nullptr;
  }
}

// The sizes stay 0 unless a buffer is returned.
unsigned char* vq_poppler_render_grey(VqPopplerDocument* document, int index, double dots_per_inch, int* width,
                                      int* height) {
  *width = 0;
  *height = 0;
  try {
    const std::unique_ptr<poppler::page> page(document->document->create_page(index));
    if (!page) return nullptr;
    poppler::page_renderer renderer;
    renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    renderer.set_image_format(poppler::image::format_gray8);
    renderer.set_paper_color(0xFFFFFFFF);
    // The same resolution both ways keeps the page's proportions.
    const poppler::image drawn = renderer.render_page(page.get(), dots_per_inch, dots_per_inch);
    // The copy below counts one byte a pixel and casts the sides to unsigned, so another format or
    // a side that is not positive must stop here.
    if (!drawn.is_valid() || drawn.format() != poppler::image::format_gray8 || drawn.width() <= 0 ||
        drawn.height() <= 0)
      return nullptr;
    const auto columns = static_cast<std::size_t>(drawn.width());
    const auto rows = static_cast<std::size_t>(drawn.height());
    auto* pixels = static_cast<unsigned char*>(std::malloc(columns * rows));
    if (pixels == nullptr) return nullptr;
    // Rows in the image may be padded: with 5 columns and 8 bytes a row, row 1 is read at offset 8
    // and written at offset 5.
    const char* source = drawn.const_data();
    for (std::size_t y = 0; y < rows; ++y)
      std::memcpy(pixels + y * columns, source + y * static_cast<std::size_t>(drawn.bytes_per_row()), columns);
    *width = drawn.width();
    *height = drawn.height();
    return pixels;
  } catch (...) {
    return nullptr;
  }
}

// Matches the std::malloc calls above; null is accepted and does nothing.
void vq_poppler_free(void* buffer) { std::free(buffer); }
}
