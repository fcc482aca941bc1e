// Taught routines at the router, with a routine book of the test's own.
#include "core/agent/text_types.h"
#include "core/learned/testing/book.h"
#include "core/skills/phone_apps/testing/env.h"

namespace phone_apps {
namespace {

using learned::testing::WebBook;
using testing::Env;

class LearningBook : public testing::FoldingBook {
 public:
  void learn(std::string_view spoken, std::string_view canonical) override {
    learned.push_back(std::string(spoken) + "=" + std::string(canonical));
  }
  std::vector<std::string> learned;
};

class Routines : public Env {
 protected:
  void SetUp() override {
    Env::SetUp();
    agent::_pending_send.reset();
    agent::_pending_recipe.reset();
    teach("phone", {"kisko", "kya"});
    book = std::make_shared<LearningBook>();
    book->add("Ravi", "Ravi");
    agent::set_contacts(book);
    agent::TARGET_DEV_FN = [this] { return dev; };
  }
  void TearDown() override {
    agent::_pending_send.reset();
    agent::_pending_recipe.reset();
    Env::TearDown();
  }
  // "whatsapp message", four steps: the person's chat, the message, Send, back to the list.
  void teach(const std::string& where, const Words& slots) {
    routines.only("whatsapp message", where, slots,
                  json::array({WebBook::tap("text={kisko}"), WebBook::type("aria=Message", "{kya}"),
                               WebBook::tap("text=Send"), WebBook::tap("aria=Back")}));
  }
  WebBook routines;
  std::string dev = "phone";
  std::shared_ptr<LearningBook> book;
};

TEST_F(Routines, PersonAndMessageFillTheSlots) {
  EXPECT_EQ(_try_learned("message Ravi ko hello bhejo whatsapp pe"), "Done -- whatsapp message (4 steps).");
  EXPECT_EQ(routines.acts,
            (std::vector<std::string>{"tap text=Ravi", "type aria=Message: hello", "tap text=Send", "tap aria=Back"}));
  EXPECT_EQ(book->learned, (std::vector<std::string>{"Ravi=Ravi"}));
}

TEST_F(Routines, NoMessageAsksForIt) {
  EXPECT_EQ(_try_learned("whatsapp pe Ravi ko message bhejo"), "What should I send to Ravi, sir?");
  EXPECT_EQ(agent::_pending_send.get_str("contact"), "Ravi");
  EXPECT_TRUE(routines.acts.empty());
}

TEST_F(Routines, WhenTheRoutineIsNotReplayed) {
  EXPECT_FALSE(_try_learned("whatsapp message"));  // slots but no person
  teach("pc", {"kisko", "kya"});
  EXPECT_FALSE(_try_learned("message Ravi ko hello bhejo whatsapp pe"));
  EXPECT_TRUE(routines.acts.empty());
  dev = "pc";
  teach("pc", {});
  EXPECT_EQ(_try_learned("whatsapp message"), "Done -- whatsapp message (4 steps).");
  EXPECT_EQ(routines.acts.front(), "tap text={kisko}");  // no values: the markers stay
  routines.store(json::object());
  EXPECT_FALSE(_try_learned("whatsapp message"));
}

TEST_F(Routines, StoppedReplayOffersNearNamesOrGivesUp) {
  routines.missing = {"Ravi"};
  routines.page = {"Chats", "Ravi Kumar", "Ravi S", "Ravina"};
  EXPECT_EQ(_try_learned("message Ravi ko hello bhejo whatsapp pe"),
            "Which one, sir? 1) Ravi Kumar   2) Ravi S   3) Ravina   -- say the number.");
  EXPECT_EQ(agent::_pending_recipe.get_str("name"), "whatsapp message");
  EXPECT_EQ(agent::_pending_recipe.get("options"), json({"Ravi Kumar", "Ravi S", "Ravina"}));
  EXPECT_EQ(agent::_pending_recipe.get("values"), (json{{"kisko", "Ravi"}, {"kya", "hello"}}));
  // No near name this time: the names of the replay before are not offered again.
  routines.page.clear();
  EXPECT_FALSE(_try_learned("message Ravi ko hello bhejo whatsapp pe"));
}

}  // namespace
}  // namespace phone_apps
