// The end of a call: the report, the hang-up, the transcript's bytes, the recording beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

#include "core/agent/tables/tools.h"
#include "base/text.h"
#include "core/calls/testing/call_fixture.h"

namespace {

using namespace ai_call;
using ai_call::testing::slurp;
namespace fs = std::filesystem;

// The page sends its recording after the end: the report names the transcript alone until then.
constexpr const char* SAVED = " I saved the transcript in VANTORIX Calls.";
constexpr const char* SAVED_BOTH = " I saved the recording and the transcript in VANTORIX Calls.";

class End : public ai_call::testing::CallTest {
 protected:
  void TearDown() override {
    agent::TOOLS.unbind("phone_end_call");
    CallTest::TearDown();
  }
  // The local stamp of now, as the file names carry it.
  std::string stamp() const {
    std::time_t t = static_cast<std::time_t>(clock);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H%M%S", &tm);
    return buf;
  }
  void talk(const std::vector<Turn>& ts) {
    _edit([&ts](ai_call::Record& r) { r.turns.insert(r.turns.end(), ts.begin(), ts.end()); });
  }
};

TEST_F(End, AnAnsweredCallIsSummarisedAndItsTranscriptWritten) {
  live("Meera", "pooch kal aa rahe ho kya");
  talk({{"ai", "नमस्ते, मैं Vantorix हूँ।\nAap kal aa rahe hain kya?"}, {"them", "haan kal aaunga"}, {"ai", "Theek hai."}});
  replies = {"**He** will come   tomorrow."};
  const std::string want = "Call with Meera is done, sir. He will come tomorrow.";
  EXPECT_EQ(end(), want + SAVED);

  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].system,
            "You summarise phone calls for Sir. Reply in English, one or two short spoken sentences: what the other "
            "person said and the result of the task. No markdown.");
  ASSERT_EQ(asked[0].turns.size(), 1u);
  EXPECT_EQ(asked[0].turns[0].text,
            "Task: pooch kal aa rahe ho kya\n\nCall transcript:\nAI: नमस्ते, मैं Vantorix हूँ।\nAap kal aa rahe hain "
            "kya?\nMeera: haan kal aaunga\nAI: Theek hai.");

  fs::path txt = folder / ("Meera " + stamp() + ".txt");
  ASSERT_EQ(files(), std::vector<fs::path>{txt});
  EXPECT_EQ(slurp(txt),
            "AI CALL with Meera\r\nTask: pooch kal aa rahe ho kya\r\nStatus: ended\r\n\r\n"
            "AI: नमस्ते, मैं Vantorix हूँ।\r\nAap kal aa rahe hain kya?\r\nMeera: haan kal aaunga\r\nAI: Theek hai.\r\n"
            "\r\nSUMMARY: " + want + "\r\n");
  ai_call::Record r = _copy();
  EXPECT_FALSE(r.active);
  EXPECT_EQ(r.status, "ended");
  EXPECT_EQ(r.file, (folder / ("Meera " + stamp())).string());
  EXPECT_EQ(public_()["message"], want + SAVED);
  EXPECT_EQ(hangups, 1);

  // A second end repeats the message and does nothing else.
  clock += 5;
  EXPECT_EQ(end("user"), want + SAVED);
  EXPECT_EQ(files().size(), 1u);
  EXPECT_EQ(hangups, 1);
  EXPECT_EQ(asked.size(), 1u);
}

