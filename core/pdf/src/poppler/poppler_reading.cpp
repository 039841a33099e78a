/*
 * Opens PDFs held in memory, counts their pages, and extracts text or grey pixels through
 * functions looked up in a shared library. Opening a document first checks that the library loaded
 * with its symbols, so the later methods call through the pointers unchecked. Buffers the library
 * returns are copied into C++ values, then released through its own free function while the lock
 * is still held.
 */
#include "poppler/poppler_reading.h"

#include <dlfcn.h>

#include <climits>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "poppler_module/poppler_module.h"
#include "vq/pdf/page_texts.h"
#include "vq/text/errors.h"

namespace vq::pdf {
namespace {

// The pointers may be called only while `error` is empty; after a failed load some or all are
// null.
struct Module {
  decltype(&vq_poppler_open) open = nullptr;
  decltype(&vq_poppler_close) close = nullptr;
  decltype(&vq_poppler_page_count) page_count = nullptr;
  decltype(&vq_poppler_page_text) page_text = nullptr;
  decltype(&vq_poppler_render_grey) render_grey = nullptr;
  decltype(&vq_poppler_free) free = nullptr;
  std::string error;  // why the module is not there, when it is not
};

// Only the first missing symbol is named in `error`. The cast checks nothing, so `name` must be
// the symbol `function` was declared from.
template <class Function>
bool bind(void* handle, const char* name, Function& function, std::string& error) {
  function = reinterpret_cast<Function>(dlsym(handle, name));
  if (function == nullptr && error.empty()) error = std::string("fonction absente : ") + name;
  return function != nullptr;
}

// Where the module may be, in order: beside the running program, in its
// resources (installed: ../lib/velmorandique; in the build tree:
// resources/), then where the build made it.
std::string module_path() {
  namespace fs = std::filesystem;
  // Passing an error code keeps these calls from throwing: an unreadable link leads straight to
  // the build path, an unreadable candidate to the next one.
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (!error) {
    const fs::path folder = program.parent_path();
    for (const fs::path& candidate : {folder / VQ_POPPLER_MODULE_NAME,
                                      folder / ".." / "lib" / "velmorandique" / VQ_POPPLER_MODULE_NAME,
                                      folder / "resources" / VQ_POPPLER_MODULE_NAME}) {
      if (fs::is_regular_file(candidate, error)) return candidate.string();
    }
  }
  return VQ_POPPLER_MODULE;
}

// Loaded once for the process and never closed.
const Module& module() {
  // A failed load is kept as well: later calls see the same error, with no second attempt.
  static const Module loaded = [] {
    Module m;
    void* handle = dlopen(module_path().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      // dlerror may return null, which must not be assigned to a std::string.
      const char* detail = dlerror();
      m.error = detail != nullptr ? detail : "module introuvable";
      return m;
    }
    bind(handle, "vq_poppler_open", m.open, m.error);
    bind(handle, "vq_poppler_close", m.close, m.error);
    bind(handle, "vq_poppler_page_count", m.page_count, m.error);
    bind(handle, "vq_poppler_page_text", m.page_text, m.error);
    bind(handle, "vq_poppler_render_grey", m.render_grey, m.error);
    bind(handle, "vq_poppler_free", m.free, m.error);
    return m;
  }();
  return loaded;
}

// Not recursive: a method holding it must not call another that takes it.
std::mutex& poppler_mutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

PopplerDocument::~PopplerDocument() {
  std::lock_guard lock(poppler_mutex());
  module().close(document_);
}

std::expected<std::unique_ptr<PopplerDocument>, std::string> PopplerDocument::open(std::span<const std::byte> pdf) {
  const Module& m = module();
  if (!m.error.empty()) return std::unexpected(text::step_error("Lecture par poppler impossible", m.error));
  // The module takes an int size, so anything above INT_MAX gives a null document rather than an
  // error.
  if (pdf.size() > static_cast<std::size_t>(INT_MAX)) return nullptr;
  std::lock_guard lock(poppler_mutex());
  VqPopplerDocument* document = m.open(reinterpret_cast<const char*>(pdf.data()), static_cast<int>(pdf.size()));
  if (document == nullptr) return nullptr;
  return std::unique_ptr<PopplerDocument>(new PopplerDocument(document));
}

// The module's -1 for a failure is passed on as it is.
int PopplerDocument::page_count() const {
  std::lock_guard lock(poppler_mutex());
  return module().page_count(document_);
}

std::string PopplerDocument::page_text(int index) const {
  std::lock_guard lock(poppler_mutex());
  std::size_t size = 0;
  char* text = module().page_text(document_, index, &size);
  if (text == nullptr) return {};
  // Built from the explicit size, so a zero byte inside the text does not cut it short.
  std::string copy(text, size);
  module().free(text);
  return copy;
}

std::expected<GreyImage, std::string> PopplerDocument::render_grey(int index, int width, float page_width) const {
  // Written as a negation so that a NaN width is refused too.
  if (!(page_width > 0) || width <= 0) return std::unexpected(std::string("dimensions de page impossibles à rendre"));
  // A point is 1/72 inch: 1224 pixels across a page 612 points wide gives 144 dots per inch.
  const double dots_per_inch = static_cast<double>(width) * 72.0 / static_cast<double>(page_width);
  std::lock_guard lock(poppler_mutex());
  int drawn_width = 0, drawn_height = 0;
  unsigned char* pixels = module().render_grey(document_, index, dots_per_inch, &drawn_width, &drawn_height);
  if (pixels == nullptr) return std::unexpected(std::string("rendu impossible par poppler"));
  GreyImage grey;
  grey.width = drawn_width;
  grey.height = drawn_height;
  // Each side is widened before multiplying, since 50000 × 50000 would overflow an int.
  grey.pixels.assign(pixels, pixels + static_cast<std::size_t>(drawn_width) * static_cast<std::size_t>(drawn_height));
  module().free(pixels);
  return grey;
}

// A null document or a count of -1 ends in success with no visit. `visit` runs after page_text has
// released the lock, so it may itself call poppler.
std::expected<void, std::string> visit_poppler_page_texts(std::span<const std::byte> pdf, const PopplerPageVisit& visit) {
  auto opened = PopplerDocument::open(pdf);
  if (!opened) return std::unexpected(opened.error());
  const std::unique_ptr<PopplerDocument> document = std::move(*opened);
  if (!document) return {};
  const int count = document->page_count();
  for (int index = 0; index < count; ++index) visit(static_cast<std::size_t>(index), document->page_text(index));
  return {};
}

}  // namespace vq::pdf
