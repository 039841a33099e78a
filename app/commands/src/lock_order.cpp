/*
 * Checks the order in which a thread takes locks. Each lock is one bit of a per-thread byte, and
 * acquiring compares the bits already set with the mask allowed for the lock asked for. Each
 * acquiring needs its released, or the bit stays set and later requests are judged against it.
 * Without VQ_LOCK_ORDER_CHECKS nothing is recorded or compared.
 */
#include <cstdint>
#include <string>

#include "vq/commands/lock_order.h"
#include "vq/text/errors.h"

namespace vq::commands {
namespace {

// The enumerator's value is the shift, so it must stay below 8 to fit the byte.
constexpr std::uint8_t bit(LockName name) { return static_cast<std::uint8_t>(1u << static_cast<unsigned>(name)); }

// The locks that may already be held by a thread asking for `name`.
constexpr std::uint8_t allowed_before(LockName name) {
  switch (name) {
    case LockName::documents: return 0;
    case LockName::pdfium: return bit(LockName::documents);
    case LockName::pdfium_error: return bit(LockName::documents) | bit(LockName::pdfium);
    case LockName::output_table:
    case LockName::pseudonym_memory: return bit(LockName::documents);
    // No mask names restore_table either, so it can only be held alone.
    case LockName::restore_table: return 0;
  }
  return 0;
}

#ifdef VQ_LOCK_ORDER_CHECKS
thread_local std::uint8_t held = 0;
#endif

}  // namespace

std::string_view lock_name(LockName name) {
  switch (name) {
    case LockName::documents: return "documents";
    case LockName::pdfium: return "pdfium";
    case LockName::pdfium_error: return "PDFIUM_ERROR";
    case LockName::output_table: return "output_table";
    case LockName::restore_table: return "restore_table";
    case LockName::pseudonym_memory: return "pseudonym_memory";
  }
  return "?";
}

namespace lock_order {

void acquiring([[maybe_unused]] LockName name) {
#ifdef VQ_LOCK_ORDER_CHECKS
  // No mask contains its own lock, so asking twice for the same one is caught too. Holding
  // documents and pdfium while asking for output_table leaves the pdfium bit.
  const std::uint8_t wrong = static_cast<std::uint8_t>(held & ~allowed_before(name));
  if (wrong != 0) {
    // The bound must cover each LockName value, or a wrong bit above it goes unreported.
    for (unsigned i = 0; i < 6; ++i) {
      if ((wrong & (1u << i)) == 0) continue;
      text::fatal_error("Ordre des verrous enfreint : « " + std::string(lock_name(name)) + " » demandé alors que « " +
                        std::string(lock_name(static_cast<LockName>(i))) + " » est tenu");
    }
  }
  held = static_cast<std::uint8_t>(held | bit(name));
#else
  static_cast<void>(allowed_before);
#endif
}

void released([[maybe_unused]] LockName name) {
#ifdef VQ_LOCK_ORDER_CHECKS
  held = static_cast<std::uint8_t>(held & ~bit(name));
#endif
}

void unusable(LockName name) {
  text::fatal_error("Verrou inutilisable : « " + std::string(lock_name(name)) +
                    " » (une commande a été interrompue en le tenant)");
}

}  // namespace lock_order
}  // namespace vq::commands
