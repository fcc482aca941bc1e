// The one registration list: every entry runs, binds only tools the table has, and names the
// start-up work of every pattern its directory declares.
#include "app/wiring.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "app/probes.h"
#include "core/loop/agent.h"
#include "core/agent/face.h"
#include "core/agent/frame.h"
#include "core/agent/tables/tools.h"
#include "core/router/router.h"
#include "core/screen/scan.h"
#include "settings/testing/scoped_settings.h"

namespace fs = std::filesystem;

namespace {

std::string read(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace

TEST(Wiring, BindingAnUnknownToolIsAnError) {
  wiring::Registry r;
  EXPECT_THROW(r.tool("open_websit", [](const json&) { return std::string("x"); }), wiring::UnknownName);
  EXPECT_TRUE(r.bound_tools().empty());
}

TEST(Wiring, EveryEntryRunsAndBindsOnlyTablesTools) {
  wiring::Registry& r = vantorix_main::wire_program();
  for (const std::string& name : r.bound_tools()) EXPECT_NE(agent::TOOLS.find(name), nullptr) << name;
  for (const auto& [what, fn] : r.warm_ups()) EXPECT_NO_THROW(fn()) << what;
  std::set<std::string> names;
  for (const auto& s : vantorix_main::SUBSYSTEMS()) EXPECT_TRUE(names.insert(s.name).second) << s.name;
}

TEST(Wiring, ProbesFilledByEntriesAreProbesOfTheSelfTest) {
  wiring::Registry& r = vantorix_main::wire_program();
  std::set<std::pair<std::string, std::string>> cases;
  for (const auto& p : vantorix_main::LOGIC_PROBES()) cases.insert({p.component, p.function});
  // A probe no case asks for would be a misspelt function name.
  int filled = 0;
  for (const auto& [component, function] : cases) filled += r.probe_fn(component, function) ? 1 : 0;
  EXPECT_GT(filled, 0);
  for (const auto& p : vantorix_main::LOGIC_PROBES()) {
    if (!r.probe_fn(p.component, p.function)) continue;
    EXPECT_EQ(vantorix_main::run_probe(p, r).rfind("ERR ", 0), std::string::npos) << vantorix_main::probe_key(p);
  }
}

// Every `const re::Pattern& NAME();` declared under core/ must be warmed by its directory's entry
// ("<anything>.NAME"), so no pattern is compiled for the first time inside a user's command.
TEST(Wiring, EveryDeclaredPatternIsWarmedAtStartUp) {
  const char* src = std::getenv("VTX_SOURCE_DIR");
  ASSERT_NE(src, nullptr);
  std::set<std::string> warmed;
  for (const auto& [what, fn] : vantorix_main::wire_program().warm_ups()) {
    auto dot = what.rfind('.');
    warmed.insert(dot == std::string::npos ? what : what.substr(dot + 1));
  }
  const std::regex decl(R"(const\s+re::Pattern&\s+([A-Za-z_][A-Za-z0-9_]*)\s*\(\s*\)\s*;)");
  int seen = 0;
  for (const auto& e : fs::recursive_directory_iterator(fs::path(src) / "core")) {
    if (!e.is_regular_file() || e.path().extension() != ".h") continue;
    std::string text = read(e.path());
    for (std::sregex_iterator it(text.begin(), text.end(), decl), end; it != end; ++it) {
      ++seen;
      EXPECT_TRUE(warmed.count((*it)[1])) << (*it)[1] << " in " << e.path().string() << " is never warmed";
    }
  }
  EXPECT_GT(seen, 0);
}

// Once the program is wired, the faces not installed are those of owners not built, and each says
// so; a face its owner installed must not still claim the owner is missing.
TEST(Wiring, EveryFaceIsInstalledOrSaysWhyNot) {
  vantorix_main::wire_program();
  std::vector<seams::FaceState> faces = seams::catalogue();
  EXPECT_FALSE(faces.empty());
  for (const seams::FaceState& f : faces) {
    if (f.installed) {
      EXPECT_EQ(f.reason, "") << f.owner << " is installed but its face says: " << f.reason;
    } else {
      EXPECT_NE(f.reason, "") << f.owner << ": no subsystem installs this face and it gives no reason";
    }
  }
}

// Seams whose owners are built must reach their consumers once the program is wired: each case goes
// through the code that reads the seam, not through the seam itself.
TEST(Wiring, BuiltOwnersReachTheirConsumers) {
  wiring::Registry& r = vantorix_main::wire_program();
  config::testing::ScopedSettings settings;
  settings.fresh();

  // The screen scan names an app by the phone-apps tables, not by the package's last word.
  EXPECT_EQ(screen::universal_scanner::_label("com.instagram.android"), "Instagram");

  // With WhatsApp the last app the user is in a chat: the router's open-chat rule sends into it,
  // and its search-box rule takes "search clear karo".
  auto routed_to = [](const std::string& tool_name, const std::string& said, bool whatsapp_last = true) {
    std::vector<json> got;
    agent::_last_app.reset();
    if (whatsapp_last) agent::_last_app.update({{"name", "whatsapp"}, {"at", agent::now_seconds()}});
    agent::ToolFn real = agent::TOOLS.fn(tool_name);
    agent::TOOLS.bind(tool_name, [&](const json& args) {
      got.push_back(args);
      return std::string("Done, sir.");
    });
    router::Reply reply = router::_fast_route(said);
    agent::TOOLS.bind(tool_name, real);
    agent::_last_app.reset();
    EXPECT_EQ(reply, std::optional<std::string>("Done, sir.")) << said;
    return got;
  };
  EXPECT_EQ(routed_to("whatsapp_clear_search", "search clear karo").size(), 1u);
  std::vector<json> sent = routed_to("send_to_open_chat", "bhejo kal aa raha hoon");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].value("message", ""), "kal aa raha hoon");

  // Family names from the "kin" setting are words the recogniser is told to expect.
  settings.write(R"({"kin": {"mummy": "Savitri Devi"}})");
  std::vector<std::string> vocab = agent::Agent::vocabulary();
  EXPECT_NE(std::find(vocab.begin(), vocab.end(), "Savitri Devi"), vocab.end());

  // The router hands a request for a web site to the site builder, whose command reader also
  // answers its self-test probe.
  std::vector<json> site_asked = routed_to("build_website", "meri dukaan ki website bana", false);
  ASSERT_EQ(site_asked.size(), 1u);
  EXPECT_EQ(site_asked[0].value("request", ""), "meri dukaan ki website bana");
  vantorix_main::Probe site{"core.agent", "_site_command", {"meri dukaan ki website bana"}};
  EXPECT_EQ(vantorix_main::run_probe(site, r).rfind("ERR ", 0), std::string::npos) << vantorix_main::run_probe(site, r);

  // A question about a contact goes through the router to find-in-app's contact check.
  std::vector<json> asked =
      routed_to("contact_exists", "whatsapp pe check kar tavish naam ka mera koi friend hai", false);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].value("name", ""), "tavish");
  EXPECT_EQ(asked[0].value("app", ""), "whatsapp");

  // A question for today's facts goes through the router to the web answer.
  std::vector<json> web_asked = routed_to("web_answer", "aaj gold rate kya hai", false);
  ASSERT_EQ(web_asked.size(), 1u);
  EXPECT_EQ(web_asked[0].value("question", ""), "aaj gold rate kya hai");
}
