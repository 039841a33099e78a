// Bytes from the kernel's random source (getrandom(2)), for salts and nonces.
// Any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace vq::table::detail {

// Fills `out`, or fails with "Aléa indisponible : …" and the system's reason.
[[nodiscard]] std::expected<void, std::string> fill_random(std::span<std::uint8_t> out);

}  // namespace vq::table::detail
