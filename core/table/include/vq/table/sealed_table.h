// The password-sealed table file (".vqtable"): a 48-byte header with the key
// derivation's parameters, salt and nonce, then the table's JSON text under
// AES-256-GCM with a key derived by Argon2id; the header is authenticated too.
// doc/sealed_table_format.md describes the bytes.
//
// Keys and decrypted text live only inside these calls, in buffers that are
// overwritten with zeros before they are released. The functions share no
// state and may run on any thread; each derivation takes 64 MiB for a file
// this system writes, up to 1 GiB for the largest file it accepts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vq/table/table.h"

namespace vq::table {

inline constexpr std::size_t kTableHeaderSize = 48;
inline constexpr std::size_t kTableSaltSize = 16;
inline constexpr std::size_t kTableNonceSize = 12;
inline constexpr std::size_t kTableTagSize = 16;
inline constexpr std::size_t kTableKeySize = 32;
inline constexpr std::size_t kMinPasswordChars = 8;

// A derived key; its bytes are overwritten with zeros when it dies or is moved from.
class TableKey {
 public:
  TableKey() = default;
  TableKey(TableKey&& other) noexcept;
  TableKey& operator=(TableKey&& other) noexcept;
  TableKey(const TableKey&) = delete;
  TableKey& operator=(const TableKey&) = delete;
  ~TableKey();

  [[nodiscard]] std::span<std::uint8_t, kTableKeySize> bytes() { return bytes_; }
  [[nodiscard]] std::span<const std::uint8_t, kTableKeySize> bytes() const { return bytes_; }

 private:
  std::array<std::uint8_t, kTableKeySize> bytes_{};
};

// Argon2id (version 0x13), 32-byte output, no secret, no associated data.
// Parameters the function refuses give "Paramètres de chiffrement invalides : …",
// any other failure "Dérivation de la clé impossible : …".
[[nodiscard]] std::expected<TableKey, std::string> derive_table_key(std::string_view password,
                                                                    std::span<const std::uint8_t, kTableSaltSize> salt,
                                                                    std::uint32_t memory_kib, std::uint32_t time_cost,
                                                                    std::uint32_t lanes);

// The whole file for `table`; refuses passwords under eight characters.
// Two calls never give the same bytes (fresh salt and nonce each time).
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> seal_table(const Table& table,
                                                                               std::string_view password);

// The table held in `file`; any password is tried, the empty one included.
// A wrong password and a modified file give the same message.
[[nodiscard]] std::expected<Table, std::string> unseal_table(std::span<const std::uint8_t> file,
                                                             std::string_view password);

}  // namespace vq::table
