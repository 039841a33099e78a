/*
 * Decides whether a version text is later than the application's own: both become lists of
 * numbers, compared from the left until one position differs. No text is rejected, and unreadable
 * pieces count 0.
 */
#include "versions.h"

#include <algorithm>
#include <limits>

#include "vq/text/unicode.h"

namespace vq::commands {
namespace {

std::uint64_t next_version_number(std::string_view piece) {
  if (piece.starts_with('+')) piece.remove_prefix(1);
  if (piece.empty()) return 0;
  std::uint64_t n = 0;
  for (const char c : piece) {
    if (c < '0' || c > '9') return 0;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested by division so the check itself cannot wrap: after 1844674407370955161 a digit 5
    // still fits, a 6 gives 0.
    if (n > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return 0;
    n = n * 10 + digit;
  }
  return n;
}

}  // namespace

std::vector<std::uint64_t> parse_version(std::string_view text) {
  text = text::trim(text);
  while (!text.empty() && (text.front() == 'v' || text.front() == 'V')) text.remove_prefix(1);
  std::vector<std::uint64_t> numbers;
  std::size_t start = 0;
  // Runs one past the end to close the last piece: "v1.2-rc1" gives 1, 2, 0, and an empty text a
  // single 0.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '.' || text[i] == '-') {
      numbers.push_back(next_version_number(text.substr(start, i - start)));
      start = i + 1;
    }
  }
  return numbers;
}

bool is_newer_version(std::string_view remote) {
  const auto theirs = parse_version(remote);
  const auto ours = parse_version(kLocalVersion);
  const std::size_t length = std::max(theirs.size(), ours.size());
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint64_t a = i < theirs.size() ? theirs[i] : 0;
    const std::uint64_t b = i < ours.size() ? ours[i] : 0;
    // Numbers, not texts, so 10 beats 9.
    if (a != b) return a > b;
  }
  return false;
}

}  // namespace vq::commands
