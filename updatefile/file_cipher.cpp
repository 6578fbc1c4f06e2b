#include "updatefile/file_cipher.h"

// Generated from the build setting for this source file alone; holds kCipherKey.
#include "cipher_key.h"

namespace lf {

const Blowfish& FileCipher() {
  static const Blowfish cipher(kCipherKey);
  return cipher;
}

}  // namespace lf
