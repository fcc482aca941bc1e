#include "core/agent/tables/tools.h"

#include <gtest/gtest.h>

#include <set>

#include "base/regex.h"
#include "base/text.h"

namespace agent {
namespace {

TEST(ToolTable, SeventySevenToolsInTheModelsOrder) {
  ASSERT_EQ(TOOLS.size(), 77u);
  EXPECT_EQ(TOOLS[0].name, "open_website");
  EXPECT_EQ(TOOLS[4].name, "web_answer");
  EXPECT_EQ(TOOLS[74].name, "site_search");
  EXPECT_EQ(TOOLS[75].name, "phone_play_on");
  EXPECT_EQ(TOOLS[76].name, "set_reply_language");
  std::set<std::string> names;
  for (const Tool& t : TOOLS) names.insert(t.name);
  EXPECT_EQ(names.size(), 77u);
}

TEST(ToolTable, ParametersKindsAndDefaults) {
  std::vector<std::string> bare;
  for (const Tool& t : TOOLS)
    if (t.params.empty()) bare.push_back(t.name);
  EXPECT_EQ(bare, (std::vector<std::string>{"whatsapp_clear_search", "see_screen", "next_song",
                                            "close_youtube", "close_dialog", "phone_choose",
                                            "phone_target", "pc_list_windows", "phone_count",
                                            "phone_inventory", "stop_music"}));
  // Every parameter is text except two.
  for (const Tool& t : TOOLS)
    for (const ToolParam& p : t.params) {
      bool words = t.name == "write_document" && p.name == "words";
      bool video = t.name == "whatsapp_call" && p.name == "video";
      EXPECT_EQ(p.kind, words ? ParamKind::Int : video ? ParamKind::Bool : ParamKind::Text)
          << t.name << "." << p.name;
    }
  const Tool* fs = TOOLS.find("find_in_app");
  ASSERT_NE(fs, nullptr);
  EXPECT_EQ(fs->param_names(), (std::vector<std::string>{"what", "app", "question"}));
  EXPECT_TRUE(fs->params[0].required());
  EXPECT_FALSE(fs->params[1].required());
  EXPECT_EQ(TOOLS.find("no_such_tool"), nullptr);
}

TEST(ToolTable, DefaultsFillWhatTheModelLeftOut) {
  struct Case {
    const char* tool;
    json args;
    json bound;
  };
  const std::vector<Case> cases = {
      {"write_document", {{"topic", "AI"}}, {{"topic", "AI"}, {"words", 450}, {"language", "English"}}},
      {"whatsapp_call", {{"name", "mummy"}}, {{"name", "mummy"}, {"video", false}}},
      {"phone_play_on", {{"query", "kesariya"}}, {{"query", "kesariya"}, {"app", "spotify"}}},
      {"vision_task", {{"goal", "hotspot on"}}, {{"goal", "hotspot on"}, {"target", "phone"}}},
      {"screen_record", json::object(), {{"what", "start"}}},
      {"scroll_page", nullptr, {{"direction", "down"}}},
      {"phone_ad_watch", json::object(), {{"on", "on"}, {"which", ""}}},
      {"phone_count", json::object(), json::object()},
      // Values of another kind are turned into the parameter's kind.
      {"write_document", {{"topic", "AI"}, {"words", "300"}}, {{"topic", "AI"}, {"words", 300}, {"language", "English"}}},
      {"write_document", {{"topic", "AI"}, {"words", "lots"}}, {{"topic", "AI"}, {"words", 450}, {"language", "English"}}},
      {"whatsapp_call", {{"name", "Tanvi"}, {"video", "True"}}, {{"name", "Tanvi"}, {"video", true}}},
      {"phone_call", {{"number", 9876543210LL}}, {{"number", "9876543210"}, {"which", ""}}},
      {"phone_call", {{"number", "98"}, {"which", nullptr}}, {{"number", "98"}, {"which", ""}}},
  };
  for (const Case& c : cases) {
    const Tool* t = TOOLS.find(c.tool);
    ASSERT_NE(t, nullptr) << c.tool;
    EXPECT_EQ(bind_args(*t, c.args), c.bound) << c.tool << " " << c.args.dump();
  }
}

TEST(ToolTable, CallsThatDoNotFitTheToolAreRefused) {
  EXPECT_THROW(TOOLS.call("open_website", json::object()), ToolCallError);          // missing
  EXPECT_THROW(TOOLS.call("open_website", {{"url", "x.com"}}), ToolCallError);      // unknown name
  EXPECT_THROW(TOOLS.call("open_website", json::array({"youtube"})), ToolCallError);
  EXPECT_THROW(TOOLS.call("read_text", json::object()), ToolCallError);             // not a tool
}

TEST(ToolTable, StandInsAnswerWithoutClaimingSuccess) {
  EXPECT_EQ(TOOLS.call("phone_count", {}), "0 phone(s) connected.");
  EXPECT_EQ(TOOLS.call("pc_list_apps", {}), "No app found.");
  EXPECT_EQ(TOOLS.call("pc_list_apps", {{"filter", "paint"}}), "No app found for 'paint'.");
  EXPECT_EQ(TOOLS.call("youtube_options", {{"query", "lofi"}}), "Nothing found for 'lofi'.");
  EXPECT_EQ(TOOLS.call("phone_call", {{"number", " "}}), "Who should I call, sir?");
  EXPECT_EQ(TOOLS.call("vision_task", {{"goal", "x"}, {"target", "pc"}}),
            "Vision tasks work on the phone only for now, sir.");
  EXPECT_EQ(TOOLS.call("contact_number", {{"name", "Tanvi"}}), "I could not find a number for Tanvi, sir.");
  EXPECT_EQ(TOOLS.call("set_reply_language", {{"language", "hindi"}}), "I could not save that, sir.");
  EXPECT_EQ(TOOLS.call("close_dialog", {}), "Sorry, sir -- I cannot do that yet.");
}

TEST(ToolTable, SkillsReplaceTheirStandIn) {
  json seen;
  ASSERT_TRUE(TOOLS.bind("write_document", [&](const json& args) {
    seen = args;
    return std::string("Done, sir.");
  }));
  EXPECT_EQ(TOOLS.call("write_document", {{"topic", "AI"}}), "Done, sir.");
  EXPECT_EQ(seen, json({{"topic", "AI"}, {"words", 450}, {"language", "English"}}));
  EXPECT_TRUE(TOOLS.unbind("write_document"));
  EXPECT_EQ(TOOLS.call("write_document", {{"topic", "AI"}}), "Sorry, sir -- I cannot do that yet.");
  EXPECT_FALSE(TOOLS.bind("read_text", [](const json&) { return std::string(); }));
}

TEST(ToolTable, AToolThatRebindsItselfFinishesItsOwnCall) {
  std::string kept = std::string(40, 'x');  // held by the function: freed with it
  ASSERT_TRUE(TOOLS.bind("write_document", [kept](const json&) {
    TOOLS.bind("write_document", [](const json&) { return std::string("second"); });
    return kept;  // read after the function that holds it was replaced
  }));
  EXPECT_EQ(TOOLS.call("write_document", {{"topic", "AI"}}), kept);
  EXPECT_EQ(TOOLS.call("write_document", {{"topic", "AI"}}), "second");
  EXPECT_TRUE(TOOLS.unbind("write_document"));
}

TEST(ToolDescriptions, BackEndsSeeTheFirstLineAsItStands) {
  std::vector<ToolSpec> specs = tool_specs();
  ASSERT_EQ(specs.size(), 77u);
  const ToolSpec& search = specs[2];
  EXPECT_EQ(search.name, "pc_search_web");
  EXPECT_EQ(search.first_line, "Open a Google search for a query in the PC's default browser.");
  EXPECT_EQ(search.params, (std::vector<std::pair<std::string, std::string>>{{"query", "query"}}));
  EXPECT_EQ(specs[0].first_line,
            "Open a website / online service in THIS PC's browser. 'site' is a friendly");
  EXPECT_EQ(specs[46].name, "phone_count");
  EXPECT_TRUE(specs[46].params.empty());
  EXPECT_EQ(specs[64].first_line,
            "Call someone from the PHONE and let the AI TALK on the call for the user (about 2");
  Tool blank{"empty_tool", {}, "  \n "};
  EXPECT_EQ(blank.first_line(), "empty_tool");
}

TEST(ToolDescriptions, LaterLinesAreIndentedAndToolNamesAreReal) {
  std::set<std::string> names;
  for (const Tool& t : TOOLS) names.insert(t.name);
  // Snake-case words that name something other than a tool.
  const std::set<std::string> not_tools = {"vol_up", "vol_down", "play_pause", "app_switch"};
  static const re::Pattern ident(R"(\b[a-z]+(?:_[a-z0-9]+)+\b)");
  for (const Tool& t : TOOLS) {
    ASSERT_FALSE(t.description.empty()) << t.name;
    std::vector<std::string> lines = {};
    size_t start = 0;
    while (true) {
      size_t nl = t.description.find('\n', start);
      lines.push_back(t.description.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
      if (nl == std::string::npos) break;
      start = nl + 1;
    }
    for (size_t i = 1; i < lines.size(); ++i)
      EXPECT_TRUE(lines[i].empty() || (lines[i].rfind("    ", 0) == 0 && lines[i][4] != ' '))
          << t.name << " line " << i;
    EXPECT_FALSE(lines.back().empty()) << t.name;
    for (const std::string& w : ident.findall(t.description))
      EXPECT_TRUE(names.count(w) || not_tools.count(w)) << t.name << " names " << w;
  }
}

// Descriptions are wrapped by hand; a phrase cut by a line break must still read as spoken once
// the break is joined, with no word doubled at the seam.
TEST(ToolDescriptions, PhrasesReadWholeAcrossLineBreaks) {
  static const re::Pattern ws(R"(\s+)");
  auto joined = [](const char* tool) {
    const Tool* t = TOOLS.find(tool);
    return t ? ws.sub(" ", t->description) : std::string();
  };
  const std::pair<const char*, const char*> phrases[] = {
      {"site_search", "'YouTube pe Kavya Rao search karo'"},
      {"write_document", "'X ke bare mein notepad mein likho'"},
      {"type_into", "'the search box at top'"},
      {"screen_record", "'recording band karo'"},
      {"scroll_page", "'scroll karo'"},
      {"shop_add_to_cart", "'Add to Cart'"},
      {"phone_end_call", "'call kaat do'"},
  };
  for (const auto& [tool, phrase] : phrases)
    EXPECT_NE(joined(tool).find(phrase), std::string::npos) << tool << ": " << phrase;

  static const re::Pattern seam(R"((\S+)\n\s+(\S+))");
  for (const Tool& t : TOOLS)
    for (const re::Match& m : seam.finditer(t.description))
      EXPECT_NE(text::strip(m.group(1), "'"), text::strip(m.group(2), "'"))
          << t.name << " repeats a word at a line break: " << m.group(0);
}

TEST(ToolDescriptions, GivenInFullWhereTheModelsNeedTheWording) {
  const Tool* web = TOOLS.find("web_answer");
  ASSERT_NE(web, nullptr);
  EXPECT_EQ(web->description,
            "Look something up on the INTERNET and get the answer to SAY -- WITHOUT opening Chrome or any\n"
            "    browser. Use it whenever the user wants to KNOW something current or factual: prices and rates\n"
            "    (gold, silver, petrol, dollar, shares), today's news, weather, scores and results, or anything they\n"
            "    say to 'search karke batao' / 'online dekh ke batao'. Pass the user's question. Open Chrome with\n"
            "    google_search ONLY when they ask to open or show the page in the browser.");
  const Tool* play = TOOLS.find("youtube_play");
  ASSERT_NE(play, nullptr);
  EXPECT_NE(play->description.find("\n    'gaana sunao/chalao' request use youtube_options instead."),
            std::string::npos);
}

}  // namespace
}  // namespace agent
