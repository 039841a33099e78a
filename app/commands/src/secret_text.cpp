/*
 * Moves a secret out of an ordinary string into a buffer of its own, zeroing the string at once
 * and the buffer on destruction or before it takes another secret.
 */
#include "secret_text.h"

#include <string.h>

#include <utility>

namespace vq::commands {

void wipe_text(std::string& text) {
  // The capacity too: what a shorter value left behind is still a secret.
  text.resize(text.capacity());
  // Unlike a plain memset, this is not dropped as a dead store before the clear.
  explicit_bzero(text.data(), text.size());
  text.clear();
}

SecretText SecretText::take(std::string& text) {
  SecretText secret;
  secret.bytes_.reserve(text.size());
  secret.bytes_.assign(text.begin(), text.end());
  wipe_text(text);
  return secret;
}

SecretText::SecretText(SecretText&& other) noexcept : bytes_(std::move(other.bytes_)) { other.bytes_.clear(); }

SecretText& SecretText::operator=(SecretText&& other) noexcept {
  if (this != &other) {
    // The move below frees the old buffer, so it is zeroed first.
    wipe();
    bytes_ = std::move(other.bytes_);
    other.bytes_.clear();
  }
  return *this;
}

SecretText::~SecretText() { wipe(); }

void SecretText::wipe() {
  if (bytes_.capacity() != 0) explicit_bzero(bytes_.data(), bytes_.capacity());
  bytes_.clear();
}

}  // namespace vq::commands
