#include "vq/table/sealed_table.h"

#include <fmt/core.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "secret_memory.h"
#include "secure_random.h"
#include "table_json_writer.h"
#include "vq/text/errors.h"
#include "vq/text/unicode.h"

namespace vq::table {
namespace {

constexpr std::string_view kMagic = "VQTABLE";
constexpr std::uint8_t kFormatVersion = 1;
constexpr std::uint32_t kWrittenMemoryKib = 65536;
constexpr std::uint32_t kWrittenTimeCost = 3;
constexpr std::uint32_t kWrittenLanes = 1;
// What a file may ask of this machine when it is opened.
constexpr std::uint32_t kMaxLanes = 16;
constexpr std::uint32_t kMaxTimeCost = 20;
constexpr std::uint32_t kMinMemoryKib = 8;
constexpr std::uint32_t kMaxMemoryKib = 1048576;
// GCM's limit on one message under one nonce (NIST SP 800-38D: 2^39 - 256 bits).
constexpr std::uint64_t kMaxGcmText = (std::uint64_t{1} << 36) - 32;
// OpenSSL takes lengths as int: long texts go in slices.
constexpr std::size_t kSlice = std::size_t{1} << 30;

constexpr std::size_t kSaltOffset = 20;
constexpr std::size_t kNonceOffset = kSaltOffset + kTableSaltSize;

constexpr const char* kNotATable = "Ce fichier n'est pas une table de correspondance Velmorandique.";
constexpr const char* kBadParameters = "Table de correspondance illisible (paramètres invalides).";
constexpr const char* kWrongPassword = "Mot de passe incorrect, ou fichier modifié.";

struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }  // also wipes the key schedule
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

void put_u32(std::uint8_t* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t get_u32(const std::uint8_t* in) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | in[i];
  return v;
}

// A context keyed for AES-256-GCM with a 96-bit nonce and the header as
// associated data; null when OpenSSL refuses any step.
CipherCtx keyed_cipher(bool encrypt, const TableKey& key, std::span<const std::uint8_t> header) {
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return nullptr;
  const int enc = encrypt ? 1 : 0;
  const std::uint8_t* nonce = header.data() + kNonceOffset;
  int ignored = 0;
  if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr, enc) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kTableNonceSize), nullptr) != 1 ||
      EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, key.bytes().data(), nonce, enc) != 1 ||
      EVP_CipherUpdate(ctx.get(), nullptr, &ignored, header.data(), static_cast<int>(header.size())) != 1) {
    return nullptr;
  }
  return ctx;
}

