// The beeper's tone on SDL audio: a square wave at the asked frequency. Without an audio
// device the console beeps in silence, and says nothing about it: ALSA's library writes
// its complaints ("cannot find card '0'") straight to standard error, so its messages are
// silenced before SDL opens it.
//
// An open device keeps SDL's audio thread feeding it, sound or not, so the device is open
// only while the console beeps: the first tone opens it, and the window thread closes it
// once it has been silent for a second (closing waits for the audio thread, which the
// console thread must never do).
#include <SDL.h>
#include <dlfcn.h>

#include <atomic>
#include <mutex>

#include "frontend/sdl/sdl_parts.h"
#include "platform/tone.h"

namespace zn {

namespace {

constexpr int kSampleRate = 22050;
constexpr Sint16 kAmplitude = 6000;

constexpr Uint32 kCloseAfterMs = 1000;

void FillAudio(void*, Uint8* stream, int length);

struct SquareWave : ToneOutput {
  std::mutex deviceLock;  // opening and closing, from the console and the window thread
  SDL_AudioDeviceID device = 0;
  std::atomic<u32> hz{0};
  std::atomic<Uint32> silentSince{0};
  u32 phase = 0;  // in samples x hz, so a change of frequency never clicks mid-period

  // The device, paused; 0 when there is none. Under deviceLock.
  static SDL_AudioDeviceID Open() {
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = FillAudio;
    return SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  }

  void StartTone(u32 frequency) override {
    hz.store(frequency);
    std::lock_guard<std::mutex> hold(deviceLock);
    if (device == 0) device = Open();
    if (device != 0) SDL_PauseAudioDevice(device, 0);
  }
  void StopTone() override {
    silentSince.store(SDL_GetTicks());
    hz.store(0);
  }
  // The window thread's part: a device silent for kCloseAfterMs is closed.
  void CloseWhenSilent() {
    if (hz.load() != 0 || SDL_GetTicks() - silentSince.load() < kCloseAfterMs) return;
    std::lock_guard<std::mutex> hold(deviceLock);
    if (device == 0 || hz.load() != 0) return;
    SDL_CloseAudioDevice(device);
    device = 0;
  }
};

SquareWave g_Wave;

void FillAudio(void*, Uint8* stream, int length) {
  auto* samples = reinterpret_cast<Sint16*>(stream);
  const int count = length / static_cast<int>(sizeof(Sint16));
  const u32 hz = g_Wave.hz.load();
  for (int i = 0; i < count; ++i) {
    if (hz == 0) {
      samples[i] = 0;
      continue;
    }
    g_Wave.phase = (g_Wave.phase + hz) % kSampleRate;
    samples[i] = g_Wave.phase < kSampleRate / 2 ? kAmplitude : static_cast<Sint16>(-kAmplitude);
  }
}

// ALSA's error handler type: (file, line, function, error, format, ...).
extern "C" void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler);

// The library stays loaded for the life of the process, so that SDL, which loads the same
// library, finds the quiet handler in place. Without ALSA there is nothing to quiet.
void QuietSoundLibrary() {
  static void* alsa = nullptr;
  if (alsa != nullptr) return;
  alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (alsa == nullptr) return;
  const auto set =
      reinterpret_cast<SetAlsaErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (set != nullptr) set(QuietAlsa);
}

}  // namespace

void InstallSdlTone() {
  QuietSoundLibrary();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  // Opened once to know that there is a device; it closes again when no beep comes.
  std::lock_guard<std::mutex> hold(g_Wave.deviceLock);
  g_Wave.device = SquareWave::Open();
  if (g_Wave.device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  g_Wave.silentSince.store(SDL_GetTicks());
  SetToneOutput(&g_Wave);
}

void CloseSilentSdlTone() { g_Wave.CloseWhenSilent(); }

void RemoveSdlTone() {
  SetToneOutput(nullptr);
  std::lock_guard<std::mutex> hold(g_Wave.deviceLock);
  if (g_Wave.device != 0) SDL_CloseAudioDevice(g_Wave.device);
  g_Wave.device = 0;
}

}  // namespace zn
