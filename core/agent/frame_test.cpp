#include "core/agent/frame.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

namespace agent {
namespace {

// Other tests in this program write the shared records, so their initial values are checked
// through initial(), and field defaults on a fresh record built from them.
TEST(Records, CurrentTurnStartsWithTheEmptyTextOnly) {
  EXPECT_EQ(_current.initial(), json({{"text", ""}}));
  Record fresh(_current.initial());
  EXPECT_FALSE(fresh.get_bool("tool_ran"));
  EXPECT_TRUE(fresh.get("question").is_null());
  EXPECT_EQ(fresh.get("live", false), json(false));
}

TEST(Records, InitialValuesOfTheSharedRecords) {
  EXPECT_EQ(_pending_contact.initial(),
            json({{"spoken", nullptr}, {"message", nullptr}, {"options", json::array()}, {"at", 0.0},
                  {"asked", ""}, {"where", "pc"}, {"numbers", json::array()}, {"intent", "message"}}));
  EXPECT_EQ(_ask_dev.initial(), json({{"dev", "pc"}, {"at", 0.0}}));
  EXPECT_EQ(_turn.initial(), json({{"n", 0}, {"acted", false}, {"asked", false}}));
  EXPECT_EQ(_last_yt.initial(), json({{"query", ""}, {"vids", json::array()}, {"shown", 0}, {"at", 0.0}}));
  EXPECT_EQ(_pending_send.initial(), json({{"contact", nullptr}, {"at", 0.0}}));
  EXPECT_EQ(_number_confirm.initial(), json({{"on", nullptr}}));
  for (const Record* r : {&_last_app, &_pending_call, &_pending_recipe, &_pending_msg, &_search_focus,
                          &_last_site, &_last_web, &_pending_confirm})
    EXPECT_EQ(r->initial().value("at", -1.0), 0.0);
}

TEST(Records, LifetimeIsBelowTheReadersLimit) {
  Record offer(json{{"options", json::array()}, {"at", 0.0}});
  const double now = 1'700'000'000.0;
  EXPECT_FALSE(offer.is_open("options", life::PENDING_CONTACT, now));  // empty key field
  offer.update({{"options", {"Tarun Mehta"}}, {"at", now - 179}});
  EXPECT_TRUE(offer.is_open("options", life::PENDING_CONTACT, now));
  offer.set("at", now - 180);
  EXPECT_FALSE(offer.is_open("options", life::PENDING_CONTACT, now));
  offer.set("at", nullptr);  // a missing time counts as never
  EXPECT_FALSE(offer.is_open("options", life::PENDING_CONTACT, now));
  EXPECT_TRUE(offer.is_open("options"));  // no lifetime: only the key field counts
}

TEST(Records, ResetWritesInitialValuesBackAndKeepsAddedFields) {
  Record app(json{{"name", nullptr}, {"pkg", nullptr}, {"where", nullptr}, {"at", 0.0}});
  app.update({{"name", "YouTube"}, {"pkg", "com.google.android.youtube"}, {"where", "phone"},
              {"at", 5.0}, {"pc_window", "Chrome"}});
  app.reset();
  EXPECT_TRUE(app.get("name").is_null());
  EXPECT_EQ(app.get_num("at"), 0.0);
  EXPECT_EQ(app.get_str("pc_window"), "Chrome");

  // The stop's reset of the contact offer.
  _pending_contact.update({{"spoken", "tarun"}, {"options", {"Tarun Mehta", "Tarun Rao"}},
                           {"numbers", {"+911", "+912"}}, {"at", now_seconds()}, {"where", "phone"},
                           {"intent", "call"}, {"asked", "tarun ko call karo"}});
  _pending_contact.reset();
  EXPECT_EQ(_pending_contact.snapshot(), _pending_contact.initial());
  EXPECT_FALSE(_pending_contact.is_open("options", life::PENDING_CONTACT));
}

TEST(Records, VersionGrowsOnlyWithAChange) {
  Record r(json{{"n", 0}, {"at", 0.0}, {"who", nullptr}});
  struct Step {
    const char* what;
    std::function<void()> write;
    bool changes;
  } steps[] = {
      {"the same number", [&] { r.set("n", 0); }, false},
      {"the same values in one step", [&] { r.update({{"n", 0}, {"who", nullptr}}); }, false},
      {"a reset to what it holds", [&] { r.reset(); }, false},
      {"another number", [&] { r.set("n", 1); }, true},
      {"one field of several", [&] { r.update({{"n", 1}, {"who", "Asha"}}); }, true},
      {"a new field", [&] { r.set("asked", true); }, true},
      {"a reset", [&] { r.reset(); }, true},
      // 0 and 0.0 compare equal, but a reader of the text form tells them apart.
      {"an integer for a float", [&] { r.set("at", 0); }, true},
      // A text written in place: into a field without one, then over the text it holds.
      {"a text for none", [&] { r.set_text("who", "Asha"); }, true},
      {"the same text", [&] { r.set_text("who", "Asha"); }, false},
      {"another text", [&] { r.set_text("who", "Amit"); }, true},
      {"a text for a new field", [&] { r.set_text("said", "hi"); }, true},
      {"a flag for a number", [&] { r.set_flag("n", true); }, true},
      {"the same flag", [&] { r.set_flag("n", true); }, false},
      {"the other flag", [&] { r.set_flag("n", false); }, true},
      {"a flag for a new field", [&] { r.set_flag("acted", false); }, true},
  };
  for (const Step& s : steps) {
    std::uint64_t before = r.version();
    s.write();
    EXPECT_EQ(r.version() != before, s.changes) << s.what;
  }
  EXPECT_EQ(r.get("at").dump(), "0");
  EXPECT_EQ(r.get_str("who"), "Amit");
  EXPECT_EQ(r.get_str("said"), "hi");
  EXPECT_EQ(r.get("n"), json(false));
  EXPECT_EQ(r.get("acted"), json(false));

  PhonePickRecord pick;
  std::uint64_t before = pick.version();
  pick.park([] { return std::string("a"); }, "x", 1.0);
  pick.take();
  std::uint64_t parked = pick.version();
  EXPECT_NE(parked, before);
  pick.park([] { return std::string("b"); }, "x", 1.0);  // the same fields, another action
  EXPECT_NE(pick.version(), parked);
}

TEST(Records, ReadersFallBackOnFieldsOfAnotherKind) {
  Record r(json{{"at", "soon"}, {"name", 7}});
  EXPECT_EQ(r.get_num("at", 0.0), 0.0);
  EXPECT_EQ(r.get_str("name", "none"), "none");
  EXPECT_FALSE(r.is_open("name", 60, 100));  // key set but time unusable: never
  EXPECT_THROW(r.update(json::array()), std::invalid_argument);
}

TEST(Records, OpenListsOfTheListKeeper) {
  const auto& lists = open_lists();
  ASSERT_EQ(lists.size(), 6u);
  EXPECT_EQ(lists[0].name, "contact");
  EXPECT_EQ(lists[0].record, &_pending_contact);
  EXPECT_EQ(lists[5].name, "msgok");
  EXPECT_EQ(lists[5].key_field, "message");
}

TEST(Records, PhonePickHoldsAnActionUntilTaken) {
  PhonePickRecord pick;
  EXPECT_FALSE(pick.is_open("fn"));
  int runs = 0;
  pick.park([&] { ++runs; return std::string("Opened YouTube on 1 phone(s)."); }, "youtube", 50.0);
  EXPECT_TRUE(pick.is_open("fn", life::AFTER_PHONE_PICK, 169.0));
  EXPECT_FALSE(pick.is_open("fn", life::AFTER_PHONE_PICK, 170.0));
  EXPECT_EQ(pick.get_str("what"), "youtube");
  auto fn = pick.take();
  ASSERT_TRUE(fn);
  EXPECT_EQ(fn(), "Opened YouTube on 1 phone(s).");
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(pick.is_open("fn"));
  EXPECT_FALSE(pick.action());
  EXPECT_EQ(pick.get_str("what", "x"), "");
  // A reset through the base class clears the action too.
  pick.park([] { return std::string(); }, "x", 1.0);
  static_cast<Record&>(pick).reset();
  EXPECT_FALSE(pick.action());
}

TEST(Records, ConcurrentWritersNeverTearARecord) {
  Record r(json{{"a", 0}, {"b", 0}});
  std::atomic<bool> torn{false};
  std::thread writer([&] {
    for (int i = 1; i <= 2000; ++i) r.update({{"a", i}, {"b", i}});
  });
  std::thread reader([&] {
    for (int i = 0; i < 2000; ++i) {
      json s = r.snapshot();
      if (s["a"] != s["b"]) torn = true;
    }
  });
  writer.join();
  reader.join();
  EXPECT_FALSE(torn);
  EXPECT_EQ(r.get("a"), json(2000));
}

TEST(PcLock, OneHolderAtATimeAndNotReentrant) {
  PcLock lock;
  ASSERT_TRUE(lock.acquire(0));
  EXPECT_TRUE(lock.locked());
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(lock.acquire(0.05));  // the same thread does not get it twice
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(45));
  lock.release();
  EXPECT_FALSE(lock.locked());
  EXPECT_THROW(lock.release(), std::logic_error);
}

TEST(PcLock, AWaiterGetsTheLockWhenItIsReleasedInTime) {
  PcLock lock;
  ASSERT_TRUE(lock.acquire(0));
  std::atomic<bool> got{false};
  std::thread waiter([&] {
    got = lock.acquire(5.0);
    if (got) lock.release();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(got);
  lock.release();
  waiter.join();
  EXPECT_TRUE(got);
  EXPECT_FALSE(lock.locked());
}

TEST(PcLock, HoldReleasesOnEveryExit) {
  PcLock lock;
  try {
    PcLockHold hold(lock, 1.0);
    ASSERT_TRUE(hold);
    PcLockHold second(lock, 0.01);
    EXPECT_FALSE(second);  // and its destructor must not release the first holder's lock
    throw std::runtime_error("turn failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(lock.locked());
  EXPECT_EQ(PC_BUSY_REPLY, "The previous task is still running, sir. Please wait for it to finish.");
}

}  // namespace
}  // namespace agent
