#include "settings/config.h"
#include "settings/paths.h"
#include "settings/secret_store.h"
#include "base/json_io.h"
#include "base/testing/data_folder.h"
#include "base/testing/temp_dir.h"
#include "platform/fake/protect_fake.h"

#include <gtest/gtest.h>
#include <fstream>

using base::testing::ScopedEnv;
using base::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// One data folder for the whole test program, emptied per test.
[[maybe_unused]] testing::Environment* const g_data =
    testing::AddGlobalTestEnvironment(new base::testing::DataFolderEnvironment);

void put(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

std::string slurp(const fs::path& p) { return json_io::read_bytes(p).value_or("<missing>"); }

class Config : public testing::Test {
 protected:
  void SetUp() override {
    for (auto& e : fs::directory_iterator(paths::DATA_DIR())) fs::remove_all(e.path());
    protection = std::make_shared<platform::FakeProtection>();
    platform::set_data_protection(protection);
    reload();
  }
  void TearDown() override { platform::set_data_protection(nullptr); }
  void reload() { config::_reset_for_tests(program.path().string()); }
  void settings(const std::string& text) { put(paths::data("settings.json"), text); }
  void defaults(const std::string& text) { put(program / "config.json", text); }
  void secrets(const json& j) { ASSERT_TRUE(secret_store::save(paths::data("secrets.dat"), j)); }

  TempDir program;
  TempDir home;
  ScopedEnv home_env{"HOME", home.path().string()};
  std::shared_ptr<platform::FakeProtection> protection;
};

}  // namespace

TEST_F(Config, LookupOrderAndWhatCountsAsUnset) {
  ScopedEnv a("ALPHA", ""), b("BRAVO", " "), c("CHARLIE", "env");
  secrets({{"alpha", "secret"}, {"charlie", "secret"}, {"delta", ""}});
  settings(R"({"alpha": "settings", "delta": "settings", "echo": null, "foxtrot": "", "golf": false, "hotel": 0})");
  defaults(R"({"echo": "cfg", "foxtrot": "cfg", "india": null, "juliet": ""})");
  reload();
  EXPECT_EQ(config::get("alpha"), "secret");     // empty env passed over; secrets before settings
  EXPECT_EQ(config::get("bravo"), " ");          // one space is a value
  EXPECT_EQ(config::get("charlie"), "env");
  EXPECT_EQ(config::get("delta"), "settings");   // "" in secrets is unset
  EXPECT_EQ(config::get("echo"), "cfg");         // null in settings is unset
  EXPECT_EQ(config::get("foxtrot"), "cfg");
  EXPECT_EQ(config::get("golf"), false);         // false and 0 are values
  EXPECT_EQ(config::get("hotel"), 0);
  EXPECT_TRUE(config::get("india", "dflt").is_null());  // the defaults file is taken as it stands
  EXPECT_EQ(config::get("juliet", "dflt"), "");
  EXPECT_EQ(config::get("kilo", "dflt"), "dflt");
  EXPECT_TRUE(config::get("kilo").is_null());
}

TEST_F(Config, AttributesFollowTheirConversionRules) {
  struct Case { const char* settings; const char* env; long steps; double seconds; bool creator; bool auto_send; };
  const Case cases[] = {
      {R"({"vision_max_steps": 0})", nullptr, 10, 60.0, false, true},
      {R"({})", "0", 0, 60.0, false, true},
      {R"({"vision_max_steps": 7.9, "vision_max_seconds": 0, "creator": "Yes", "phone_auto_send": "OFF"})", nullptr, 7, 60.0, true, false},
      {R"({"vision_max_steps": " 12 ", "vision_max_seconds": "45", "creator": " yes", "phone_auto_send": 0})", nullptr, 12, 45.0, false, false},
      {R"({"vision_max_steps": "ten", "vision_max_seconds": [1], "creator": true, "phone_auto_send": "maybe"})", nullptr, 10, 60.0, true, true},
  };
  for (const auto& c : cases) {
    settings(c.settings);
    ScopedEnv e("VISION_MAX_STEPS", c.env ? std::optional<std::string>(c.env) : std::nullopt);
    reload();
    const auto& a = config::attrs();
    EXPECT_EQ(a.VISION_MAX_STEPS, c.steps) << c.settings;
    EXPECT_DOUBLE_EQ(a.VISION_MAX_SECONDS, c.seconds) << c.settings;
    EXPECT_EQ(a.IS_CREATOR, c.creator) << c.settings;
    EXPECT_EQ(a.PHONE_AUTO_SEND, c.auto_send) << c.settings;
  }
  defaults(R"({"phone_auto_send": null})");
  settings("{}");
  reload();
  EXPECT_TRUE(config::attrs().PHONE_AUTO_SEND);
  EXPECT_EQ(config::attrs().GEMINI_MODEL, "gemini-flash-lite-latest");
}

TEST_F(Config, DisplayName) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"user_name": "  SIR "})", ""}, {R"({"user_name": "Madam"})", ""},
      {R"({"user_name": " Boss "})", "Boss"}, {R"({})", ""}};
  for (auto [file, want] : cases) {
    settings(file);
    reload();
    EXPECT_EQ(config::display_name(), want) << file;
  }
}

