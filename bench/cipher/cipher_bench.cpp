// Deciphering and decoding a 16 MiB update file, against OpenSSL's Blowfish ECB on the
// same buffer. After the runs it prints our decipher's throughput as a multiple of
// OpenSSL's (the target is at least 2).
#include <benchmark/benchmark.h>

#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "bench/cipher/openssl_blowfish.h"
#include "updatefile/blowfish.h"
#include "updatefile/container.h"

namespace {

constexpr std::size_t kSize = 16u * 1024u * 1024u;
// Any key does for throughput; both ciphers get the same one.
constexpr std::uint8_t kBenchKey[] = "benchmark key of 37 bytes, with NUL";

std::vector<std::uint8_t> Buffer() {
  std::vector<std::uint8_t> bytes(kSize);
  for (std::size_t i = 0; i < kSize; ++i) {
    bytes[i] = static_cast<std::uint8_t>(i * 2654435761u >> 24);
  }
  return bytes;
}

// Deciphers the buffer with either cipher, keyed alike.
template <typename Cipher>
void DecipherBuffer(benchmark::State& state) {
  const Cipher cipher(kBenchKey);
  const std::vector<std::uint8_t> in = Buffer();
  std::vector<std::uint8_t> out(kSize);
  for (auto _ : state) {
    cipher.Decipher(in, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kSize));
}

void BM_OurDecipher(benchmark::State& state) {
  DecipherBuffer<lf::Blowfish>(state);
}

void BM_OpenSslDecipher(benchmark::State& state) {
  DecipherBuffer<lf::bench::OpenSslBlowfish>(state);
}

// The whole decode of a file held in memory: checksum, then decipher.
void BM_DecodeContainer(benchmark::State& state) {
  std::vector<std::uint8_t> file;
  lf::EncodeContainer(Buffer(), &file);
  std::vector<std::uint8_t> plain;
  for (auto _ : state) {
    if (lf::Failed(lf::DecodeContainer(file, &plain))) {
      state.SkipWithError("decode failed");
      break;
    }
    benchmark::DoNotOptimize(plain.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kSize));
}

BENCHMARK(BM_OurDecipher)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSslDecipher)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeContainer)->Unit(benchmark::kMillisecond);

// Keeps the throughput of every run so that the ratio can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const auto it = run.counters.find("bytes_per_second");
      // With repetitions, their mean stands for the benchmark.
      const bool mean = run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean";
      if (it != run.counters.end() && (run.run_type == Run::RT_Iteration || mean)) {
        throughput_[run.run_name.function_name] = it->second.value;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatio() const {
    const auto ours = throughput_.find("BM_OurDecipher");
    const auto openssl = throughput_.find("BM_OpenSslDecipher");
    if (ours != throughput_.end() && openssl != throughput_.end() && openssl->second > 0) {
      std::cout << "decipher throughput ratio (ours / OpenSSL): " << ours->second / openssl->second
                << " (target >= 2)\n";
    }
  }

 private:
  std::map<std::string, double> throughput_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio();
  benchmark::Shutdown();
  return 0;
}
