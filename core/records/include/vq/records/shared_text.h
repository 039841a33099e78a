// A text that many records carry alike (the reason of a finding: one rule's
// label, or one column's, for a whole sheet), kept once and shared by every
// copy instead of copied into each. `SharedTexts` hands out one shared text
// per distinct text it is given.
//
// A SharedText never changes once made; copies may be used and dropped from
// any number of threads at once. A SharedTexts is not synchronised: one per
// thread.
#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vq::records {

class SharedText {
 public:
  SharedText() = default;
  // A text of its own; SharedTexts shares one among many.
  SharedText(std::string text);
  SharedText(const char* text) : SharedText(std::string(text)) {}
  SharedText(std::string_view text) : SharedText(std::string(text)) {}

  [[nodiscard]] const std::string& str() const;
  operator std::string_view() const { return str(); }
  [[nodiscard]] std::size_t size() const { return str().size(); }
  [[nodiscard]] bool empty() const { return str().empty(); }
  [[nodiscard]] bool starts_with(std::string_view prefix) const { return str().starts_with(prefix); }

  friend bool operator==(const SharedText& a, const SharedText& b) { return a.str() == b.str(); }
  friend bool operator==(const SharedText& a, std::string_view b) { return a.str() == b; }
  friend bool operator==(const SharedText& a, const char* b) { return a.str() == b; }
  friend bool operator==(const SharedText& a, const std::string& b) { return a.str() == b; }
  friend std::ostream& operator<<(std::ostream& out, const SharedText& text) { return out << text.str(); }

 private:
  std::shared_ptr<const std::string> text_;
};

class SharedTexts {
 public:
  // The shared text equal to `text`, made on its first request.
  [[nodiscard]] SharedText get(std::string_view text);

 private:
  std::unordered_map<std::string_view, SharedText> texts_;  // views the shared texts
};

}  // namespace vq::records
