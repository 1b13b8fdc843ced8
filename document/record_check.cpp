/*
 * Computes a record's check in one SHA-256 pass, keeping no state between calls.
 */
#include "document/record_check.h"

#include <nettle/sha2.h>

#include "document/block_layout.h"

namespace dolv {

std::uint32_t recordCheck(const char* record) {
  sha256_ctx hash;
  sha256_init(&hash);
  // Hashing stops where the check field starts, so storing the check there leaves the result
  // unchanged.
  sha256_update(&hash, layout::kRecordCheckAt, reinterpret_cast<const std::uint8_t*>(record));
  std::uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&hash, sizeof digest, digest);
  return layout::getU32(digest);
}

}  // namespace dolv
