// One live conversation fed from outside on both of its sockets: the input's lines are the page's
// messages (the first one its opening message) and, the same lines, the live service's messages.
// The conversation must read them, answer the page and end when the page says stop: never a
// crash, a hang or a recursion past the depth limit.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/json_io.h"
#include "core/live/bridge.h"
#include "core/live/live.h"
#include "core/live/session.h"

namespace {

std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at <= text.size() && out.size() < 64) {
    std::size_t nl = text.find('\n', at);
    out.emplace_back(text.substr(at, nl == std::string_view::npos ? std::string_view::npos : nl - at));
    if (nl == std::string_view::npos) break;
    at = nl + 1;
  }
  return out;
}

class Page : public live::Socket {
 public:
  explicit Page(std::vector<std::string> lines) {
    for (auto& l : lines) in_.push_back(std::move(l));
    in_.push_back(R"({"type":"stop"})");
  }
  Message receive(std::chrono::milliseconds) override {
    std::lock_guard<std::mutex> g(mu_);
    if (in_.empty()) return {Message::closed, ""};
    Message m{Message::text, std::move(in_.front())};
    in_.pop_front();
    return m;
  }
  bool send_text(std::string) override { return true; }
  bool send_binary(std::string) override { return true; }
  void close(int, std::string) override {}

 private:
  std::mutex mu_;
  std::deque<std::string> in_;
};

class Service : public live::Session {
 public:
  explicit Service(const std::vector<std::string>& lines) {
    for (const auto& l : lines) in_.push_back(l);
  }
  void send_audio(const std::string&) override {}
  void send_turn(const std::string&) override {}
  void send_tool_response(const json&) override {}
  std::optional<json> receive(std::chrono::milliseconds) override {
    std::lock_guard<std::mutex> g(mu_);
    if (in_.empty()) return std::nullopt;
    std::string m = std::move(in_.front());
    in_.pop_front();
    return json_io::object_of(m);
  }
  void close() override {}

 private:
  std::mutex mu_;
  std::deque<std::string> in_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> lines = lines_of(std::string_view(reinterpret_cast<const char*>(data), size));
  live::CONNECT_FN = [lines](const std::string&, const json&) { return std::make_shared<Service>(lines); };
  live::AGENT_FN = [](const std::string&) { return std::string("ok"); };
  auto b = std::make_shared<live::Bridge>(std::make_shared<Page>(lines));
  b->run();
  b->close_session();
  live::join_tool_runs();
  return 0;
}
