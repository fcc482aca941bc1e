#include "core/live/live.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <vector>

namespace {

class FakeSocket : public live::Socket {
 public:
  Message receive(std::chrono::milliseconds) override { return {}; }
  bool send_text(std::string data) override {
    sent.push_back(std::move(data));
    return true;
  }
  bool send_binary(std::string) override { return true; }
  void close(int code, std::string) override { closes.push_back(code); }
  std::vector<std::string> sent;
  std::vector<int> closes;
};

}  // namespace

TEST(Live, WhyTellsQuotaModelNetworkAndOtherFailuresApart) {
  EXPECT_EQ(live::_why("429 RESOURCE_EXHAUSTED"), "Live voice is out of free quota for now -- tap WORK to continue.");
  EXPECT_EQ(live::_why("Rate LIMIT reached"), "Live voice is out of free quota for now -- tap WORK to continue.");
  EXPECT_EQ(live::_why("model not supported"), "Live voice model is not available on this key -- tap WORK to continue.");
  EXPECT_EQ(live::_why("[Errno 11001] getaddrinfo failed"),
            "Could not reach Live voice (internet?) -- tap WORK to continue.");
  EXPECT_EQ(live::_why(std::string(100, 'x')),
            "Live voice stopped (" + std::string(80, 'x') + ") -- tap WORK to continue.");
}

