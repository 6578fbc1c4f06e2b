// The live heap of the benchmark process, counted by replacing the global operator new and
// delete: the bytes held now and the most held since the last reset of the peak.
#pragma once

#include <cstddef>

namespace lf::bench {

std::size_t LiveHeapBytes();
std::size_t PeakHeapBytes();
// Starts a new peak from the bytes held now.
void ResetPeakHeap();

}  // namespace lf::bench
