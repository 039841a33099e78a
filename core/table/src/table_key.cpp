#include <argon2.h>
#include <fmt/core.h>

#include <string>

#include "secret_memory.h"
#include "vq/table/sealed_table.h"

namespace vq::table {
namespace {

// libargon2 reports refused inputs (too small, too large, inconsistent) apart
// from failures while it runs (memory, threads).
bool is_parameter_error(int code) {
  switch (code) {
    case ARGON2_OUTPUT_TOO_SHORT:
    case ARGON2_OUTPUT_TOO_LONG:
    case ARGON2_PWD_TOO_SHORT:
    case ARGON2_PWD_TOO_LONG:
    case ARGON2_SALT_TOO_SHORT:
    case ARGON2_SALT_TOO_LONG:
    case ARGON2_AD_TOO_SHORT:
    case ARGON2_AD_TOO_LONG:
    case ARGON2_SECRET_TOO_SHORT:
    case ARGON2_SECRET_TOO_LONG:
    case ARGON2_TIME_TOO_SMALL:
    case ARGON2_TIME_TOO_LARGE:
    case ARGON2_MEMORY_TOO_LITTLE:
    case ARGON2_MEMORY_TOO_MUCH:
    case ARGON2_LANES_TOO_FEW:
    case ARGON2_LANES_TOO_MANY:
    case ARGON2_THREADS_TOO_FEW:
    case ARGON2_THREADS_TOO_MANY:
    case ARGON2_INCORRECT_PARAMETER:
      return true;
    default:
      return false;
  }
}

}  // namespace

TableKey::TableKey(TableKey&& other) noexcept : bytes_(other.bytes_) {
  detail::wipe(other.bytes_.data(), other.bytes_.size());
}

TableKey& TableKey::operator=(TableKey&& other) noexcept {
  if (this != &other) {
    bytes_ = other.bytes_;
    detail::wipe(other.bytes_.data(), other.bytes_.size());
  }
  return *this;
}

TableKey::~TableKey() { detail::wipe(bytes_.data(), bytes_.size()); }

std::expected<TableKey, std::string> derive_table_key(std::string_view password,
                                                      std::span<const std::uint8_t, kTableSaltSize> salt,
                                                      std::uint32_t memory_kib, std::uint32_t time_cost,
                                                      std::uint32_t lanes) {
  if (password.size() > ARGON2_MAX_PWD_LENGTH) {
    return std::unexpected(fmt::format("Paramètres de chiffrement invalides : {}", argon2_error_message(ARGON2_PWD_TOO_LONG)));
  }
  TableKey key;
  // argon2_ctx rather than argon2id_hash_raw: it hashes straight into our
  // buffer, so no copy of the key is left in the library's own scratch.
  argon2_context ctx{};
  ctx.out = key.bytes().data();
  ctx.outlen = static_cast<std::uint32_t>(kTableKeySize);
  // libargon2 never writes the password or salt when the clear flags are off.
  ctx.pwd = reinterpret_cast<std::uint8_t*>(const_cast<char*>(password.data()));
  ctx.pwdlen = static_cast<std::uint32_t>(password.size());
  ctx.salt = const_cast<std::uint8_t*>(salt.data());
  ctx.saltlen = static_cast<std::uint32_t>(salt.size());
  ctx.t_cost = time_cost;
  ctx.m_cost = memory_kib;
  ctx.lanes = lanes;
  ctx.threads = lanes;
  ctx.version = ARGON2_VERSION_13;
  ctx.flags = ARGON2_DEFAULT_FLAGS;
  const int rc = argon2_ctx(&ctx, Argon2_id);
  if (rc == ARGON2_OK) return key;
  // `key` is wiped by its destructor on the way out.
  if (is_parameter_error(rc)) {
    return std::unexpected(fmt::format("Paramètres de chiffrement invalides : {}", argon2_error_message(rc)));
  }
  return std::unexpected(fmt::format("Dérivation de la clé impossible : {}", argon2_error_message(rc)));
}

}  // namespace vq::table