TEST_F(End, ReportsOfCallsWithoutASummary) {
  EXPECT_EQ(end(), "No AI call is running, sir.");

  struct Case {
    const char* reason;
    bool answered;
    std::vector<Turn> turns;
    const char* status;
    std::string message;
  };
  const Case cases[] = {
      {"user", false, {}, "ended", "The call to Meera ended before anyone answered, sir."},
      {"no_answer", false, {}, "no_answer", "Meera did not pick up, sir -- I ended the call."},
      {"failed", false, {}, "failed", "The call to Meera ended before anyone answered, sir."},
      {"time", true, {{"ai", "Hello?"}}, "ended", "Call with Meera is done, sir."},  // only the assistant spoke
  };
  for (const Case& c : cases) {
    if (c.answered) live();
    else start("Meera", "x");
    talk(c.turns);
    EXPECT_EQ(end(c.reason), c.message + SAVED) << c.reason;
    EXPECT_EQ(_copy().status, c.status) << c.reason;
    clock += 1;  // a file of its own
  }
  EXPECT_TRUE(asked.empty()) << "nothing to summarise";
  // An unanswered call's transcript: the header, its empty line, then the summary line.
  EXPECT_EQ(slurp(files()[1]), "AI CALL with Meera\r\nTask: x\r\nStatus: no_answer\r\n\r\n\r\nSUMMARY: "
                               "Meera did not pick up, sir -- I ended the call.\r\n");
}

TEST_F(End, TheCallingPhoneIsHungUpAndAFailureIsSaid) {
  HANGUP_FN = nullptr;
  std::vector<json> got;
  std::string answer = "Ended the call on your phone, sir.";
  agent::TOOLS.bind("phone_end_call", [&](const json& a) {
    got.push_back(a);
    return answer;
  });
  start("Meera", "x", "S7");
  EXPECT_EQ(end("user"), "The call to Meera ended before anyone answered, sir." + std::string(SAVED));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]["which"], "S7");

  answer = "I could not end the call on your phone, sir.";
  start("", "x");
  clock += 1;
  EXPECT_EQ(end("user"), "The call to them ended before anyone answered, sir. The phone did not hang up -- please "
                         "end the call on it, sir." + std::string(SAVED));
  EXPECT_EQ(got.back()["which"], "") << "no serial: the selected phone";
  EXPECT_EQ(slurp(folder / ("call " + stamp() + ".txt")), "AI CALL with \r\nTask: x\r\nStatus: ended\r\n\r\n\r\nSUMMARY: "
            "The call to them ended before anyone answered, sir. The phone did not hang up -- please end the call on "
            "it, sir.\r\n");

  agent::TOOLS.bind("phone_end_call", [](const json&) -> std::string { throw std::runtime_error("adb gone"); });
  start("Meera", "x");
  clock += 1;
  EXPECT_TRUE(text::contains(end(), "The phone did not hang up"));
  agent::TOOLS.unbind("phone_end_call");
}

TEST_F(End, SafeFileNames) {
  const std::pair<std::string, std::string> names[] = {
      {"Meera", "Meera"},
      {"", "call"},
      {"?!*", "call"},
      {" Dr. A/B: C ", "Dr AB C"},
      {"मीरा", "मर"},  // the vowel signs go, the letters stay
      {"x_y-z 2½", "x_y-z 2½"},
      {std::string(45, 'n'), std::string(40, 'n')},
  };
  for (const auto& [who, want] : names) EXPECT_EQ(_safe_name(who), want) << who;

  live("मीरा", "");
  talk({{"them", "line one\nline two"}});
  replies = {""};
  EXPECT_EQ(end(), "Call with मीरा is done, sir." + std::string(SAVED)) << "a model that answers nothing";
  EXPECT_EQ(slurp(folder / ("मर " + stamp() + ".txt")),
            "AI CALL with मीरा\r\nTask: \r\nStatus: ended\r\n\r\nमीरा: line one\r\nline two\r\n\r\nSUMMARY: Call with "
            "मीरा is done, sir.\r\n");
}

TEST_F(End, AFolderThatCannotBeMadeLosesOnlyTheFiles) {
  std::ofstream(folder / "taken") << "a file";
  settings.set("calls_dir", (folder / "taken" / "calls").string());
  std::string id = live();
  EXPECT_EQ(end("user"), "Call with Meera is done, sir.");
  EXPECT_EQ(_copy().file, "");
  EXPECT_THROW(save_recording(id, "bytes"), std::filesystem::filesystem_error);
}

