/*
 * Synthesises the beep signal as 16-bit mono samples and plays it through ALSA's default device on
 * a worker thread started by the first request. PlayBeepSignal only raises the worker's pending
 * count, capped at one queued signal. The worker synthesises the samples once, then plays them
 * once per pending request. WaitForBeepIdle blocks on a second condition variable that the worker
 * signals after each playback. A device that cannot be opened or configured makes playback return
 * quietly.
 */
#include "platform/beep.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <numbers>
#include <thread>

namespace lf {

namespace {

// 30 percent of full 16-bit scale.
constexpr double kAmplitude = 0.3 * 32767.0;
constexpr double kFadeMs = 2.0;
constexpr unsigned kLatencyUs = 100000;

void AppendTone(const BeepTone& tone, unsigned sampleRate, std::vector<std::int16_t>* out) {
  // Example: 100 ms at 48000 Hz gives 4800 samples. The product is taken in size_t before
  // dividing, so whole milliseconds lose nothing.
  const std::size_t count = static_cast<std::size_t>(tone.durationMs) * sampleRate / 1000;
  if (tone.frequencyHz == 0) {
    out->insert(out->end(), count, 0);
    return;
  }
  // 2 ms at 48000 Hz gives 96 samples. The envelope rises from 0 at the first sample, holds at 1
  // from sample 96, and falls over the last 96, ending at 1/96 because count - i is at least 1.
  const double fade = kFadeMs * sampleRate / 1000.0;
  // Phase advance in radians per sample; 264 Hz at 48000 Hz gives about 0.0346.
  const double step = 2.0 * std::numbers::pi * tone.frequencyHz / sampleRate;
  for (std::size_t i = 0; i < count; ++i) {
    const double position = static_cast<double>(i);
    const double envelope = std::min({1.0, position / fade, static_cast<double>(count - i) / fade});
    out->push_back(
        static_cast<std::int16_t>(std::lround(kAmplitude * envelope * std::sin(step * position))));
  }
}

// ALSA reports every failure on stderr unless told otherwise; a machine without sound is
// normal here and worth no message.
void SilentAlsaError(const char*, int, const char*, int, const char*, ...) {}

void PlaySamples(const std::vector<std::int16_t>& samples) {
  static std::once_flag silenced;
  // The silent handler is installed once per process, before the first open.
  std::call_once(silenced, [] { snd_lib_error_set_handler(&SilentAlsaError); });
  snd_pcm_t* pcm = nullptr;
  // Opening non-blocking keeps a busy device from stalling the worker. The stream is switched back
  // to blocking before writing, so writei waits for room.
  if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
    // ALSA's global config cache is freed on both exit paths.
    snd_config_update_free_global();
    return;
  }
  if (snd_pcm_nonblock(pcm, 0) == 0 &&
      snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kBeepSampleRate,
                         1, kLatencyUs) == 0) {
    std::size_t done = 0;
    while (done < samples.size()) {
      snd_pcm_sframes_t written = snd_pcm_writei(pcm, samples.data() + done, samples.size() - done);
      if (written < 0)
        written = snd_pcm_recover(pcm, static_cast<int>(written), 1);
      if (written < 0)
        break;
      done += static_cast<std::size_t>(written);
    }
    snd_pcm_drain(pcm);
  }
  snd_pcm_close(pcm);
  snd_config_update_free_global();
}

class BeepWorker {
 public:
  // Clearing pending drops a queued signal. A signal already playing finishes first, because Run
  // checks stopping_ only after PlaySamples returns.
  ~BeepWorker() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      pending_ = 0;
    }
    wake_.notify_all();
    if (thread_.joinable())
      thread_.join();
  }

  void Request() {
    std::lock_guard lock(mutex_);
    // Pending never exceeds 1: with one signal playing and one waiting, further requests add
    // nothing.
    if (pending_ == 0)
      ++pending_;
    if (!thread_.joinable())
      thread_ = std::thread([this] { Run(); });
    wake_.notify_all();
  }

  bool WaitIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, timeout, [this] { return pending_ == 0 && !playing_; });
  }

 private:
  void Run() {
    // Synthesised once per worker thread and reused for every playback.
    const std::vector<std::int16_t> samples = SynthesizeTones(kBeepSignal, kBeepSampleRate);
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return pending_ > 0 || stopping_; });
      if (stopping_)
        return;
      --pending_;
      playing_ = true;
      // The lock is released during playback so Request and WaitIdle are not blocked for the
      // length of the signal.
      lock.unlock();
      PlaySamples(samples);
      lock.lock();
      playing_ = false;
      idle_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  unsigned pending_ = 0;
  bool playing_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

BeepWorker& Worker() {
  static BeepWorker worker;
  return worker;
}

}  // namespace

std::vector<std::int16_t> SynthesizeTones(std::span<const BeepTone> tones, unsigned sampleRate) {
  std::vector<std::int16_t> samples;
  for (const BeepTone& tone : tones)
    AppendTone(tone, sampleRate, &samples);
  return samples;
}

void PlayBeepSignal() {
  Worker().Request();
}

bool WaitForBeepIdle(std::chrono::milliseconds timeout) {
  return Worker().WaitIdle(timeout);
}

}  // namespace lf
