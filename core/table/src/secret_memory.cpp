/*
 * Zeroes a buffer through OPENSSL_cleanse, skipping null or empty ones.
 */
#include "secret_memory.h"

#include <openssl/crypto.h>

namespace vq::table::detail {

void wipe(void* data, std::size_t size) {
  if (data != nullptr && size > 0) OPENSSL_cleanse(data, size);
}

}  // namespace vq::table::detail
