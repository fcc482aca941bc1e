// Taught routines at the router, with a scripted routine book.
#include "core/agent/phone_apps_neighbours.h"
#include "core/agent/router_neighbours.h"
#include "core/skills/phone_apps/testing/env.h"

namespace phone_apps {
namespace {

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
    agent::learned::match.set([this](const std::string&, double) -> std::pair<MaybeText, double> {
      if (routine.empty()) return {std::nullopt, 0.0};
      return {routine, 3.0};
    });
    agent::learned::where_of.set([this](const std::string&) { return where; });
    agent::learned::slots_of.set([this](const std::string&) { return slots; });
    agent::learned::last_options.set([this] { return options; });
    agent::learned::clear_last_options.set([this] { ++cleared; });
    agent::learned::play.set([this](const std::string& name, const json& values, const json&) {
      played.push_back(name + " " + values.dump());
      return std::make_pair(ok, steps);
    });
    book = std::make_shared<LearningBook>();
    book->add("Ravi", "Ravi");
    agent::set_contacts(book);
    agent::TARGET_DEV_FN = [this] { return dev; };
  }
  void TearDown() override {
    agent::learned::match.set(nullptr);
    agent::learned::where_of.set(nullptr);
    agent::learned::slots_of.set(nullptr);
    agent::learned::last_options.set(nullptr);
    agent::learned::clear_last_options.set(nullptr);
    agent::learned::play.set(nullptr);
    agent::_pending_send.reset();
    agent::_pending_recipe.reset();
    Env::TearDown();
  }
  std::string routine = "whatsapp message";
  std::string where = "phone";
  Words slots = {"kisko", "kya"};
  Words options;
  bool ok = true;
  int steps = 4;
  int cleared = 0;
  std::string dev = "phone";
  std::vector<std::string> played;
  std::shared_ptr<LearningBook> book;
};

TEST_F(Routines, PersonAndMessageFillTheSlots) {
  EXPECT_EQ(_try_learned("whatsapp pe Ravi ko hello bhejo"), "Done -- whatsapp message (4 steps).");
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0], "whatsapp message {\"kisko\":\"Ravi\",\"kya\":\"hello\"}");
  EXPECT_EQ(cleared, 1);
  EXPECT_EQ(book->learned, (std::vector<std::string>{"Ravi=Ravi"}));
}

TEST_F(Routines, NoMessageAsksForIt) {
  EXPECT_EQ(_try_learned("Ravi ko message bhejo"), "What should I send to Ravi, sir?");
  EXPECT_EQ(agent::_pending_send.get_str("contact"), "Ravi");
  EXPECT_TRUE(played.empty());
}

TEST_F(Routines, WhenTheRoutineIsNotReplayed) {
  EXPECT_FALSE(_try_learned("hello there"));  // slots but no person
  where = "pc";
  EXPECT_FALSE(_try_learned("whatsapp pe Ravi ko hello bhejo"));
  EXPECT_TRUE(played.empty());
  dev = "pc";
  slots = {};
  EXPECT_EQ(_try_learned("anything"), "Done -- whatsapp message (4 steps).");
  EXPECT_EQ(played.back(), "whatsapp message {}");
  routine = "";
  EXPECT_FALSE(_try_learned("anything"));
}

TEST_F(Routines, StoppedReplayOffersNearNamesOrGivesUp) {
  ok = false;
  steps = 2;
  options = {"Ravi Kumar", "Ravi S", "Ravina"};
  EXPECT_EQ(_try_learned("whatsapp pe Ravi ko hello bhejo"),
            "Which one, sir? 1) Ravi Kumar   2) Ravi S   3) Ravina   -- say the number.");
  EXPECT_EQ(agent::_pending_recipe.get_str("name"), "whatsapp message");
  EXPECT_EQ(agent::_pending_recipe.get("options"), json(options));
  EXPECT_EQ(agent::_pending_recipe.get("values"), (json{{"kisko", "Ravi"}, {"kya", "hello"}}));
  options.clear();
  EXPECT_FALSE(_try_learned("whatsapp pe Ravi ko hello bhejo"));
}

}  // namespace
}  // namespace phone_apps
