#pragma once
// The online neural voices' read-aloud service over its WebSocket protocol: one connection per
// synthesis, a configuration frame, an SSML frame, MP3 audio back in binary frames until the
// end of the turn. Base address: setting `edge_voice_url`; token `edge_voice_token`; browser
// version `edge_voice_version`.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/wall_clock.h"
#include "core/speech/neural_voice.h"

namespace speech {

// Seconds since 1970 (tests replace it).
inline std::function<double()> EDGE_CLOCK_FN = wall_clock::now;

// The Sec-MS-GEC value for a moment and a token: upper-case hex SHA-256 of the Windows file time
// in 100 ns ticks, rounded down to five minutes, followed by the token.
std::string sec_ms_gec(double unix_seconds, std::string_view token);
// The SSML document for one text, the text and voice name XML-escaped and characters XML 1.0
// forbids dropped.
std::string ssml(std::string_view text, std::string_view voice, std::string_view rate, std::string_view pitch);
// An HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT") in seconds since 1970; no value when unreadable.
std::optional<double> _http_date(std::string_view date);

struct EdgeTimeouts {
  std::chrono::milliseconds connect{10000};
  std::chrono::milliseconds silence{20000};
  std::chrono::milliseconds total{60000};
};

class EdgeVoice : public NeuralVoice {
 public:
  explicit EdgeVoice(EdgeTimeouts timeouts = {}) : timeouts_(timeouts) {}
  void save(const std::string& text, const std::string& voice, const std::string& rate, const std::string& pitch,
            const std::string& mp3_path) override;

 private:
  std::string synthesize(const std::string& text, const std::string& voice, const std::string& rate,
                         const std::string& pitch);
  EdgeTimeouts timeouts_;
};

// Tests only: forget the clock correction learnt from a refused handshake.
void _edge_reset_clock();

}  // namespace speech
