// GET /api/say end to end against the fake read-aloud service on loopback: the server, the
// online-voice client (one WebSocket connection per sentence) and the temporary file, timed per
// sentence. Prints p50 and p99 in ms.
//   say_bench [sentences, default 300]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/testing/temp_dir.h"
#include "core/speech/edge_voice.h"
#include "core/speech/neural_voice.h"
#include "settings/config.h"
#include "tests/fakes/fake_edge_voice.h"
#include "tests/testing/test_server.h"

using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
  int n = argc > 1 ? std::atoi(argv[1]) : 300;
  if (n < 1) n = 1;
  e2e::testing::data_dir();
  fakes::FakeEdgeVoice fake;
  base::testing::ScopedEnv url("EDGE_VOICE_URL", fake.url());
  config::_reset_for_tests();
  speech::set_neural_voice(std::make_shared<speech::EdgeVoice>());
  e2e::testing::TestServer srv;
  std::vector<double> ms;
  for (int i = 0; i < n; ++i) {
    auto t0 = Clock::now();
    auto r = srv.get("/api/say?text=Hello%20there%2C%20sir.");
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    if (r.status != 200) {
      std::fprintf(stderr, "unexpected status %d\n", r.status);
      return 1;
    }
  }
  std::sort(ms.begin(), ms.end());
  auto pct = [&](double p) { return ms[static_cast<size_t>(p / 100.0 * static_cast<double>(ms.size() - 1))]; };
  std::printf("say: %d sentences, p50 %.2f ms, p99 %.2f ms\n", n, pct(50), pct(99));
  speech::set_neural_voice(nullptr);
  return 0;
}
