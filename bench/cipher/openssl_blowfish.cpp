/*
 * Holds OpenSSL's Blowfish key schedule behind a pointer and deciphers in ECB mode, one 8-byte
 * block per call.
 */
#include "bench/cipher/openssl_blowfish.h"

#include <openssl/blowfish.h>

namespace lf::bench {

struct OpenSslBlowfish::Key {
  BF_KEY schedule;
};

OpenSslBlowfish::OpenSslBlowfish(std::span<const std::uint8_t> key) : key_(new Key) {
  BF_set_key(&key_->schedule, static_cast<int>(key.size()), key.data());
}

OpenSslBlowfish::~OpenSslBlowfish() = default;

void OpenSslBlowfish::Decipher(std::span<const std::uint8_t> in,
                               std::span<std::uint8_t> out) const {
  // Only whole blocks that fit both spans are deciphered. With 20 bytes in, bytes 16 to 19 of out
  // are left untouched.
  for (std::size_t at = 0; at + 8 <= in.size() && at + 8 <= out.size(); at += 8) {
    BF_ecb_encrypt(in.data() + at, out.data() + at, &key_->schedule, BF_DECRYPT);
  }
}

}  // namespace lf::bench
