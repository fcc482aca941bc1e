// The live relay's added latency per audio frame, each way, at 50 frames a second: microphone
// frames from a page socket through the conversation to the fake live service, and the model's
// frames back to the page. Each direction is timed twice side by side: through the conversation,
// and with a bare WebSocket client speaking the same messages (the floor of loopback, JSON and
// base64). Prints p50 and p99 of both and the added p50 and p99 in ms.
//   live_relay [frames each way, default 500]
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "base/base64.h"
#include "base/json.h"
#include "base/testing/temp_dir.h"
#include "base/ws_client.h"
#include "core/live/bridge.h"
#include "core/live/live.h"
#include "settings/config.h"
#include "tests/fakes/fake_live.h"
#include "tests/testing/test_server.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
constexpr auto FRAME_GAP = 20ms;  // 50 frames a second
constexpr const char* GO_DOWN = "go-down";

std::string frame(int i, size_t bytes) {
  std::string f(bytes, '\x11');
  std::memcpy(f.data(), &i, sizeof i);
  return f;
}

int index_of(const std::string& f) {
  int i = -1;
  if (f.size() >= sizeof i) std::memcpy(&i, f.data(), sizeof i);
  return i;
}

class Page : public live::Socket {
 public:
  void push(Message m) {
    {
      std::lock_guard<std::mutex> g(mu_);
      in_.push_back(std::move(m));
    }
    cv_.notify_all();
  }
  Message receive(std::chrono::milliseconds timeout) override {
    std::unique_lock<std::mutex> lk(mu_);
    if (!cv_.wait_for(lk, timeout, [&] { return !in_.empty(); })) return {Message::timeout, ""};
    Message m = in_.front();
    if (m.type != Message::closed) in_.pop_front();
    return m;
  }
  bool send_text(std::string data) override {
    std::lock_guard<std::mutex> g(mu_);
    if (data.find("\"ready\"") != std::string::npos) ready_ = true;
    cv_.notify_all();
    return true;
  }
  bool send_binary(std::string data) override {
    auto at = Clock::now();
    std::lock_guard<std::mutex> g(mu_);
    got_[index_of(data)] = at;
    cv_.notify_all();
    return true;
  }
  void close(int, std::string) override {}
  bool wait(const std::function<bool()>& done) {
    std::unique_lock<std::mutex> lk(mu_);
    return cv_.wait_for(lk, 60s, done);
  }
  bool ready() const { return ready_; }
  std::map<int, Clock::time_point> got() {
    std::lock_guard<std::mutex> g(mu_);
    return got_;
  }
  size_t count() const { return got_.size(); }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Message> in_;
  bool ready_ = false;
  std::map<int, Clock::time_point> got_;
};

fakes::LiveScript script(int n) {
  fakes::LiveScript s;
  s.steps.push_back(fakes::LiveStep::wait(GO_DOWN));
  s.steps.back().time = 120s;
  for (int i = 0; i < n; ++i) {
    s.steps.push_back(fakes::LiveStep::message(fakes::FakeLive::audio(frame(i, 960))));
    s.steps.push_back(fakes::LiveStep::sleep(FRAME_GAP));
  }
  return s;
}

struct Timings {
  std::vector<double> up, down;  // ms per frame
};

// Page-to-service times from the fake's records; service-to-page times from `arrived`.
void collect(const fakes::LiveConnection& c, const std::vector<Clock::time_point>& sent_up,
             const std::map<int, Clock::time_point>& arrived, Timings& t) {
  for (const auto& f : c.frames) {
    json j = f.json();
    if (!j.is_object() || !j.contains("realtimeInput")) continue;
    auto pcm = base64::decode(j["realtimeInput"]["audio"]["data"].get<std::string>());
    int i = pcm ? index_of(*pcm) : -1;
    if (i >= 0 && i < static_cast<int>(sent_up.size()))
      t.up.push_back(std::chrono::duration<double, std::milli>(f.at - sent_up[i]).count());
  }
  // sent_at[0] is the setupComplete; then one per audio frame.
  for (const auto& [i, at] : arrived)
    if (i >= 0 && static_cast<size_t>(i) + 1 < c.sent_at.size())
      t.down.push_back(std::chrono::duration<double, std::milli>(at - c.sent_at[i + 1]).count());
}

