// The screenshot vision against the fake Gemini and Groq: which model answers, what a failure
// leaves behind, element location with its zoomed second look, and the click and read tools.
#include <gtest/gtest.h>

#include <cmath>

#include "base/testing/temp_dir.h"
#include "base/testing/trace_log.h"
#include "core/agent/wiring.h"
#include "core/skills/whatsapp_pc/testing/bench.h"
#include "core/skills/whatsapp_pc/wire.h"
#include "tests/fakes/cloud_replies.h"

namespace vision {
namespace {

using whatsapp_pc::testing::Bench;
using Lines = std::vector<std::string>;
using fakes::gemini_text;

std::string found(double x, double y, const std::string& label = "") {
  return nlohmann::json{{"found", true}, {"x", x}, {"y", y}, {"label", label}}.dump();
}

class Vision : public Bench {
 protected:
  // A Groq vision service on loopback that answers each request with the next text (or a
  // refusal when the text is "!fail").
  void groq(std::vector<std::string> answers) {
    groq_http = std::make_unique<fakes::ScriptedHttp>();
    for (const std::string& a : answers)
      groq_http->push(a == "!fail" ? fakes::groq_error(500, "vision is down")
                                   : fakes::Reply::of({{"choices", {{{"message", {{"content", a}}}}}}}));
    env("GROQ_BASE_URL", groq_http->base());
    env("GROQ_API_KEY", "g-test");
    env("GROQ_VISION_MODEL", "some-vision-model");
  }
  std::unique_ptr<fakes::ScriptedHttp> groq_http;
};

// ---------------------------------------------------------------- look, clients, failures

TEST_F(Vision, WithNoModelTheLookFailsAfterOneAttempt) {
  no_model();
  try {
    (void)_look(solid(10, 10), "what is here?");
    FAIL() << "no model should answer";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "no gemini key configured");
  }
  EXPECT_EQ(gem.count(), 0u);
}

TEST_F(Vision, GroqAnswersFirstAndGeminiTakesOverQuietlyOrAfterAPrintedFailure) {
  groq({"  A chat window.  "});
  EXPECT_EQ(_look(solid(10, 10), "what?"), "A chat window.");
  EXPECT_EQ(gem.count(), 0u);

  groq({"   "});
  gem.push(gemini_text(" From Gemini "));
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(_look(solid(10, 10), "what?"), "From Gemini");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");

  groq({"!fail"});
  gem.push(gemini_text("Gemini again"));
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(_look(solid(10, 10), "what?"), "Gemini again");
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(text::startswith(out, "[vision groq] ")) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
  // The image travels to Groq as a data address, before nothing else is asked.
  auto body = groq_http->requests().back().json_body();
  EXPECT_EQ(body["messages"][0]["content"][1]["image_url"]["url"].get<std::string>().rfind("data:image/png;base64,", 0),
            0u);
}

TEST_F(Vision, KeysAreTriedInOrderAndEveryLookStartsAgainFromTheFirst) {
  settings({{"gemini_api_keys", {"k-two"}}});
  env("GEMINI_API_KEY", "k-one");
  gem.push(fakes::gemini_error(429, "RESOURCE_EXHAUSTED", "quota"));
  gem.push(gemini_text("second key"));
  EXPECT_EQ(_look(solid(10, 10), "q"), "second key");
  gem.push(fakes::gemini_empty());
  EXPECT_EQ(_look(solid(10, 10), "q"), "");  // an empty answer does not move on to the next key
  Lines keys;
  for (const auto& r : gem.requests()) keys.push_back(r.key);
  EXPECT_EQ(keys, (Lines{"k-one", "k-two", "k-one"}));
  // The picture comes before the prompt.
  auto reqs = gem.requests();
  const auto& parts = reqs[0].body["contents"][0]["parts"];
  EXPECT_EQ(parts[0]["inlineData"]["mimeType"], "image/png");
  EXPECT_EQ(parts[1]["text"], "q");
  EXPECT_EQ(_cli(5).timeout_ms(), 12000);
}

TEST_F(Vision, SafeKeepsTheLastFailureForBlind) {
  EXPECT_FALSE(blind());
  ::testing::internal::CaptureStdout();
  std::string got = _safe<std::string>([]() -> std::string { throw std::runtime_error(std::string(500, 'e')); }, "NONE");
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(got, "NONE");
  EXPECT_TRUE(blind());
  EXPECT_EQ(text::len(last_error()), 200u);
  EXPECT_TRUE(text::startswith(out, "[vision] failed: runtime_error: eee")) << out;
  EXPECT_EQ(_safe<int>([] { return 7; }, 0), 7);
  EXPECT_FALSE(blind());
}

// ---------------------------------------------------------------- element location

TEST_F(Vision, LocationRepliesAreReadLeniently) {
  shot_w = 200;  // too narrow for a second look: one request per location
  struct Case {
    std::string reply;
    std::optional<Found> want;
  } cases[] = {
      {"Sure! Here it is: " + found(250, 750, "Send button") + " hope that helps", Found{250, 750, "Send button"}},
      {R"({"found": "yes", "x": "250", "y": "750"})", Found{250, 750, ""}},
      {found(1, 2) + " and " + found(3, 4), std::nullopt},
      {R"({"found": true, "x": 10})", std::nullopt},
      {R"({"found": 0, "x": 10, "y": 10})", std::nullopt},
      {R"({"found": false})", std::nullopt},
      {"I cannot tell.", std::nullopt},
  };
  for (const auto& c : cases) {
    gem.push(gemini_text(c.reply));
    EXPECT_EQ(_locate_zoom("the Send button", solid(shot_w, shot_h)), c.want) << c.reply;
  }
  EXPECT_EQ(gem.count(), std::size(cases));
  EXPECT_TRUE(text::contains(prompts()[0], "locate this element: 'the Send button'."));
  gem.push(gemini_text(R"({"found": true, "x": null, "y": 3})"));
  EXPECT_THROW((void)_locate("x", solid(10, 10)), std::exception);
}

TEST_F(Vision, TheSecondLookZoomsOnTheFirstAnswerAndMapsBack) {
  struct Case {
    double x1, y1, x2, y2;
    std::string label2;
    double fx, fy;
    std::pair<int, int> crop;
  } cases[] = {
      {500, 500, 500, 500, "", 499.74, 499.54, {1382, 778}},
      {1000, 1000, 250, 750, "corner", 864.84, 954.86, {692, 390}},
  };
  for (const auto& c : cases) {
    gem.push(gemini_text(found(c.x1, c.y1, "first")));
    gem.push(gemini_text(found(c.x2, c.y2, c.label2)));
    std::optional<Found> f = _locate_zoom("it", solid(1920, 1080));
    ASSERT_TRUE(f);
    EXPECT_NEAR(f->x, c.fx, 0.01);
    EXPECT_NEAR(f->y, c.fy, 0.01);
    EXPECT_EQ(f->label, c.label2.empty() ? "first" : c.label2);
    EXPECT_EQ(pictures().back(), c.crop);
  }
  EXPECT_EQ(pictures().front(), (std::pair<int, int>{1920, 1080}));
}

TEST_F(Vision, GridPointsBecomeScreenPixelsCutTowardZero) {
  EXPECT_EQ(_scale(500, 500), (std::pair<int, int>{960, 540}));
  EXPECT_EQ(_scale(1000, 1000), (std::pair<int, int>{1920, 1080}));
  EXPECT_EQ(_scale(-10, 0), (std::pair<int, int>{-19, 0}));
  EXPECT_EQ(_scale(999.9, 0).first, 1919);
}

// ---------------------------------------------------------------- click and read tools

TEST_F(Vision, AClickLooksTwiceAtOneGrabBeforeItGivesUp) {
  shot_w = 200;
  gem.push(gemini_text(found(500, 500, "Send")));
  EXPECT_EQ(see_and_click("the send arrow"), (pc::Clicked{true, "Clicked: Send"}));
  EXPECT_EQ(pointer(), (Lines{"move 960,540", "click 960,540"}));
  EXPECT_EQ(waits, (std::vector<double>{0.15}));

  desk->clear_events();
  gem.push(gemini_text(R"({"found": false})"));
  gem.push(gemini_text(found(250, 250)));
  EXPECT_EQ(see_and_click("Login", true), (pc::Clicked{true, "Clicked: Login"}));
  EXPECT_EQ(pointer(), (Lines{"move 480,270", "click 480,270", "click 480,270"}));
  EXPECT_TRUE(text::contains(prompts().back(), "the clickable link, button, tab or menu item labelled 'Login'"));

  desk->clear_events();
  gem.push(gemini_text(R"({"found": false})"));
  gem.push(gemini_text(R"({"found": false})"));
  EXPECT_EQ(see_and_click("Login"), (pc::Clicked{false, "'Login' is not on the screen, sir."}));
  EXPECT_TRUE(pointer().empty());
  EXPECT_EQ(grabs, 3);
}

TEST_F(Vision, WithoutAModelAClickMissesAndLeavesTheScreenBlind) {
  no_model();
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(see_and_click("OK"), (pc::Clicked{false, "'OK' is not on the screen, sir."}));
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(text::count(out, "[vision] failed: "), 2u) << out;
  EXPECT_TRUE(blind());
}

TEST_F(Vision, FindAndClickScrollsDownAndBackWhenTheElementNeverShows) {
  shot_w = 200;
  gem.fallback(gemini_text(R"({"found": false})"));
  EXPECT_EQ(find_and_click("Buy now"), (pc::Clicked{false, "'Buy now' is not on the screen (I scrolled down too), sir."}));
  EXPECT_EQ(grabs, 4);
  EXPECT_EQ(pointer(), (Lines{"move 960,594", "wheel -600", "move 960,594", "wheel -600", "move 960,594",
                              "wheel -600", "wheel 600", "wheel 600", "wheel 600"}));
  EXPECT_EQ(waits, (std::vector<double>{0.7, 0.7, 0.7, 0.25, 0.25, 0.25}));

  desk->clear_events();
  grabs = 0;
  for (int i = 0; i < 4; ++i) gem.push(gemini_text(R"({"found": false})"));
  gem.push(gemini_text(found(100, 100, "Buy")));
  EXPECT_EQ(find_and_click("Buy now"), (pc::Clicked{true, "Clicked: Buy"}));
  EXPECT_EQ(grabs, 3);
  Lines p = pointer();
  EXPECT_EQ(std::count(p.begin(), p.end(), "wheel -600"), 2);
  EXPECT_EQ(std::count(p.begin(), p.end(), "wheel 600"), 0);
}

TEST_F(Vision, ClickAtScalesTheGridPoint) {
  EXPECT_TRUE(click_at(500, 500));
  EXPECT_EQ(pointer(), (Lines{"move 960,540", "click 960,540"}));
}

// Called straight or through its slot, a click writes its call line and its return or failure
// line once each, at the caller's depth.
TEST_F(Vision, EveryClickIsTracedOnceWhoeverCallsIt) {
  trace::testing::Log log;
  wiring::Registry r;
  whatsapp_pc::wire(r);
  shot_w = 200;  // too narrow for the zoomed second look: one answer a click

  gem.push(gemini_text(found(500, 500, "Send")));
  EXPECT_TRUE(see_and_click("the send arrow").seen);
  gem.push(gemini_text(found(500, 500, "OK")));
  EXPECT_TRUE(seams::whatsapp_pc->see_and_click("OK").seen);
  GRAB_FN = []() -> Image { throw platform::DesktopError("no display to grab"); };
  EXPECT_THROW(see_and_click("Login", true), platform::DesktopError);

  EXPECT_EQ(trace::testing::calls_of({"vision.see_and_click"}), (Lines{
                        "-> vision.see_and_click ('the send arrow',)",
                        "<- vision.see_and_click  N.Ns  Clicked: Send",
                        "-> vision.see_and_click ('OK',)",
                        "<- vision.see_and_click  N.Ns  Clicked: OK",
                        "-> vision.see_and_click ('Login',)",
                        "!! vision.see_and_click FAILED after N.Ns: DesktopError('no display to grab')",
                    }));
}

TEST_F(Vision, ReadsSayNoneOrCouldNotReadAndBlindTellsWhy) {
  gem.push(gemini_text("NONE"));
  EXPECT_EQ(read_text("Read the title."), "NONE");
  EXPECT_FALSE(blind());
  EXPECT_EQ(prompts().back(),
            "Look at this screenshot. Read the title.. Reply with ONLY that exact text and nothing else. If it is not "
            "visible, reply exactly: NONE.");
  gem.push(fakes::gemini_empty());
  EXPECT_EQ(inspect("Any unread chats?"), (seams::ScreenRead{false, "Could not read the screen."}));
  EXPECT_TRUE(text::startswith(prompts().back(), "Any unread chats? Answer ONLY from what is visible"));
  gem.push(gemini_text("A browser with mail."));
  EXPECT_EQ(see_screen(), "A browser with mail.");

  no_model();
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(read_text("Read the title"), "NONE");
  ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(blind());
  EXPECT_THROW((void)inspect("q"), std::exception);
}

}  // namespace
}  // namespace vision
