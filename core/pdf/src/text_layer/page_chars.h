// Reading a page's characters: the text layer through the engine, with OCR
// for pages that have no usable text.
//
// Runs on the caller's thread; every engine call takes the engine call lock.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/document.h"
#include "vq/pdf/engine.h"
#include "vq/pdf/page_char.h"
#include "vq/text/unicode.h"

namespace vq::pdf {

// Appends the UTF-8 form of a code the engine gives for a character; a
// surrogate or a value past U+10FFFF reads as U+FFFD. In line: it is called
// for every character of every page.
inline void append_engine_char(std::string& out, char32_t code) {
  if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) code = 0xFFFD;
  text::append_utf8(out, code);
}

// Whether any character is drawn (not generated) and not blank.
[[nodiscard]] bool has_drawn_text(const std::vector<PageChar>& chars);

// One PageChar per character of the engine's text page, in its reading order.
// Fields the engine cannot give are left absent, 0 or false.
[[nodiscard]] std::vector<PageChar> extract_page_chars(fpdf::TEXTPAGE text_page);

struct FontStyle {
  bool bold = false;
  bool italic = false;
  bool serif = false;
};

// Style from the engine's font name, descriptor flags and weight (-1 when
// unknown). Requires: font_name already lower-cased.
[[nodiscard]] FontStyle font_style(std::string_view font_name, int flags, int weight);

struct PageChars {
  std::vector<PageChar> chars;
  bool from_ocr = false;
};

// The text layer when it has at least one drawn, non-blank character;
// otherwise OCR when the page holds any object; otherwise the (empty or
// blank) text layer. "Lecture du texte : …" when the text page cannot be
// loaded; OCR errors pass through unchanged.
[[nodiscard]] std::expected<PageChars, std::string> page_chars(PdfEngine& engine, std::uint64_t document_key,
                                                               const PdfPage& page, std::uint16_t page_index);

// Whether a text layer plainly does not say what its page shows: a word of
// three characters or more made only of characters no font maps to text
// (private-use code points, controls other than the engine's line-end
// hyphen mark, U+FFFD), as a font without a usable Unicode map gives them;
// a symbol font's bullet or two stay readable.
// One pass over the characters; no engine call.
[[nodiscard]] bool text_layer_unreadable(std::span<const PageChar> layer);

// Whether a character's text is one of those no font maps to text.
[[nodiscard]] bool maps_to_no_text(std::string_view text);

// Whether page_chars reads the page by OCR rather than by this text layer:
// no drawn, non-blank character, and at least one object on the page.
[[nodiscard]] bool needs_ocr(const std::vector<PageChar>& layer, const PdfPage& page);

// The two steps of page_chars, for a caller that looks at the text layer
// before choosing: the text layer alone ("Lecture du texte : …"), then what
// page_chars makes of it.
[[nodiscard]] std::expected<std::vector<PageChar>, std::string> text_layer_chars(const PdfPage& page);
[[nodiscard]] std::expected<PageChars, std::string> chars_from_layer(PdfEngine& engine, std::uint64_t document_key,
                                                                     const PdfPage& page, std::uint16_t page_index,
                                                                     std::vector<PageChar> layer);

}  // namespace vq::pdf
