#include "vq/records/shared_text.h"

#include <utility>

namespace vq::records {

SharedText::SharedText(std::string text) : text_(std::make_shared<const std::string>(std::move(text))) {}

const std::string& SharedText::str() const {
  static const std::string kEmpty;
  return text_ ? *text_ : kEmpty;
}

SharedText SharedTexts::get(std::string_view text) {
  if (const auto found = texts_.find(text); found != texts_.end()) return found->second;
  SharedText shared{std::string(text)};
  // The key views the shared copy, which lives as long as the entry.
  texts_.emplace(std::string_view(shared.str()), shared);
  return shared;
}

}  // namespace vq::records
