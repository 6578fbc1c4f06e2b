// The beep signal that calls the user after an update: a short sequence of tones,
// synthesised as 16-bit mono PCM and played through the sound system on a worker thread,
// so that the caller (the GUI) never waits for it. Where no sound device exists, playing
// does nothing and prints nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

namespace lf {

struct BeepTone {
  unsigned frequencyHz = 0;  // 0 is a pause
  unsigned durationMs = 0;
};

inline constexpr BeepTone kBeepSignal[] = {
    {264, 100}, {0, 50}, {264, 100}, {0, 50}, {528, 100},
};

inline constexpr unsigned kBeepSampleRate = 48000;

// The tones one after another as mono samples: sine waves with a short fade at each end
// so that they start and stop without a click, and exact silence for the pauses.
std::vector<std::int16_t> SynthesizeTones(std::span<const BeepTone> tones, unsigned sampleRate);

// Starts the beep signal on the worker and returns at once. A request made while one
// signal plays and another already waits adds nothing, so that repeated presses never
// pile up minutes of beeping.
void PlayBeepSignal();

// Waits until the worker has nothing left to play; false when timeout passed first.
bool WaitForBeepIdle(std::chrono::milliseconds timeout);

}  // namespace lf
