#include "analysis/picture_words.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/pdfium_api.h"
#include "vq/text/unicode.h"

namespace vq::pdf {
namespace {

// Room for a short word at about 8 points.
constexpr float kMinWidth = 36;
constexpr float kMinHeight = 10;

records::PageRect unite(const records::PageRect& a, const records::PageRect& b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

bool centre_in(const records::PageRect& box, const records::PageRect& area) {
  const float x = (box.x0 + box.x1) / 2, y = (box.y0 + box.y1) / 2;
  return x >= area.x0 && x <= area.x1 && y >= area.y0 && y <= area.y1;
}

PageChar separator(char32_t c) {
  PageChar s;
  text::append_utf8(s.text, c);
  s.generated = true;
  return s;
}

// OCR's words with their lines: runs of drawn characters, a line ending at
// each generated line feed.
std::vector<PictureWord> recognised_words(std::span<const PageChar> recognised) {
  std::vector<PictureWord> words;
  std::size_t line = 0;
  bool in_word = false;
  for (std::size_t i = 0; i < recognised.size(); ++i) {
    const PageChar& c = recognised[i];
    if (c.generated || !c.box) {
      in_word = false;
      if (c.generated && c.text == "\n") ++line;
      continue;
    }
    if (!in_word) words.push_back({{}, *c.box, line, i, i, false});
    in_word = true;
    PictureWord& word = words.back();
    word.text += c.text;
    word.box = unite(word.box, *c.box);
    word.end = i + 1;
  }
  return words;
}

// The layer's drawn characters ordered by the height of their centre, so
// that each word looks only at those of its own band of the page.
class LayerBands {
 public:
  explicit LayerBands(std::span<const PageChar> layer) : layer_(layer) {
    for (std::size_t i = 0; i < layer.size(); ++i)
      if (!layer[i].generated && layer[i].box) {
        const float centre = (layer[i].box->y0 + layer[i].box->y1) / 2;
        if (std::isfinite(centre)) by_height_.push_back({centre, i});
      }
    std::ranges::sort(by_height_);
  }

  // The letters and digits of each run of consecutive characters of the
  // layer whose centres lie in `area`: a word the layer splits (letters set
  // apart, a name broken by a space) is no run that holds the whole word.
  [[nodiscard]] std::vector<std::string> keys_within(const records::PageRect& area) const {
    const auto first = std::ranges::lower_bound(by_height_, std::pair{area.y0, std::size_t{0}});
    std::vector<std::size_t> inside;
    for (auto it = first; it != by_height_.end() && it->first <= area.y1; ++it)
      if (centre_in(*layer_[it->second].box, area)) inside.push_back(it->second);
    std::ranges::sort(inside);
    std::vector<std::string> keys;
    std::string run;
    for (std::size_t k = 0; k < inside.size(); ++k) {
      const PageChar& c = layer_[inside[k]];
      if (k > 0 && inside[k] != inside[k - 1] + 1) keys.push_back(text::match_key(std::exchange(run, {})));
      if (text::trim(c.text).empty()) keys.push_back(text::match_key(std::exchange(run, {})));
      else run += c.text;
    }
    keys.push_back(text::match_key(run));
    return keys;
  }

 private:
  std::span<const PageChar> layer_;
  std::vector<std::pair<float, std::size_t>> by_height_;
};

// Whether one run of the layer's characters around the word's box holds its
// letters and digits, "around" meaning within its height to the left and right and half of it above and below,
// where a text layer laid a little aside from the pixels still finds its own
// characters.
bool held_by_layer(const PictureWord& word, const LayerBands& layer) {
  const std::string key = text::match_key(word.text);
  if (key.empty()) return true;  // nothing a detection could read
  const float h = word.box.y1 - word.box.y0;
  const records::PageRect around{word.box.x0 - h, word.box.y0 - h / 2, word.box.x1 + h, word.box.y1 + h / 2};
  return std::ranges::any_of(layer.keys_within(around),
                             [&](const std::string& run) { return run.find(key) != std::string::npos; });
}

}  // namespace

bool holds_words(const records::PageRect& bounds) {
  return bounds.x1 - bounds.x0 >= kMinWidth && bounds.y1 - bounds.y0 >= kMinHeight;
}

std::vector<records::PageRect> picture_areas(const PdfPage& page) {
  const auto& api = fpdf::pdfium();
  std::vector<records::PageRect> areas;
  const int objects = api.FPDFPage_CountObjects(page.get());
  for (int i = 0; i < objects; ++i) {
    fpdf::PAGEOBJECT object = api.FPDFPage_GetObject(page.get(), i);
    if (object == nullptr || api.FPDFPageObj_GetType(object) != fpdf::kImageObject) continue;
    float left = 0, bottom = 0, right = 0, top = 0;
    if (!api.FPDFPageObj_GetBounds(object, &left, &bottom, &right, &top)) continue;
    const records::PageRect bounds{std::min(left, right), std::min(bottom, top), std::max(left, right),
                                   std::max(bottom, top)};
    if (std::isfinite(bounds.x0) && std::isfinite(bounds.y0) && std::isfinite(bounds.x1) &&
        std::isfinite(bounds.y1) && holds_words(bounds))
      areas.push_back(bounds);
  }
  return areas;
}

std::vector<PictureWord> picture_words(std::span<const PageChar> recognised, std::span<const records::PageRect> areas,
                                       std::span<const PageChar> layer) {
  std::vector<PictureWord> kept;
  const LayerBands bands(layer);
  for (PictureWord& word : recognised_words(recognised)) {
    if (!std::ranges::any_of(areas, [&](const records::PageRect& area) { return centre_in(word.box, area); }))
      continue;
    word.doubled = held_by_layer(word, bands);
    kept.push_back(std::move(word));
  }
  return kept;
}

std::vector<PageChar> picture_chars(std::span<const PictureWord> words, std::span<const PageChar> recognised) {
  std::vector<PageChar> chars;
  const PictureWord* last = nullptr;
  for (const PictureWord& word : words) {
    if (word.doubled) continue;
    if (last == nullptr || last->line != word.line) {
      chars.push_back(separator(U'\r'));
      chars.push_back(separator(U'\n'));
    } else {
      chars.push_back(separator(U' '));
    }
    chars.insert(chars.end(), recognised.begin() + static_cast<std::ptrdiff_t>(word.first),
                 recognised.begin() + static_cast<std::ptrdiff_t>(word.end));
    last = &word;
  }
  return chars;
}

std::vector<records::PageRect> boxes_of_value(std::string_view value, std::span<const PictureWord> words) {
  const std::string key = text::match_key(value);
  std::vector<records::PageRect> boxes;
  if (key.empty()) return boxes;
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::string joined;
    records::PageRect box = words[i].box;
    for (std::size_t j = i; j < words.size() && words[j].line == words[i].line; ++j) {
      joined += text::match_key(words[j].text);
      box = unite(box, words[j].box);
      if (joined.size() >= key.size() || key.compare(0, joined.size(), joined) != 0) {
        if (joined == key) boxes.push_back(box);
        break;
      }
    }
  }
  return boxes;
}

}  // namespace vq::pdf
