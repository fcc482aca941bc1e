// The sound devices through PortAudio, started on first use.
#include <portaudio.h>

#include <mutex>

#include "platform/audio.h"

namespace platform {
namespace {

void check(PaError e, const char* what) {
  if (e != paNoError && e != paInputOverflowed) throw AudioError(std::string(what) + ": " + Pa_GetErrorText(e));
}

void init() {
  static std::once_flag once;
  static PaError result = paNoError;
  std::call_once(once, [] { result = Pa_Initialize(); });
  check(result, "Error initializing PortAudio");
}

class Stream {
 public:
  Stream(const PaStreamParameters* in, const PaStreamParameters* out, int rate, unsigned long block) {
    check(Pa_OpenStream(&s_, in, out, rate, block, paClipOff, nullptr, nullptr), "Error opening stream");
    PaError e = Pa_StartStream(s_);
    if (e != paNoError) {
      Pa_CloseStream(s_);
      check(e, "Error starting stream");
    }
  }
  ~Stream() {
    Pa_StopStream(s_);  // waits for what was written to be played
    Pa_CloseStream(s_);
  }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  PaStream* get() { return s_; }

 private:
  PaStream* s_ = nullptr;
};

class PortAudioInput : public AudioInput {
 public:
  PortAudioInput(const PaStreamParameters& p, int rate, long block, int channels)
      : stream_(&p, nullptr, rate, static_cast<unsigned long>(block)), block_(block), channels_(channels) {}
  std::vector<std::int16_t> read() override {
    std::vector<std::int16_t> out(static_cast<size_t>(block_) * channels_);
    check(Pa_ReadStream(stream_.get(), out.data(), static_cast<unsigned long>(block_)), "Error reading stream");
    return out;
  }

 private:
  Stream stream_;
  long block_;
  int channels_;
};

class PortAudio : public Audio {
 public:
  std::vector<AudioDevice> devices() override {
    init();
    int n = Pa_GetDeviceCount();
    if (n < 0) check(n, "Error querying devices");
    std::vector<AudioDevice> out;
    for (int i = 0; i < n; ++i) {
      const PaDeviceInfo* d = Pa_GetDeviceInfo(i);
      if (!d) continue;
      const PaHostApiInfo* h = Pa_GetHostApiInfo(d->hostApi);
      out.push_back({d->name ? d->name : "", h && h->name ? h->name : "", d->maxInputChannels, d->maxOutputChannels});
    }
    return out;
  }

  void play(const std::vector<float>& samples, int channels, int rate, const DeviceChoice& device) override {
    PaStreamParameters p = params(device, false, channels, paFloat32);
    Stream s(nullptr, &p, rate, paFramesPerBufferUnspecified);
    unsigned long frames = static_cast<unsigned long>(samples.size() / static_cast<size_t>(channels));
    if (frames) check(Pa_WriteStream(s.get(), samples.data(), frames), "Error writing stream");
  }

  std::vector<std::int16_t> record(long frames, int rate, int channels, const DeviceChoice& device) override {
    PaStreamParameters p = params(device, true, channels, paInt16);
    std::vector<std::int16_t> out(static_cast<size_t>(frames) * channels);
    Stream s(&p, nullptr, rate, paFramesPerBufferUnspecified);
    if (frames > 0) check(Pa_ReadStream(s.get(), out.data(), static_cast<unsigned long>(frames)), "Error reading stream");
    return out;
  }

  std::unique_ptr<AudioInput> open_input(int rate, int channels, long block, const DeviceChoice& device) override {
    PaStreamParameters p = params(device, true, channels, paInt16);
    return std::make_unique<PortAudioInput>(p, rate, block, channels);
  }

 private:
  PaStreamParameters params(const DeviceChoice& choice, bool input, int channels, PaSampleFormat format) {
    init();
    PaDeviceIndex index = paNoDevice;
    if (std::holds_alternative<std::monostate>(choice)) {
      index = input ? Pa_GetDefaultInputDevice() : Pa_GetDefaultOutputDevice();
      if (index == paNoDevice) throw AudioError(std::string("No default ") + (input ? "input" : "output") + " device");
    } else if (auto* i = std::get_if<long>(&choice)) {
      index = static_cast<PaDeviceIndex>(*i);
    } else {
      index = static_cast<PaDeviceIndex>(find_device(devices(), std::get<std::string>(choice), input));
    }
    const PaDeviceInfo* info = index >= 0 && index < Pa_GetDeviceCount() ? Pa_GetDeviceInfo(index) : nullptr;
    if (!info) throw AudioError("Error querying device " + std::to_string(index));
    PaStreamParameters p{};
    p.device = index;
    p.channelCount = channels;
    p.sampleFormat = format;
    p.suggestedLatency = input ? info->defaultHighInputLatency : info->defaultHighOutputLatency;
    return p;
  }
};

}  // namespace

std::shared_ptr<Audio> _portaudio() { return std::make_shared<PortAudio>(); }

}  // namespace platform
