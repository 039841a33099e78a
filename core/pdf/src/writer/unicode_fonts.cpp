/*
 * Tells whether text fits the standard fonts' encoding and, for text that does not, supplies
 * DejaVu fonts loaded into one document. A font request looks at the document's own slot first,
 * then at the process-wide cache of file bytes, and reads the disk last. A style that yields no
 * font falls back to its family's regular one.
 */
#include "writer/unicode_fonts.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <vector>

#include "vq/text/unicode.h"

namespace vq::pdf {
namespace {

constexpr int kTrueType = 2;  // FPDF_FONT_TRUETYPE

// The characters that WinAnsiEncoding (ISO 32000-1, D.2) puts at 0x80 to
// 0x9F; 0x20 to 0x7E and 0xA0 to 0xFF hold their Latin-1 selves.
constexpr std::array<char32_t, 27> kWinAnsiExtras = {
    0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x017D, 0x2018,
    0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178};

constexpr std::array<const char*, 4> kSansFiles = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                                                   "DejaVuSans-BoldOblique.ttf"};
constexpr std::array<const char*, 4> kSerifFiles = {"DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf",
                                                    "DejaVuSerif-Italic.ttf", "DejaVuSerif-BoldItalic.ttf"};

// Font files by path, read once; an empty entry is a file that could not be read.
const std::vector<unsigned char>& font_file(const std::string& path) {
  static std::mutex mutex;
  static std::map<std::string, std::vector<unsigned char>> files;
  // Held during the read too, so two threads never read the same file twice. The returned
  // reference stays valid after unlocking, as map entries do not move and none is erased.
  const std::lock_guard lock(mutex);
  auto found = files.find(path);
  if (found != files.end()) return found->second;
  std::vector<unsigned char> bytes;
  if (std::ifstream in(path, std::ios::binary); in)
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return files.emplace(path, std::move(bytes)).first->second;
}

}  // namespace

bool standard_fonts_can_write(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const char32_t c = text::next_code_point(text, at);
    if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF)) continue;
    if (std::ranges::find(kWinAnsiExtras, c) == kWinAnsiExtras.end()) return false;
  }
  return true;
}

std::string dejavu_file(bool serif, unsigned style) {
  return std::string(kDejaVuFolder) + "/" + (serif ? kSerifFiles : kSansFiles)[style % 4];
}

fpdf::FONT UnicodeFonts::load(const std::string& path) {
  const auto& bytes = font_file(path);
  if (bytes.empty()) {
    if (!missing_) missing_ = path;
    return nullptr;
  }
  return fpdf::pdfium().FPDFText_LoadFont(document_, bytes.data(), static_cast<unsigned>(bytes.size()), kTrueType,
                                          1);
}

fpdf::FONT UnicodeFonts::font(bool serif, unsigned style) {
  style %= 4;
  // Sans takes slots 0 to 3 and serif 4 to 7: serif with style 3 gives 4 + 3 = 7.
  const std::size_t slot = (serif ? 4u : 0u) + style;
  if (!tried_[slot]) {
    // Set before the load, so that a failed one is not repeated on every call.
    tried_[slot] = true;
    fonts_[slot].reset(load(dejavu_file(serif, style)));
  }
  // Style 0 has nothing to fall back to, which ends the recursion.
  if (fonts_[slot] || style == 0) return fonts_[slot].get();
  return font(serif, 0);
}

void UnicodeFonts::release() {
  for (auto& f : fonts_) f.reset();
  // Without this, font() would keep returning null for the slots just emptied.
  tried_ = {};
}

}  // namespace vq::pdf