double pct(std::vector<double> v, double p) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(p / 100.0 * static_cast<double>(v.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
  int n = argc > 1 ? std::atoi(argv[1]) : 500;
  if (n < 1) n = 1;
  e2e::testing::data_dir();
  fakes::FakeLive fake;
  base::testing::ScopedEnv key("GEMINI_API_KEY", "AIzaBenchKey0123456789abcdefghijklmnopq");
  base::testing::ScopedEnv url("GEMINI_LIVE_URL", fake.url());
  config::_reset_for_tests();
  fake.push(script(n));  // the conversation
  fake.push(script(n));  // the bare client

  // Through the conversation.
  Timings relay;
  {
    auto page = std::make_shared<Page>();
    page->push({live::Socket::Message::text, R"({"type":"start","intro":false})"});
    std::thread conversation([page] { live::serve(page); });
    if (!page->wait([&] { return page->ready(); })) return std::fprintf(stderr, "no ready\n"), 1;
    std::vector<Clock::time_point> sent(n);
    auto next = Clock::now();
    for (int i = 0; i < n; ++i) {
      std::this_thread::sleep_until(next);
      sent[i] = Clock::now();
      page->push({live::Socket::Message::binary, frame(i, 640)});
      next += FRAME_GAP;
    }
    page->push({live::Socket::Message::text, json{{"type", "text"}, {"text", GO_DOWN}}.dump()});
    if (!page->wait([&] { return page->count() >= static_cast<size_t>(n); }))
      return std::fprintf(stderr, "the model's frames did not all arrive\n"), 1;
    page->push({live::Socket::Message::closed, ""});
    conversation.join();
    live::join_tool_runs();
    collect(fake.connections().at(0), sent, page->got(), relay);
  }

  // The bare client: the same messages with nothing in between.
  Timings bare;
  {
    ws::ClientOptions o;
    o.headers = {{"x-goog-api-key", "AIzaBenchKey0123456789abcdefghijklmnopq"}};
    auto c = ws::Client::connect(fake.url(), o);
    c.start_reader();
    c.send_text(json{{"setup", {{"model", "models/bench"}}}}.dump());
    c.receive(10s);  // setupComplete
    std::vector<Clock::time_point> sent(n);
    auto next = Clock::now();
    for (int i = 0; i < n; ++i) {
      std::this_thread::sleep_until(next);
      sent[i] = Clock::now();
      c.send_text(json{{"realtimeInput", {{"audio", {{"mimeType", "audio/pcm;rate=16000"}, {"data", base64::encode(frame(i, 640))}}}}}}.dump());
      next += FRAME_GAP;
    }
    c.send_text(json{{"clientContent", {{"turns", json::array({{{"role", "user"}, {"parts", json::array({{{"text", GO_DOWN}}})}}})}, {"turnComplete", true}}}}.dump());
    std::map<int, Clock::time_point> arrived;
    while (arrived.size() < static_cast<size_t>(n)) {
      ws::Received r = c.receive(10s);
      if (r.kind != ws::Received::message) break;
      auto at = Clock::now();
      json j = json::parse(r.msg.data, nullptr, false);
      auto pcm = base64::decode(j["serverContent"]["modelTurn"]["parts"][0]["inlineData"]["data"].get<std::string>());
      if (pcm) arrived[index_of(*pcm)] = at;
    }
    c.close();
    fake.wait([](const auto& all) { return all.size() >= 2 && all[1].ended; });
    collect(fake.connections().at(1), sent, arrived, bare);
  }

  std::printf("frames each way: %d at 50/s (page->model %zu timed, model->page %zu timed)\n", n, relay.up.size(),
              relay.down.size());
  std::printf("page->model  relay p50 %.3f ms p99 %.3f ms | bare p50 %.3f ms p99 %.3f ms | added p50 %.3f ms p99 %.3f ms\n",
              pct(relay.up, 50), pct(relay.up, 99), pct(bare.up, 50), pct(bare.up, 99),
              pct(relay.up, 50) - pct(bare.up, 50), pct(relay.up, 99) - pct(bare.up, 99));
  std::printf("model->page  relay p50 %.3f ms p99 %.3f ms | bare p50 %.3f ms p99 %.3f ms | added p50 %.3f ms p99 %.3f ms\n",
              pct(relay.down, 50), pct(relay.down, 99), pct(bare.down, 50), pct(bare.down, 99),
              pct(relay.down, 50) - pct(bare.down, 50), pct(relay.down, 99) - pct(bare.down, 99));
  return 0;
}
