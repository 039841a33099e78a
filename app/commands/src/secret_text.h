// A secret the page sends (a password): its bytes live only in a buffer of
// their own, zeroed when it is released, and it can be neither copied nor
// printed. It is never put in an answer, an error or any output.
//
// A plain value for one thread at a time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vq::commands {

class SecretText {
 public:
  SecretText() = default;
  // Takes the text's bytes and zeroes the text where it stood.
  static SecretText take(std::string& text);
  SecretText(SecretText&& other) noexcept;
  SecretText& operator=(SecretText&& other) noexcept;
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  ~SecretText();

  // Requires: the view is not kept beyond this object.
  [[nodiscard]] std::string_view view() const { return {bytes_.data(), bytes_.size()}; }

 private:
  void wipe();
  std::vector<char> bytes_;
};

// Overwrites the text's bytes with zeros, over its whole capacity.
void wipe_text(std::string& text);

}  // namespace vq::commands