TEST_F(End, TheRecordingLandsBesideTheTranscript) {
  std::string id = live();
  // Before the end there is no transcript: a name of its own, one per call.
  const std::string early = (folder / ("call " + stamp() + ".webm")).string();
  EXPECT_EQ(save_recording(id, "early", "WEBM"), early);
  clock += 1;
  EXPECT_EQ(save_recording(id, "later", "webm"), early) << "a second upload replaces the first";
  EXPECT_EQ(slurp(early), "later");
  EXPECT_EQ(files().size(), 1u);
  clock += 1;
  EXPECT_EQ(end(), "Call with Meera is done, sir." + std::string(SAVED_BOTH)) << "both exist by now";
  const std::string base = _copy().file;
  const std::pair<const char*, const char*> exts[] = {
      {"webm", "webm"}, {"OGG", "ogg"}, {"webm;codecs=opus", "webmcodecsopus"}, {"..", "webm"}, {"", "webm"}};
  for (auto [ext, want] : exts) {
    std::optional<std::string> p = save_recording(id, std::string(2048, 'r'), ext);
    ASSERT_TRUE(p) << ext;
    EXPECT_EQ(*p, base + "." + want) << ext;
    EXPECT_EQ(slurp(*p).size(), 2048u);
    std::vector<fs::path> want_files{*p, base + ".txt"};
    std::sort(want_files.begin(), want_files.end());
    EXPECT_EQ(files(), want_files) << "the call keeps its last recording only";
  }
  EXPECT_EQ(save_recording(id, "", "wav"), base + ".wav");
  EXPECT_EQ(slurp(base + ".wav"), "");
  EXPECT_EQ(_copy().message, "Call with Meera is done, sir." + std::string(SAVED_BOTH));

  const size_t before = files().size();
  EXPECT_EQ(save_recording("deadbeef", "x"), std::nullopt);
  EXPECT_EQ(save_recording("", "x"), std::nullopt);
  EXPECT_EQ(files().size(), before);

  const std::pair<const char*, bool> types[] = {{"webm", true}, {"WAV", true}, {"mp4", true}, {"ogg", true},
                                                {"", true},     {"../x", false}, {"exe", false}, {"webm;x", false}};
  for (auto [ext, ok] : types) EXPECT_EQ(recording_type(ext), ok) << ext;
}

TEST_F(End, TheReportNamesTheRecordingOnceItIsStored) {
  std::string id = live();
  EXPECT_EQ(end(), "Call with Meera is done, sir." + std::string(SAVED));
  EXPECT_EQ(public_()["message"], "Call with Meera is done, sir." + std::string(SAVED));
  save_recording(id, "audio");
  EXPECT_EQ(public_()["message"], "Call with Meera is done, sir." + std::string(SAVED_BOTH));
  EXPECT_EQ(end(), "Call with Meera is done, sir." + std::string(SAVED_BOTH)) << "a later end repeats it";

  // Without a transcript the recording alone is named.
  std::ofstream(folder / "taken") << "a file";
  settings.set("calls_dir", (folder / "taken" / "calls").string());
  id = live();
  EXPECT_EQ(end(), "Call with Meera is done, sir.");
  settings.set("calls_dir", folder.path().string());
  save_recording(id, "audio");
  EXPECT_EQ(public_()["message"], "Call with Meera is done, sir. I saved the recording in VANTORIX Calls.");
}

TEST_F(End, ACallStartedWhileTheEndSummarisesKeepsItsOwnRecord) {
  live("Meera", "x");
  talk({{"them", "haan"}});
  std::string newer;
  LLM_FN = [&](const std::string&, const std::vector<brains::Turn>&) {
    newer = start("Asha", "y");
    return std::string("She said yes.");
  };
  EXPECT_EQ(end(), "Call with Meera is done, sir. She said yes." + std::string(SAVED));
  ai_call::Record r = _copy();
  EXPECT_EQ(r.id, newer);
  EXPECT_TRUE(r.active);
  EXPECT_EQ(r.message, "");
  EXPECT_EQ(r.file, "");
  EXPECT_EQ(files().size(), 1u) << "the ended call's transcript is still written";
}

}  // namespace
