// Generated French legal prose for the engine's timings: parties, addresses,
// dates, bank accounts and telephone numbers at about one finding for every
// 150 bytes, the same for a given size and seed.
//
// Pure function: safe to call from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace bench {

// At least `bytes` bytes of text, cut at the end of a paragraph.
std::string legal_text(std::size_t bytes, std::uint32_t seed = 2026);

}  // namespace bench
