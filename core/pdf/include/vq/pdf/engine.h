// The bound PDF engine: loading PDFium from a folder, the PdfEngine with its
// OCR cache and text recogniser, and the EngineSession that every
// whole-document operation takes.
//
// At most one PdfEngine exists per process: the library's bindings are set by
// the first successful load and never undone. Two locks guard it. The engine
// call lock, process-wide, is held by every single call into PDFium and
// released after it. The session lock is held for a whole document operation
// (an analysis, a write, a restore, a read-back), so that no two of them
// interleave on the engine; an EngineSession is the proof that its holder has
// it. The session lock is taken before the call lock, never while holding it.
// PdfEngine's methods may be called from any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "vq/pdf/recogniser.h"

namespace vq::pdf {

class OcrCache;
class PdfEngine;
class RecognitionWorkers;

// Holds the engine's session lock until it is destroyed or moved from. A
// function taking one runs its whole document operation under it, whether or
// not it asks the session for the engine: the parameter is the proof. One
// thread holds it at a time, and its holder must not ask for another.
// Requires: the engine outlives the session and is not moved while it lives.
class EngineSession {
 public:
  EngineSession(EngineSession&& other) noexcept;
  EngineSession& operator=(EngineSession&& other) noexcept;
  EngineSession(const EngineSession&) = delete;
  EngineSession& operator=(const EngineSession&) = delete;
  ~EngineSession();

  // Requires: not moved from.
  [[nodiscard]] PdfEngine& engine() const { return *engine_; }

 private:
  friend class PdfEngine;
  EngineSession(PdfEngine& engine, std::unique_lock<std::mutex> lock);
  PdfEngine* engine_;
  std::unique_lock<std::mutex> lock_;
};

class PdfEngine {
 public:
  PdfEngine(PdfEngine&&) noexcept;
  PdfEngine& operator=(PdfEngine&&) noexcept;
  // Destroys the library (FPDF_DestroyLibrary); the bindings stay, so no
  // engine can be loaded again in this process.
  ~PdfEngine();

  // Waits until no other session is held and returns this one.
  [[nodiscard]] EngineSession lock();

  // Replaces the recogniser (null: back to Tesseract on next use). Waits for
  // the pages being recognised.
  void use_recogniser(std::shared_ptr<TextRecogniser> recogniser);

  // The pages recognised by OCR are kept for later reads of the same
  // document, within a memory budget. An operation whose pages no one reads
  // again (a file of a batch, its output) takes a mark before it and forgets
  // what was recognised since.
  [[nodiscard]] std::uint64_t recognised_mark() const;
  void forget_recognised_since(std::uint64_t mark);

 private:
  friend std::expected<PdfEngine, std::string> load_pdf_engine(const std::filesystem::path&);
  // The library's own doors to the OCR cache and the recognition workers (ocr_cache.h).
  friend OcrCache& ocr_cache(PdfEngine& engine);
  friend RecognitionWorkers& recognition_workers(PdfEngine& engine);
  struct State;
  explicit PdfEngine(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Binds folder/"libpdfium.so" and initialises the library. Every failure reads
// "Chargement de PDFium impossible : " and a detail (the loader's message,
// the missing function, or that the engine is already bound).
[[nodiscard]] std::expected<PdfEngine, std::string> load_pdf_engine(const std::filesystem::path& folder);

}  // namespace vq::pdf
