#pragma once
// Recording from the PC's own microphone (`mic_device`) as 16 kHz mono 16-bit WAV in memory:
// for a fixed time, or until the speaker falls silent. Nothing opens a device until called.
#include <string>
#include <vector>

#include "platform/audio.h"

namespace ears {

inline constexpr int SAMPLE_RATE = 16000;
inline constexpr int CHANNELS = 1;

// WAV of exactly floor(seconds * samplerate) frames. Device failures reach the caller.
std::string record(double seconds = 5, int samplerate = SAMPLE_RATE);
// WAV of everything up to the end of speech (the quiet tail included), or "" when no block was
// louder than `silence_rms`. Reads blocks of 0.1 s, at most max_seconds worth.
std::string record_until_silence(double max_seconds = 10, int samplerate = SAMPLE_RATE, double silence_rms = 160,
                                 double silence_tail = 0.7);
// The names of the input devices, or one text that says why they could not be listed.
std::vector<std::string> list_mics();
// The input device of `mic_device`; the default for anything unusable.
platform::DeviceChoice _device();

}  // namespace ears
