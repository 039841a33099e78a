/*
 * Reads one page image with Tesseract and returns its text as lines of words, each box given as
 * fractions of the page with the origin at the bottom. The factory loads the models before it
 * hands the recogniser out, so the page settings, the recognition and the result walk all run on
 * an initialised API. The same API object serves page after page, and its per-page state is
 * cleared after a recognition, whether it succeeded or failed.
 */
#include "ocr/tesseract_recogniser.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

namespace vq::pdf {
namespace {

class TesseractRecogniser final : public TextRecogniser {
 public:
  ~TesseractRecogniser() override { api_.End(); }

  bool init() {
    // Only the LSTM models; null data path means Tesseract's own installed folder.
    return api_.Init(nullptr, "fra+eng", tesseract::OEM_LSTM_ONLY) == 0;
  }

  std::expected<std::vector<OcrLine>, std::string> recognise(const PageImage& image) override {
    // SetImage receives a bare pointer, so the buffer length is checked here: a stride of 100 and
    // a height of 50 need 5000 bytes. A height below 1 is refused first, as its cast to size_t
    // would wrap.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() < static_cast<std::size_t>(image.stride) * static_cast<std::size_t>(image.height))
      return std::unexpected(std::string("image de page vide"));
    api_.SetPageSegMode(tesseract::PSM_AUTO);
    api_.SetImage(image.pixels.data(), image.width, image.height, 1, image.stride);
    if (image.dots_per_inch > 0) api_.SetSourceResolution(image.dots_per_inch);
    if (api_.Recognize(nullptr) != 0) {
      api_.Clear();
      return std::unexpected(std::string("la reconnaissance du texte a échoué"));
    }

    std::vector<OcrLine> lines;
    std::unique_ptr<tesseract::ResultIterator> it(api_.GetIterator());
    const float w = static_cast<float>(image.width), h = static_cast<float>(image.height);
    if (it) {
      do {
        // A line opens before its first word is judged, so that an empty or
        // doubtful first word cannot merge the line into the one above.
        if (lines.empty() || (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE) && !lines.back().words.empty()))
          lines.emplace_back();
        // In a do-while, continue goes to the Next condition, so a skipped word still advances the
        // iterator.
        if (it->Empty(tesseract::RIL_WORD)) continue;
        if (it->Confidence(tesseract::RIL_WORD) < kTesseractMinConfidence) continue;
        std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
        int left = 0, top = 0, right = 0, bottom = 0;
        if (!text || !it->BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom)) continue;
        // Tesseract counts rows from the top; the recogniser interface from the bottom.
        lines.back().words.push_back(OcrWord{text.get(), static_cast<float>(left) / w,
                                             1.0f - static_cast<float>(bottom) / h, static_cast<float>(right) / w,
                                             1.0f - static_cast<float>(top) / h});
      } while (it->Next(tesseract::RIL_WORD));
    }
    // Releases the page's image and results; the iterator points into them and must not be used
    // after this.
    api_.Clear();
    // A last line whose words were all dropped is still here, empty.
    std::erase_if(lines, [](const OcrLine& l) { return l.words.empty(); });
    return lines;
  }

 private:
  tesseract::TessBaseAPI api_;
};

}  // namespace

std::expected<std::unique_ptr<TextRecogniser>, std::string> make_tesseract_recogniser() {
  auto recogniser = std::make_unique<TesseractRecogniser>();
  if (!recogniser->init())
    return std::unexpected(std::string(
        "données de reconnaissance introuvables (paquets tesseract-ocr-fra et tesseract-ocr-eng)"));
  return recogniser;
}

}  // namespace vq::pdf
