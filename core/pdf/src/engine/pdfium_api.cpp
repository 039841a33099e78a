#include "engine/pdfium_api.h"

#include <dlfcn.h>

#include <atomic>
#include <memory>

#include "vq/text/errors.h"

namespace vq::pdf::fpdf {
namespace {

std::atomic<const Api*> g_api{nullptr};

}  // namespace

std::mutex& engine_call_mutex() {
  static std::mutex mutex;
  return mutex;
}

bool pdfium_bound() { return g_api.load(std::memory_order_acquire) != nullptr; }

const Api& pdfium() {
  const Api* api = g_api.load(std::memory_order_acquire);
  if (api == nullptr) {
    // A PDF operation before the engine was loaded is a programming error.
    text::fatal_error("vq::pdf: PDFium called before load_pdf_engine");
  }
  return *api;
}

std::expected<const Api*, std::string> bind_pdfium(const std::filesystem::path& library) {
  if (pdfium_bound()) return std::unexpected(std::string("le moteur PDF est déjà chargé dans ce processus"));

  void* handle = dlopen(library.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* message = dlerror();
    return std::unexpected(std::string(message != nullptr ? message : "erreur inconnue du chargeur"));
  }

  auto api = std::make_unique<Api>();
  const char* missing = nullptr;
  // dlsym hands back a data pointer; POSIX guarantees it converts to a function pointer.
#define VQ_PDFIUM_RESOLVE(name, ret, params)                                \
  if (missing == nullptr) {                                                 \
    void* symbol = dlsym(handle, #name);                                    \
    if (symbol == nullptr)                                                  \
      missing = #name;                                                      \
    else                                                                    \
      api->name.bind(reinterpret_cast<Bound<ret params>::Pointer>(symbol)); \
  }
  VQ_PDFIUM_FUNCTIONS(VQ_PDFIUM_RESOLVE)
#undef VQ_PDFIUM_RESOLVE

  if (missing != nullptr) {
    dlclose(handle);
    return std::unexpected("fonction " + std::string(missing) + " absente de la bibliothèque");
  }

  const Api* expected = nullptr;
  if (!g_api.compare_exchange_strong(expected, api.get(), std::memory_order_acq_rel)) {
    // Another thread bound first; its table stays, ours goes with its library.
    dlclose(handle);
    return expected;
  }
  // The table and the library stay for the life of the process.
  return api.release();
}

std::string engine_error_text(unsigned long code) {
  switch (code) {
    case kErrFile:
      return "fichier introuvable ou impossible à lire";
    case kErrFormat:
      return "format non reconnu ou fichier endommagé";
    case kErrPassword:
      return "mot de passe requis";
    case kErrSecurity:
      return "protection non prise en charge";
    case kErrPage:
      return "page introuvable ou endommagée";
    default:
      return "erreur inconnue";
  }
}

}  // namespace vq::pdf::fpdf
