// OpenSSL's Blowfish in ECB mode, one block per call, as the yardstick of our decipher.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace lf::bench {

class OpenSslBlowfish {
 public:
  explicit OpenSslBlowfish(std::span<const std::uint8_t> key);
  ~OpenSslBlowfish();
  void Decipher(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) const;

 private:
  struct Key;
  std::unique_ptr<Key> key_;
};

}  // namespace lf::bench
