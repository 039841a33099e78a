// Marked content can carry text of its own beside what the page draws: a
// replacement text (/ActualText), an alternate description (/Alt) or the
// expansion of an abbreviation (/E) (ISO 32000-1, 14.9), and the optional
// content group that a mark puts its content in has a name of its own
// (/Name, 8.11.2), shown to the reader as the layer's title. The text layer
// reads /ActualText only where it stands for text, so the one of a figure or
// a path, and every /Alt, /E and /Name, stay in the output untouched by
// the text rewriting. On a page with findings such a property that names one
// of the removed values is taken out of its mark; a description (/Alt, /E)
// goes as soon as it names one word of a removed value, since it may name
// the person in another order ("Zorbec, Jean"). And the texts of a mark
// whose glyphs include a removed character go whole: a replacement text
// holding the end of a name hyphenated across two lines reads as the whole
// name, whatever is left of it.
#include <algorithm>
#include <array>

#include "writer/redaction_steps.h"
#include "vq/text/unicode.h"
#include "writer/wide_text.h"

namespace vq::pdf {
namespace {

constexpr std::array<const char*, 4> kTextProperties = {"ActualText", "Alt", "E", "Name"};
constexpr std::array<const char*, 3> kGlyphTexts = {"ActualText", "Alt", "E"};
constexpr std::size_t kShortestWord = 3;  // letters or digits

std::optional<std::string> string_property(fpdf::PAGEOBJECTMARK mark, const char* key) {
  const auto& api = fpdf::pdfium();
  unsigned long needed = 0;
  if (!api.FPDFPageObjMark_GetParamStringValue(mark, key, nullptr, 0, &needed) || needed < 2) return std::nullopt;
  std::vector<unsigned short> buffer(needed / 2 + 1, 0);
  unsigned long got = 0;
  if (!api.FPDFPageObjMark_GetParamStringValue(mark, key, buffer.data(), buffer.size() * 2, &got)) return std::nullopt;
  return narrow_text(std::span(buffer).first(std::min<std::size_t>(got / 2, buffer.size())));
}

// A non-ASCII byte may be part of a letter, so it never ends a word.
bool word_byte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 0x80 || (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
}

std::vector<fpdf::PAGEOBJECTMARK> marks_of(fpdf::PAGEOBJECT object) {
  const auto& api = fpdf::pdfium();
  std::vector<fpdf::PAGEOBJECTMARK> marks;
  const int count = api.FPDFPageObj_CountMarks(object);
  for (int m = 0; m < count; ++m)
    if (fpdf::PAGEOBJECTMARK mark = api.FPDFPageObj_GetMark(object, static_cast<unsigned long>(m))) marks.push_back(mark);
  return marks;
}

bool describes(std::string_view key) { return key == "Alt" || key == "E"; }

}  // namespace

std::vector<std::string> removed_value_words(std::span<const std::string> folded_values) {
  std::vector<std::string> words;
  for (const std::string& value : folded_values) {
    std::size_t at = 0;
    while (at < value.size()) {
      while (at < value.size() && !word_byte(value[at])) ++at;
      std::size_t end = at;
      while (end < value.size() && word_byte(value[end])) ++end;
      std::string word = value.substr(at, end - at);
      if (text::char_count(word) >= kShortestWord && std::ranges::find(words, word) == words.end())
        words.push_back(std::move(word));
      at = end;
    }
  }
  return words;
}

std::vector<fpdf::PAGEOBJECTMARK> drop_texts_of_marks_over_removed_glyphs(PageWork& work,
                                                                           std::span<const std::size_t> rewritten) {
  const auto& api = fpdf::pdfium();
  std::vector<fpdf::PAGEOBJECTMARK> over_removed;
  for (std::size_t index : rewritten)
    if (fpdf::PAGEOBJECT object = api.FPDFPage_GetObject(work.page, static_cast<int>(index)))
      for (fpdf::PAGEOBJECTMARK mark : marks_of(object))
        if (std::ranges::find(over_removed, mark) == over_removed.end()) over_removed.push_back(mark);
  if (over_removed.empty()) return {};
  // The objects of one marked sequence share its mark: what is taken out of
  // it is gone for all of them.
  std::vector<fpdf::PAGEOBJECTMARK> replaced;
  for (int i = 0;; ++i) {
    fpdf::PAGEOBJECT object = api.FPDFPage_GetObject(work.page, i);
    if (object == nullptr) break;
    for (fpdf::PAGEOBJECTMARK mark : marks_of(object)) {
      if (std::ranges::find(over_removed, mark) == over_removed.end()) continue;
      if (string_property(mark, "ActualText") && std::ranges::find(replaced, mark) == replaced.end())
        replaced.push_back(mark);
      for (const char* key : kGlyphTexts) (void)api.FPDFPageObjMark_RemoveParam(object, mark, key);
    }
  }
  return replaced;
}

bool carries_any(fpdf::PAGEOBJECT object, std::span<const fpdf::PAGEOBJECTMARK> marks) {
  return std::ranges::any_of(marks_of(object), [&](fpdf::PAGEOBJECTMARK m) { return std::ranges::find(marks, m) != marks.end(); });
}

std::vector<std::string> removed_values(PageItems items, std::span<const PageChar> chars) {
  std::vector<std::string> values;
  for (const records::ReplacementItem* item : items) {
    std::string value;
    for (std::size_t i = item->start.value; i < std::min(item->end.value, chars.size()); ++i) value += chars[i].text;
    value = text::fold_text(text::trim(value));
    if (!value.empty() && std::ranges::find(values, value) == values.end()) values.push_back(std::move(value));
  }
  return values;
}

bool names_a_value(std::string_view property, std::span<const std::string> folded_values) {
  const std::string folded = text::fold_text(property);
  for (const std::string& value : folded_values)
    for (std::size_t at = folded.find(value); at != std::string::npos; at = folded.find(value, at + 1)) {
      const std::size_t end = at + value.size();
      if ((at == 0 || !word_byte(folded[at - 1])) && (end == folded.size() || !word_byte(folded[end]))) return true;
    }
  return false;
}

void drop_mark_texts_naming_values(PageWork& work) {
  const auto values = removed_values(work.items, work.chars);
  if (values.empty()) return;
  const auto words = removed_value_words(values);
  const auto& api = fpdf::pdfium();
  for (int i = 0;; ++i) {
    fpdf::PAGEOBJECT object = api.FPDFPage_GetObject(work.page, i);
    if (object == nullptr) break;
    for (fpdf::PAGEOBJECTMARK mark : marks_of(object)) {
      for (const char* key : kTextProperties) {
        const auto property = string_property(mark, key);
        if (!property) continue;
        if (names_a_value(*property, values) || (describes(key) && names_a_value(*property, words)))
          (void)api.FPDFPageObjMark_RemoveParam(object, mark, key);
      }
    }
  }
}

}  // namespace vq::pdf
