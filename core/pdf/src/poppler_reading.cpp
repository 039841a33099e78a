/*
 * Implements the document class by calling poppler directly: opening parses the caller's bytes,
 * and each later call creates the page it needs, copies out text or grey pixels, and drops it. One
 * process-wide mutex covers each method's poppler work, including the destruction of poppler
 * objects.
 */
#include "poppler_reading.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <climits>
#include <cstring>
#include <mutex>

namespace vq::pdf {
namespace {

// Not recursive: no method may call another locking one while holding it.
std::mutex& poppler_mutex() {
  static std::mutex mutex;
  return mutex;
}

// A damaged file makes poppler describe every repair on standard error; the
// readings here are checks, and their outcome is reported by the caller.
void quiet(const std::string&, void*) {}

// Must run before a document is loaded, or that load could still print; open calls it with the
// lock held.
void keep_poppler_quiet() {
  static std::once_flag once;
  std::call_once(once, [] { poppler::set_debug_error_function(quiet, nullptr); });
}

}  // namespace

// open passes only a loaded, unlocked document, which is why the other methods use `document_`
// without a null test.
PopplerDocument::PopplerDocument(std::unique_ptr<poppler::document> document) : document_(std::move(document)) {}

PopplerDocument::~PopplerDocument() {
  std::lock_guard lock(poppler_mutex());
  // Reset by hand because members are destroyed after the destructor's body, when the guard has
  // already released the lock.
  document_.reset();
}

std::unique_ptr<PopplerDocument> PopplerDocument::open(std::span<const std::byte> pdf) {
  if (pdf.size() > static_cast<std::size_t>(INT_MAX)) return nullptr;
  std::lock_guard lock(poppler_mutex());
  keep_poppler_quiet();
  // Declared after the guard, so a document refused below is destroyed before the lock is
  // released.
  std::unique_ptr<poppler::document> document(poppler::document::load_from_raw_data(
      reinterpret_cast<const char*>(pdf.data()), static_cast<int>(pdf.size())));
  if (!document || document->is_locked()) return nullptr;
  return std::unique_ptr<PopplerDocument>(new PopplerDocument(std::move(document)));
}

int PopplerDocument::page_count() const {
  std::lock_guard lock(poppler_mutex());
  return document_->pages();
}

std::string PopplerDocument::page_text(int index) const {
  std::lock_guard lock(poppler_mutex());
  // The page too is declared after the guard and so goes while the lock is held.
  const std::unique_ptr<poppler::page> page(document_->create_page(index));
  if (!page) return {};
  const poppler::byte_array utf8 = page->text().to_utf8();
  return std::string(utf8.begin(), utf8.end());
}

std::expected<GreyImage, std::string> PopplerDocument::render_grey(int index, int width, float page_width) const {
  std::lock_guard lock(poppler_mutex());
  const std::unique_ptr<poppler::page> page(document_->create_page(index));
  if (!page) return std::unexpected(std::string("page illisible par poppler"));
  // Tested after the page, so an unreadable page is reported first. The negated comparison also
  // refuses NaN.
  if (!(page_width > 0) || width <= 0) return std::unexpected(std::string("dimensions de page impossibles à rendre"));
  poppler::page_renderer renderer;
  renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
  renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
  renderer.set_image_format(poppler::image::format_gray8);
  renderer.set_paper_color(0xFFFFFFFF);
  // For example, 306 pixels across 612 points gives 36 dots per inch.
  const double dots_per_inch = static_cast<double>(width) * 72.0 / static_cast<double>(page_width);
  const poppler::image drawn = renderer.render_page(page.get(), dots_per_inch, dots_per_inch);
  if (!drawn.is_valid() || drawn.format() != poppler::image::format_gray8 || drawn.width() <= 0 ||
      drawn.height() <= 0)
    return std::unexpected(std::string("rendu impossible par poppler"));

  GreyImage grey;
  // The size is taken from the image drawn, not from the width asked for, so that it always
  // matches the pixels copied.
  grey.width = drawn.width();
  grey.height = drawn.height();
  grey.pixels.resize(static_cast<std::size_t>(grey.width) * static_cast<std::size_t>(grey.height));
  const char* rows = drawn.const_data();
  // Copied row by row to leave out padding: at 10 columns and 12 bytes a row, row 2 moves from
  // offset 24 to offset 20.
  for (int y = 0; y < grey.height; ++y)
    std::memcpy(grey.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(grey.width),
                rows + static_cast<std::size_t>(y) * static_cast<std::size_t>(drawn.bytes_per_row()),
                static_cast<std::size_t>(grey.width));
  return grey;
}

}  // namespace vq::pdf