TEST_F(Config, SaveSettingsWritesTheExactFormatAndMerges) {
  json merged = config::save_settings({{"user_name", "Boss"}});
  EXPECT_EQ(slurp(paths::data("settings.json")), "{\r\n \"user_name\": \"Boss\"\r\n}");
  EXPECT_EQ(merged, json({{"user_name", "Boss"}}));
  EXPECT_EQ(config::get("user_name"), "Boss");
  EXPECT_EQ(config::attrs().USER_NAME, "Sir");  // attributes keep their start value

  // A hand edit on disk survives the next save; null never removes; order is kept.
  settings("{\"a\": 1, \"user_name\": \"X\", \"नाम\": \"राम\"}");
  config::save_settings({{"user_name", nullptr}, {"b", true}, {"a", 2}});
  EXPECT_EQ(slurp(paths::data("settings.json")),
            "{\r\n \"a\": 2,\r\n \"user_name\": \"X\",\r\n \"नाम\": \"राम\",\r\n \"b\": true\r\n}");
  EXPECT_FALSE(fs::exists(paths::data("settings.json.tmp")));
}

TEST_F(Config, BrokenSettingsAreKeptAsideBeforeTheSave) {
  settings("{\"user_name\": ");
  reload();
  EXPECT_EQ(config::get("user_name", "none"), "none");
  config::save_settings({{"setup_done", true}});
  EXPECT_EQ(slurp(paths::data("settings.json.bad")), "{\"user_name\": ");
  // A byte-order mark is accepted rather than losing the file.
  settings("\xEF\xBB\xBF{\"user_name\": \"Asha\"}");
  reload();
  EXPECT_EQ(config::get("user_name"), "Asha");
}

TEST_F(Config, SaveSecretsTrimsRemovesAndReportsProtectionFailure) {
  ASSERT_TRUE(config::save_secrets({{"gemini_api_key", "  k1  "}, {"groq_key", "g1"}}));
  EXPECT_EQ(secret_store::load(paths::data("secrets.dat")), json({{"gemini_api_key", "k1"}, {"groq_key", "g1"}}));
  ASSERT_TRUE(config::save_secrets({{"groq_key", "   "}}));
  EXPECT_EQ(secret_store::load(paths::data("secrets.dat")), json({{"gemini_api_key", "k1"}}));

  std::string before = slurp(paths::data("secrets.dat"));
  protection->fail = true;
  EXPECT_FALSE(config::save_secrets({{"groq_key", "g2"}}));
  EXPECT_EQ(slurp(paths::data("secrets.dat")), before);
  EXPECT_EQ(config::get("groq_key"), "g2");  // the running program still uses it
  EXPECT_FALSE(fs::exists(paths::data("secrets.dat.tmp")));
}

TEST_F(Config, SecretsOfAnotherUserLoadEmptyAndAreKeptAside) {
  platform::set_data_protection(std::make_shared<platform::FakeProtection>("someone-else"));
  secrets({{"gemini_api_key", "theirs"}});
  std::string theirs = slurp(paths::data("secrets.dat"));
  platform::set_data_protection(protection);
  reload();
  EXPECT_TRUE(config::get("gemini_api_key").is_null());
  ASSERT_TRUE(config::save_secrets({{"groq_key", "mine"}}));
  EXPECT_EQ(slurp(paths::data("secrets.dat.bad")), theirs);
  EXPECT_EQ(secret_store::load(paths::data("secrets.dat")), json({{"groq_key", "mine"}}));
}

TEST_F(Config, GeminiKeyListAndDeveloperKeyFiles) {
  fs::path kd = home.path() / "OneDrive" / "Documents" / "Ostrel";
  const std::string g1 = "AIza" + std::string(16, 'a');   // 20 characters: taken
  const std::string g2 = "AQ.Ab" + std::string(20, 'b');
  const std::string q1 = "gsk_" + std::string(20, 'q');
  const std::string shortkey = "AIza" + std::string(15, 'c');  // 19: ignored
  put(kd / "b.TXT", "\"" + g2 + "\", \"" + q1 + "\"\n" + shortkey);
  put(kd / "A.key", g1 + "\n" + g2);
  put(kd / "notes.md", "AIza" + std::string(30, 'z'));
  put(kd / "key.txt", "\xEF\xBB\xBF\n\n  " + g2 + "  \n\n");
  settings(R"({"gemini_api_key": "main-key", "gemini_api_keys": ["", "  listed  ", "main-key"]})");
  ScopedEnv no_groq("GROQ_API_KEY", std::nullopt);
  reload();
  const auto& a = config::attrs();
  EXPECT_EQ(a.GEMINI_API_KEY_BACKUP, g2);
  EXPECT_EQ(a.GEMINI_KEYS, (std::vector<std::string>{"main-key", g2, "listed", g1}));
  EXPECT_EQ(a.GROQ_KEY, q1);
  EXPECT_EQ(config::_found_keys()[1].second, (std::vector<std::string>{g1, g2}));  // A.key first

  // The backup equal to the main key is no backup; release mode reads no key file.
  settings("{\"gemini_api_key\": \"" + g2 + "\"}");
  reload();
  EXPECT_FALSE(config::attrs().GEMINI_API_KEY_BACKUP);
  EXPECT_EQ(config::attrs().GEMINI_KEYS, (std::vector<std::string>{g2, g1}));
}

TEST_F(Config, GroqKeyFallsBackToTheVendorVariable) {
  ScopedEnv g("GROQ_API_KEY", "from-env");
  reload();
  EXPECT_EQ(config::attrs().GROQ_KEY, "from-env");
  EXPECT_TRUE(config::attrs().GEMINI_KEYS.empty());
  EXPECT_FALSE(config::attrs().GEMINI_API_KEY_BACKUP);
}
