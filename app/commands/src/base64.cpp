#include "base64.h"

#include <openssl/evp.h>

#include <algorithm>
#include <climits>

namespace vq::commands {

std::string base64(std::span<const std::byte> bytes) {
  // EVP_EncodeBlock writes no line breaks; it takes at most INT_MAX bytes a
  // call, so longer inputs go in pieces of whole 3-byte groups.
  constexpr std::size_t kPiece = (INT_MAX / 3 / 4) * 3;
  std::string out((bytes.size() + 2) / 3 * 4 + 1, '\0');
  std::size_t written = 0;
  for (std::size_t done = 0; done < bytes.size();) {
    const std::size_t n = std::min(kPiece, bytes.size() - done);
    written += static_cast<std::size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + written),
                                                        reinterpret_cast<const unsigned char*>(bytes.data() + done),
                                                        static_cast<int>(n)));
    done += n;
  }
  out.resize(written);
  return out;
}

}  // namespace vq::commands
