// The fonts a rewritten run of text is set in. The standard fonts carry
// their characters in WinAnsiEncoding and write anything else as one byte
// that reads "ÿ"; a run holding such a character ("Łódź", "Ω", "≥", "Ж",
// "✓") is set in DejaVu instead, embedded with a Unicode map, read from the
// system's font folder the first time a document needs it.
//
// A UnicodeFonts belongs to one document and is used by one thread at a time;
// the font files, read once per process, are shared behind a lock.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "engine/handles.h"

namespace vq::pdf {

inline constexpr std::string_view kDejaVuFolder = "/usr/share/fonts/truetype/dejavu";

// Whether every character of the text has a code in WinAnsiEncoding, the
// encoding of the standard fonts the writer loads.
[[nodiscard]] bool standard_fonts_can_write(std::string_view text);

// The DejaVu file of a style (index italic * 2 + bold) of one family.
[[nodiscard]] std::string dejavu_file(bool serif, unsigned style);

class UnicodeFonts {
 public:
  // Requires: `document` outlives this object's use, and the fonts go before
  // the document is closed (release()).
  explicit UnicodeFonts(fpdf::DOCUMENT document) : document_(document) {}

  // The font of that style, the family's regular one when the style's file
  // is missing; null when neither file can be read or loaded.
  [[nodiscard]] fpdf::FONT font(bool serif, unsigned style);

  // The file that could not be read, once a font was missing.
  [[nodiscard]] const std::optional<std::string>& missing() const { return missing_; }

  void release();

 private:
  fpdf::FONT load(const std::string& path);
  fpdf::DOCUMENT document_;
  std::array<FontHandle, 8> fonts_{};
  std::array<bool, 8> tried_{};
  std::optional<std::string> missing_;
};

}  // namespace vq::pdf
