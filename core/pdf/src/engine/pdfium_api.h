// The process-wide table of bound PDFium functions and the lock that
// serialises every call into the library.
//
// How to call PDFium from core/pdf:
//   const fpdf::Api& api = fpdf::pdfium();
//   fpdf::PAGE page = api.FPDF_LoadPage(document, 0);     // one call, under the lock
// Each call through the table takes the engine call lock for that call only.
// Where two calls must not be split by another thread (PDFium keeps its last
// error in one global), hold the lock yourself and call `unlocked`:
//   auto lock = fpdf::lock_engine();
//   doc = api.FPDF_LoadMemDocument64.unlocked(data, size, nullptr);
//   code = api.FPDF_GetLastError.unlocked();
// Wrap what PDFium hands out in the owning handles of handles.h.
//
// The lock is not recursive: a callback that PDFium makes during a call (the
// FileWrite of FPDF_SaveAsCopy) must not call PDFium itself.
//
// The table is filled once by bind_pdfium and never changed or cleared, so a
// reference to it stays valid for the life of the process; handles returned
// by the library may be used from any thread.
#pragma once

#include <expected>
#include <filesystem>
#include <mutex>
#include <string>

#include "engine/pdfium_functions.h"

namespace vq::pdf::fpdf {

// The one lock around every PDFium call. Also held while the text recogniser
// runs, since Tesseract is no more reentrant than PDFium.
[[nodiscard]] std::mutex& engine_call_mutex();

[[nodiscard]] inline std::unique_lock<std::mutex> lock_engine() { return std::unique_lock(engine_call_mutex()); }

template <class Signature>
class Bound;

template <class R, class... Args>
class Bound<R(Args...)> {
 public:
  using Pointer = R (*)(Args...);

  R operator()(Args... args) const {
    std::lock_guard lock(engine_call_mutex());
    return fn_(args...);
  }

  // Requires: the caller holds engine_call_mutex().
  [[nodiscard]] R unlocked(Args... args) const { return fn_(args...); }

  void bind(Pointer fn) { fn_ = fn; }

 private:
  Pointer fn_ = nullptr;
};

struct Api {
#define VQ_PDFIUM_MEMBER(name, ret, params) Bound<ret params> name;
  VQ_PDFIUM_FUNCTIONS(VQ_PDFIUM_MEMBER)
#undef VQ_PDFIUM_MEMBER
};

// Opens `library` with the dynamic loader and resolves every function.
// Fails with a French detail: the loader's message, the missing function, or
// that the library is already bound (then nothing is opened). When two threads
// race, the first stored table wins and the other library is closed again.
[[nodiscard]] std::expected<const Api*, std::string> bind_pdfium(const std::filesystem::path& library);

// Whether bind_pdfium has succeeded in this process.
[[nodiscard]] bool pdfium_bound();

// Requires: pdfium_bound().
[[nodiscard]] const Api& pdfium();

// French description of a FPDF_GetLastError code; codes outside 1..6 read as 1.
[[nodiscard]] std::string engine_error_text(unsigned long code);

}  // namespace vq::pdf::fpdf
