#pragma once
// A fake of the online neural voices' read-aloud service on 127.0.0.1: a WebSocket server that
// records each connection's upgrade request and every frame it got, and answers each
// connection from a script (audio in chunks, a refused upgrade, an early close, a turn without
// audio, a broken binary frame, silence), optionally over TLS with a certificate nobody trusts.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fakes {

struct EdgeScript {
  enum Kind { audio, refuse, early_close, no_audio, bad_header, silence } kind = audio;
  std::vector<std::string> chunks = {std::string(120, 'A'), std::string(130, 'B')};  // audio payloads, in order
  int status = 403;      // for `refuse`
  std::string date{};    // for `refuse`: the answer's Date header
};

struct EdgeFrame {
  bool binary = false;
  std::string data;
  // For text frames: the value of a "Name:value" header line, "" when missing.
  std::string header(std::string_view name) const;
  // For text frames: what follows the blank line.
  std::string body() const;
};

struct EdgeConnection {
  std::string target;  // path and query of the upgrade request
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<EdgeFrame> frames;
  std::optional<std::string> header(std::string_view name) const;
  // A query parameter of the target (as sent, not decoded).
  std::optional<std::string> query(std::string_view name) const;
};

class FakeEdgeVoice {
 public:
  enum class Tls { off, self_signed };
  explicit FakeEdgeVoice(Tls tls = Tls::off);
  ~FakeEdgeVoice();
  FakeEdgeVoice(const FakeEdgeVoice&) = delete;
  FakeEdgeVoice& operator=(const FakeEdgeVoice&) = delete;

  // "ws://127.0.0.1:<port>/edge/v1" ("wss" with TLS): the value for `edge_voice_url`.
  std::string url() const;
  // Scripts are taken one per connection in the order pushed; with none left, `audio`.
  void push(EdgeScript s);
  // Every connection so far, each complete once its client has gone.
  std::vector<EdgeConnection> connections() const;
  size_t count() const;
  // The audio the default script sends, joined.
  static std::string default_audio();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace fakes