// Runs the cipher over `in` into `out` (same length; GCM adds no padding).
bool cipher_update(EVP_CIPHER_CTX* ctx, const std::uint8_t* in, std::size_t size, std::uint8_t* out) {
  for (std::size_t done = 0; done < size;) {
    const std::size_t n = std::min(kSlice, size - done);
    int written = 0;
    if (EVP_CipherUpdate(ctx, out + done, &written, in + done, static_cast<int>(n)) != 1) return false;
    if (static_cast<std::size_t>(written) != n) return false;
    done += n;
  }
  return true;
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> seal_table(const Table& table, std::string_view password) {
  if (text::char_count(password) < kMinPasswordChars) {
    return std::unexpected(fmt::format("Le mot de passe doit contenir au moins {} caractères.", kMinPasswordChars));
  }

  std::array<std::uint8_t, kTableHeaderSize> header{};
  std::memcpy(header.data(), kMagic.data(), kMagic.size());
  header[7] = kFormatVersion;
  put_u32(header.data() + 8, kWrittenMemoryKib);
  put_u32(header.data() + 12, kWrittenTimeCost);
  put_u32(header.data() + 16, kWrittenLanes);
  const std::span<std::uint8_t> salt(header.data() + kSaltOffset, kTableSaltSize);
  const std::span<std::uint8_t> nonce(header.data() + kNonceOffset, kTableNonceSize);
  if (auto r = detail::fill_random(salt); !r) return std::unexpected(r.error());
  if (auto r = detail::fill_random(nonce); !r) return std::unexpected(r.error());

  auto key = derive_table_key(password, std::span<const std::uint8_t, kTableSaltSize>(salt.data(), kTableSaltSize),
                              kWrittenMemoryKib, kWrittenTimeCost, kWrittenLanes);
  if (!key) return std::unexpected(key.error());
  CipherCtx ctx = keyed_cipher(true, *key, header);
  if (!ctx) return std::unexpected("Clé invalide");

  // Measured first, so the plaintext is written once into a buffer of its
  // final size; the buffer is zeroed when it goes out of scope, on every path.
  const std::size_t json_size = detail::table_json_size(table);
  if (json_size > kMaxGcmText) return std::unexpected("Chiffrement impossible");
  detail::SecretChars json;
  json.reserve(json_size);
  detail::AppendingSink<detail::SecretChars> sink{json};
  detail::emit_table_json(sink, table);

  std::vector<std::uint8_t> file(kTableHeaderSize + json.size() + kTableTagSize);
  std::memcpy(file.data(), header.data(), header.size());
  std::uint8_t* const body = file.data() + kTableHeaderSize;
  int final_written = 0;
  if (!cipher_update(ctx.get(), reinterpret_cast<const std::uint8_t*>(json.data()), json.size(), body) ||
      EVP_CipherFinal_ex(ctx.get(), body + json.size(), &final_written) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTableTagSize),
                          body + json.size()) != 1) {
    return std::unexpected("Chiffrement impossible");
  }
  return file;
}

std::expected<Table, std::string> unseal_table(std::span<const std::uint8_t> file, std::string_view password) {
  if (file.size() < kTableHeaderSize + kTableTagSize ||
      std::memcmp(file.data(), kMagic.data(), kMagic.size()) != 0 || file[7] != kFormatVersion) {
    return std::unexpected(kNotATable);
  }
  const std::uint32_t memory_kib = get_u32(file.data() + 8);
  const std::uint32_t time_cost = get_u32(file.data() + 12);
  const std::uint32_t lanes = get_u32(file.data() + 16);
  if (lanes < 1 || lanes > kMaxLanes || time_cost < 1 || time_cost > kMaxTimeCost || memory_kib < kMinMemoryKib ||
      memory_kib > kMaxMemoryKib) {
    return std::unexpected(kBadParameters);
  }

  const auto header = file.first(kTableHeaderSize);
  auto key = derive_table_key(password, file.subspan<kSaltOffset, kTableSaltSize>(), memory_kib, time_cost, lanes);
  if (!key) return std::unexpected(key.error());
  CipherCtx ctx = keyed_cipher(false, *key, header);
  if (!ctx) return std::unexpected("Clé invalide");

  const auto ciphertext = file.subspan(kTableHeaderSize, file.size() - kTableHeaderSize - kTableTagSize);
  const auto tag = file.last(kTableTagSize);
  if (ciphertext.size() > kMaxGcmText) return std::unexpected(kWrongPassword);

  // GCM yields plaintext before it can check the tag, so decryption goes to a
  // scratch buffer that leaves this function only once OpenSSL's
  // constant-time tag comparison has held; on any other path it is zeroed.
  detail::SecretBytes plain(ciphertext.size());
  int final_written = 0;
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTableTagSize),
                          const_cast<std::uint8_t*>(tag.data())) != 1 ||
      !cipher_update(ctx.get(), ciphertext.data(), ciphertext.size(), plain.data()) ||
      EVP_CipherFinal_ex(ctx.get(), plain.data() + plain.size(), &final_written) != 1) {
    return std::unexpected(kWrongPassword);
  }

  auto table = parse_table_json(std::span<const std::uint8_t>(plain.data(), plain.size()));
  if (!table) return std::unexpected(text::step_error("Table de correspondance illisible", table.error()));
  return std::move(*table);
}

}  // namespace vq::table
