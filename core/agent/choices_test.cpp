// The numbered offer: waiting, take and clear; and the target device's fallback.
#include <gtest/gtest.h>

#include "core/agent/frame.h"
#include "core/agent/neighbours.h"
#include "core/agent/testing/fakes.h"

namespace agent {
namespace {

struct Clock {
  double now = 5000.0;
  Clock() { NOW_FN = [this] { return now; }; }
  ~Clock() { NOW_FN = nullptr; }
};

TEST(NumberedChoices, WaitingTakeAndClear) {
  Clock clock;
  ChoicesInMemory c;
  EXPECT_FALSE(c.waiting());
  EXPECT_FALSE(c.take(1));
  EXPECT_EQ(c.offered_at(), std::nullopt);
  c.set({"pcapp", json::array({"A", "B", "C"}), json::array({"a", "b", "c"}), clock.now});
  EXPECT_TRUE(c.waiting());
  EXPECT_EQ(c.offered_at(), clock.now);
  // Out of range or not a whole number: nothing taken, the offer stays open.
  for (const json& n : {json(0), json(4), json(-1), json("two"), json("2a"), json(nullptr), json::array()})
    EXPECT_FALSE(c.take(n)) << n.dump();
  EXPECT_TRUE(c.waiting());
  std::optional<ChoiceTaken> t = c.take(json(" 2 "));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->kind, "pcapp");
  EXPECT_EQ(t->item, json("b"));
  EXPECT_FALSE(c.waiting());
  EXPECT_EQ(c.pending().kind, "none");
  EXPECT_EQ(c.pending().at, 0.0);

  c.set({"site", json::array({"A"}), json::array({"a"}), clock.now - CHOICE_LIFETIME});
  EXPECT_FALSE(c.waiting());  // 180 s old
  EXPECT_EQ(c.offered_at(), clock.now - CHOICE_LIFETIME);  // still offered, however old
  EXPECT_FALSE(c.take(1));
  c.set({"site", json::array({"A"}), json::array({"a"}), clock.now - 179});
  EXPECT_TRUE(c.waiting());
  c.clear();
  EXPECT_FALSE(c.waiting());
  EXPECT_TRUE(c.pending().labels.empty());
  EXPECT_EQ(c.offered_at(), std::nullopt);
}

TEST(NumberedChoices, OfferKeepsFiveAndSpeaksTheList) {
  Clock clock;
  ChoicesInMemory c;
  json labels = json::array({"A", "B", "C", "D", "E", "F", "G"});
  json data = json::array({"a", "b", "c", "d", "e", "f", "g"});
  EXPECT_EQ(c.offer("phone", labels, data, "Which one?"),
            "Which one? 1) A   2) B   3) C   4) D   5) E   -- say the number.");
  ChoicePending p = c.pending();
  EXPECT_EQ(p.kind, "phone");
  EXPECT_EQ(p.labels.size(), 5u);
  EXPECT_EQ(p.data, json::array({"a", "b", "c", "d", "e"}));
  EXPECT_EQ(p.at, clock.now);
  EXPECT_EQ(c.take(5)->item, json("e"));
}

TEST(TargetDevice, LatestTurnThenThePhoneFocusTest) {
  Clock clock;
  testing::NeighbourGuard guard;
  auto reg = std::make_shared<testing::FakeDevices>();
  set_devices(reg);
  _ask_dev.update(json{{"dev", "pc"}, {"at", clock.now - 10}});
  reg->select("phone", "");  // focus on the phone, but no phone is at hand
  EXPECT_EQ(_target_dev(), "pc");
  _ask_dev.update(json{{"dev", "phone"}, {"at", clock.now - 10}});
  EXPECT_EQ(_target_dev(), "phone");
  _ask_dev.update(json{{"dev", "phone"}, {"at", clock.now - 30}});
  EXPECT_EQ(_target_dev(), "pc");  // stale, and the focus test needs a phone
  reg->phones({{"S1", "Bench 1"}});
  EXPECT_EQ(_target_dev(), "phone");
  _ask_dev.reset();
}

}  // namespace
}  // namespace agent
