// The step loop with a scripted planner over small screens: each flow shows one fault the loop
// must not make, and the pauses go on with the user's next words.
#include <gtest/gtest.h>

#include "core/agents/agents.h"
#include "core/agents/pc_agent.h"
#include "core/agents/testing/agents.h"

namespace vision_agent {
namespace {

using testing::phone_screen;
using testing::RecordingPhone;
using testing::Screens;
using testing::ScriptedPlanner;

class Loop : public testing::AgentsTest {
 protected:
  std::string run(const std::string& goal, std::vector<ScreenScan> screens, std::deque<std::string> plans,
                  json max_steps = nullptr) {
    screens_.list = std::move(screens);
    planner_.replies = std::move(plans);
    return run_task(goal, "S1", max_steps, nullptr, planner_.fn(), phone_, screens_.fn());
  }
  std::vector<std::string> calls() const { return phone_->calls; }
  std::shared_ptr<RecordingPhone> phone_ = std::make_shared<RecordingPhone>();
  Screens screens_;
  ScriptedPlanner planner_;
};

ScreenScan chat(const std::string& title, const std::string& extra = "") {
  return phone_screen({{{"text", title}, {"rid", "com.whatsapp:id/conversation_contact_name"}},
                       {{"text", ""}, {"rid", "com.whatsapp:id/send"}, {"x", 1000}, {"y", 2200}},
                       {{"text", extra}}});
}

TEST_F(Loop, ASecondSendEndsTheTaskInsteadOfSendingAgain) {
  std::string tap_send = R"({"action":"tap","id":"e1"})";
  EXPECT_EQ(run("Asha ko hi bhejo", {chat("Asha"), chat("Asha", "hi")}, {tap_send, tap_send}), "Sent, sir.");
  EXPECT_EQ(calls(), std::vector<std::string>{"tap 1000 2200"});
  EXPECT_FALSE(pending());
}

TEST_F(Loop, ASendIntoAChatTheGoalDoesNotNameIsAskedOnce) {
  std::string tap_send = R"({"action":"tap","id":"e1"})";
  EXPECT_EQ(run("hi bhejo Asha ko", {chat("Ravindra")}, {tap_send}), "Send this to Ravindra, sir? Say yes or no.");
  EXPECT_EQ(pending_kind(), "confirm");
  EXPECT_TRUE(calls().empty());
  planner_.replies = {R"({"action":"done","message":"Sent to Ravindra."})"};
  EXPECT_EQ(resume("haan ji"), "Sent to Ravindra.");
  EXPECT_EQ(calls(), std::vector<std::string>{"tap 1000 2200"});
}

TEST_F(Loop, AYesToASendHoldsOnlyInTheChatItNamed) {
  std::string tap_send = R"({"action":"tap","id":"e1"})";
  EXPECT_EQ(run("send hi to mom", {chat("Office Team"), chat("Boss"), chat("Boss"), chat("Boss", "hi")}, {tap_send}),
            "Send this to Office Team, sir? Say yes or no.");
  // Before the yes the front chat became Boss, whose Send control looks the same.
  EXPECT_EQ(resume("haan"), "Send this to Boss, sir? Say yes or no.");
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(pending_kind(), "confirm");
  planner_.replies = {R"({"action":"done","message":"Sent to Boss."})"};
  EXPECT_EQ(resume("haan"), "Sent to Boss.");
  EXPECT_EQ(calls(), std::vector<std::string>{"tap 1000 2200"});

  // A yes whose Send control is gone is planned afresh, and a send then planned into another chat
  // is asked about again.
  ScreenScan list = phone_screen({{{"text", "Chats"}}});
  phone_->calls.clear();
  screens_ = Screens{};
  EXPECT_EQ(run("send hi to mom", {chat("Office Team"), list, chat("Boss")}, {tap_send}),
            "Send this to Office Team, sir? Say yes or no.");
  planner_.replies = {R"({"action":"tap","id":"e0"})", tap_send};
  EXPECT_EQ(resume("haan"), "Send this to Boss, sir? Say yes or no.");
  EXPECT_EQ(calls(), std::vector<std::string>{"tap 100 200"});
}

TEST_F(Loop, ARiskyTapWaitsForAYesAndANoTapsNothing) {
  ScreenScan pay = phone_screen({{{"text", "Pay now"}, {"x", 540}, {"y", 2000}}}, "product", "com.shop");
  EXPECT_EQ(run("buy the charger", {pay}, {R"({"action":"tap","id":"e0"})"}),
            "Tap 'Pay now' on your phone, sir? Say yes or no.");
  EXPECT_EQ(resume("yes please"), std::nullopt);
  EXPECT_EQ(resume("go ahead"), std::nullopt);
  EXPECT_EQ(pending_kind(), "confirm");
  EXPECT_EQ(resume("no"), "Okay, sir -- I did not tap it. Task cancelled.");
  EXPECT_FALSE(pending());
  EXPECT_TRUE(calls().empty());
}

TEST_F(Loop, AYesForAnElementThatMovedPlansAfresh) {
  ScreenScan pay = phone_screen({{{"text", "Pay now"}, {"x", 540}, {"y", 2000}}}, "product", "com.shop");
  ScreenScan moved = phone_screen({{{"text", "Cancel order"}, {"x", 540}, {"y", 2000}}}, "product", "com.shop");
  EXPECT_EQ(run("buy the charger", {pay, moved}, {R"({"action":"tap","id":"e0"})"}),
            "Tap 'Pay now' on your phone, sir? Say yes or no.");
  planner_.replies = {R"({"action":"fail","reason":"the order page changed"})"};
  EXPECT_EQ(resume("haan"), "I could not do that, sir -- the order page changed.");
  EXPECT_TRUE(calls().empty());
  // The planner saw the fresh screen, not the one the question was about.
  EXPECT_NE(planner_.prompts.back().find("'Cancel order'"), std::string::npos);
}

TEST_F(Loop, AYesTapsTheHeldElementThenGoesOn) {
  ScreenScan pay = phone_screen({{{"text", "Pay now"}, {"x", 540}, {"y", 2000}}}, "product", "com.shop");
  ScreenScan paid = phone_screen({{{"text", "Paid"}}}, "product", "com.shop");
  run("pay the bill", {pay, pay, paid}, {R"({"action":"tap","id":"e0"})"});
  planner_.replies = {R"({"action":"done"})"};
  EXPECT_EQ(resume("Yes sir!"), "Done, sir.");
  EXPECT_EQ(calls(), std::vector<std::string>{"tap 540 2000"});
}

TEST_F(Loop, AQuestionAboutIdsIsNotPutToTheUser) {
  ScreenScan home = phone_screen({{{"text", "Camera"}}}, "home", "com.android.launcher3");
  EXPECT_EQ(run("open the camera", {home}, {R"({"action":"ask","question":"Which ID should I tap?"})"}),
            "I could not find that on the phone's screen, sir.");
  EXPECT_FALSE(pending());
  EXPECT_EQ(run("open a video", {home}, {R"({"action":"ask","question":"Should I open the video?"})"}),
            "Should I open the video?");
  EXPECT_EQ(pending_kind(), "answer");
  planner_.replies = {R"({"action":"done","message":"Playing it."})"};
  EXPECT_EQ(resume("the first one"), "Playing it.");
  EXPECT_NE(planner_.prompts.back().find("GOAL: open a video | User said: the first one"), std::string::npos);
}

TEST_F(Loop, TheFourthLockScreenCancels) {
  ScreenScan locked = phone_screen({{{"text", "Enter PIN"}}}, "lock_screen", "com.android.systemui");
  const std::string ask = "Your phone is locked, sir. Please unlock it and say 'done' -- I will carry on from there.";
  EXPECT_EQ(run("open whatsapp", {locked}, {}), ask);
  EXPECT_EQ(resume("open whatsapp"), std::nullopt);  // not a done word: the pause stays
  EXPECT_EQ(resume("ho gaya"), ask);
  EXPECT_EQ(resume("unlocked bhai"), ask);
  EXPECT_EQ(resume("ok"), "Your phone is still locked, sir -- I cancelled the task.");
  EXPECT_FALSE(pending());
  EXPECT_TRUE(planner_.prompts.empty());
}

TEST_F(Loop, SettleWaitsLookTwiceOnlyWhenAnExpectedChangeDidNotShow) {
  ScreenScan a = phone_screen({{{"text", "A"}}}), b = phone_screen({{{"text", "B"}}, {{"text", "C"}}, {{"text", "D"}}});
  run("x", {a, a, a, a, b}, {R"({"action":"tap","id":"e0"})", R"({"action":"type","text":"hi"})",
                             R"({"action":"done"})"});
  EXPECT_EQ(waits, (std::vector<double>{0.8, 1.6, 0.8}));
  EXPECT_EQ(calls(), (std::vector<std::string>{"tap 100 200", "type hi"}));
}

TEST_F(Loop, LimitsComeFirst) {
  EXPECT_EQ(run_task("x", "S1", nullptr, 0, planner_.fn(), phone_, screens_.fn()),
            "Time is up, sir -- I stopped after 0 steps.");
  screens_.list = {phone_screen({{{"text", "A"}}})};
  planner_.replies = {R"({"action":"swipe"})", R"({"action":"swipe"})", R"({"action":"swipe"})"};
  EXPECT_EQ(run_task("x", "S1", 2, nullptr, planner_.fn(), phone_, screens_.fn()),
            "That took more than 2 steps, sir -- I stopped.");
  EXPECT_EQ(planner_.prompts.size(), 2u);
  EXPECT_EQ(run_task("   ", "S1"), "What should I do on the phone, sir?");
}

TEST_F(Loop, TheTakeoverWaitsForItsGoalAndNewCommandsEndIt) {
  ScreenScan home = phone_screen({{{"text", "Camera"}}, {{"text", "Photos"}}}, "home", "com.android.launcher3");
  screens_.list = {home};
  auto take = [&] { return fallback(" zara dekho ", "S1", planner_.fn(), phone_, screens_.fn()); };
  EXPECT_EQ(take(), "I did not catch that, sir. On your phone I can see WhatsApp (home): Camera, Photos. What "
                    "should I do here?");
  EXPECT_EQ(_pending().ctx->said, "zara dekho");
  EXPECT_EQ(_pending().ctx->max_steps, 5);
  for (const char* command : {"stop", "ok vantorix open camera", "phone mode on", "close the app"}) {
    take();
    EXPECT_EQ(resume(command), std::nullopt) << command;
    EXPECT_FALSE(pending()) << command;
  }
  take();
  EXPECT_EQ(resume("nahi"), "Cancelled, sir.");
  take();
  planner_.replies = {R"({"action":"done","message":"Sent."})"};
  EXPECT_EQ(resume("Send hello to Mom"), "Sent.");
  EXPECT_NE(planner_.prompts.back().find("GOAL: Send hello to Mom\n"), std::string::npos);
  // A lock screen or an empty screen is nothing to take over.
  screens_ = Screens{{phone_screen({}, "home")}};
  EXPECT_EQ(take(), std::nullopt);
}

TEST_F(Loop, APauseLivesForThreeMinutes) {
  ScreenScan home = phone_screen({{{"text", "Camera"}}}, "home");
  run("x", {home}, {R"({"action":"ask","question":"Which app?"})"});
  now += 179.9;
  EXPECT_TRUE(pending());
  now += 0.1;
  EXPECT_FALSE(pending());
  EXPECT_EQ(pending_kind(), std::nullopt);
  EXPECT_EQ(resume("camera"), std::nullopt);
  EXPECT_EQ(cancel(), "Cancelled, sir.");
}

// A PC task pauses for its executor's own question and resumes with its own executor.
struct PcSteps : StepExecutor, Confirmer {
  std::vector<std::string> done;
  Result execute(const ScreenScan&, const Plan& plan, const Element&) override {
    done.push_back(plan.dump());
    return {true, "ok"};
  }
  std::string confirm_text(const std::string&, const ScreenScan&, const Plan& plan, const Element&) override {
    return plan.value("key", "") == "alt+f4" ? "Press alt+f4 on the PC, sir? Say yes or no." : "";
  }
};

TEST_F(Loop, APcTaskResumesWithItsOwnExecutor) {
  auto ex = std::make_shared<PcSteps>();
  ScreenScan pc = {{"target", "pc"}, {"app_name", "Notepad"}, {"screen_type", "app"}, {"elements", json::array()}};
  screens_.list = {pc};
  planner_.replies = {R"({"action":"press","key":"alt+f4"})"};
  EXPECT_EQ(pc_agent::run("open notepad", nullptr, nullptr, planner_.fn(), ex, screens_.fn()),
            "Press alt+f4 on the PC, sir? Say yes or no.");
  planner_.replies = {R"({"action":"done"})"};
  EXPECT_EQ(resume("haan"), "Done, sir.");
  EXPECT_EQ(ex->done, std::vector<std::string>{R"({"action":"press","key":"alt+f4"})"});

  run("x", {phone_screen({{{"text", "A"}}})}, {R"({"action":"ask","question":"Which?"})"});
  EXPECT_TRUE(pending());
  EXPECT_EQ(pc_agent::run("   "), "What should I do on the PC, sir?");
  EXPECT_FALSE(pending());
}

}  // namespace
}  // namespace vision_agent
