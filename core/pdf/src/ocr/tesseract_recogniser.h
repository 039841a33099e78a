// The default text recogniser: Tesseract 5, LSTM engine, languages French and
// English. Construction loads the language models (tens of megabytes), so the
// engine creates one on first use and keeps it.
//
// Not thread-safe: one recognise call at a time (see recogniser.h).
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "vq/pdf/recogniser.h"

namespace vq::pdf {

// Words below this confidence (Tesseract's 0-100 scale) are dropped: they are
// what the engine makes of photos and blotches, not text. Measured on our
// rendered scans: printed words read at 86 to 97 even from a 60 dpi scan,
// while the "words" found in a blotched area mostly score 0 to 31, a few up
// to 51; one lone "=" reached 74.
inline constexpr float kTesseractMinConfidence = 60.0f;

// Fails with a French detail when the language data cannot be loaded.
[[nodiscard]] std::expected<std::unique_ptr<TextRecogniser>, std::string> make_tesseract_recogniser();

}  // namespace vq::pdf
