#include "vq/pdf/engine.h"

#include <mutex>
#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "ocr/ocr_cache.h"
#include "engine/pdfium_api.h"
#include "ocr/recognition_workers.h"
#include "vq/text/errors.h"

namespace vq::pdf {
namespace {

// Taken while the library is initialised or destroyed.
std::mutex& init_mutex() {
  static std::mutex mutex;
  return mutex;
}

// Engines alive in this process. Two threads racing through their first load
// may both succeed with the same bindings; the library is initialised for the
// first engine and destroyed with the last, never under a live one.
int g_engine_users = 0;

// Reading a page's text builds and frees buffers of some hundreds of
// kilobytes, page after page. With the allocator's own thresholds each one
// is mapped afresh or grows the heap that is trimmed again as soon as it is
// freed: every 4 KiB written is a page fault, a tenth of the time spent on a
// text PDF. Below these sizes the freed memory stays for the next page; what
// a step leaves behind is still handed back (detect::hand_back_freed_memory).
void keep_page_sized_buffers() {
#ifdef __GLIBC__
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
  mallopt(M_TRIM_THRESHOLD, 8 << 20);
#endif
}

void acquire_library() {
  std::lock_guard lock(init_mutex());
  static std::once_flag allocator_set;
  std::call_once(allocator_set, keep_page_sized_buffers);
  if (g_engine_users++ == 0) fpdf::pdfium().FPDF_InitLibrary();
}

void release_library() {
  std::lock_guard lock(init_mutex());
  if (--g_engine_users == 0) fpdf::pdfium().FPDF_DestroyLibrary();
}

}  // namespace

struct PdfEngine::State {
  OcrCache cache;
  std::mutex session_mutex;
  RecognitionWorkers workers;

  State() { acquire_library(); }
  ~State() { release_library(); }
  State(const State&) = delete;
  State& operator=(const State&) = delete;
};

PdfEngine::PdfEngine(std::unique_ptr<State> state) : state_(std::move(state)) {}
PdfEngine::PdfEngine(PdfEngine&&) noexcept = default;
PdfEngine& PdfEngine::operator=(PdfEngine&&) noexcept = default;
PdfEngine::~PdfEngine() = default;

EngineSession::EngineSession(PdfEngine& engine, std::unique_lock<std::mutex> lock)
    : engine_(&engine), lock_(std::move(lock)) {}
EngineSession::EngineSession(EngineSession&& other) noexcept
    : engine_(std::exchange(other.engine_, nullptr)), lock_(std::move(other.lock_)) {}
EngineSession& EngineSession::operator=(EngineSession&& other) noexcept {
  engine_ = std::exchange(other.engine_, nullptr);
  lock_ = std::move(other.lock_);
  return *this;
}
EngineSession::~EngineSession() = default;

EngineSession PdfEngine::lock() { return EngineSession(*this, std::unique_lock(state_->session_mutex)); }

OcrCache& ocr_cache(PdfEngine& engine) { return engine.state_->cache; }

std::uint64_t PdfEngine::recognised_mark() const { return state_->cache.mark(); }

void PdfEngine::forget_recognised_since(std::uint64_t mark) { state_->cache.forget_since(mark); }

RecognitionWorkers& recognition_workers(PdfEngine& engine) { return engine.state_->workers; }

void PdfEngine::use_recogniser(std::shared_ptr<TextRecogniser> recogniser) {
  state_->workers.use_recogniser(std::move(recogniser));
}

std::expected<PdfEngine, std::string> load_pdf_engine(const std::filesystem::path& folder) {
  auto bound = fpdf::bind_pdfium(folder / "libpdfium.so");
  if (!bound) return std::unexpected(text::step_error("Chargement de PDFium impossible", bound.error()));
  return PdfEngine(std::make_unique<PdfEngine::State>());
}

}  // namespace vq::pdf
