#include "secure_random.h"

#include <fmt/core.h>
#include <sys/random.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace vq::table::detail {

std::expected<void, std::string> fill_random(std::span<std::uint8_t> out) {
  std::size_t filled = 0;
  while (filled < out.size()) {
    // Without GRND_NONBLOCK the call waits until the pool is initialised
    // instead of handing out weak bytes early in boot; a signal may cut it short.
    const ssize_t n = getrandom(out.data() + filled, out.size() - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(fmt::format("Aléa indisponible : {}", std::generic_category().message(errno)));
    }
    filled += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace vq::table::detail
