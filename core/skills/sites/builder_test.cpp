#include <gtest/gtest.h>

#include <filesystem>

#include "base/json_io.h"
#include "base/regex.h"
#include "base/text.h"
#include "core/brains/brain_groq.h"
#include "core/skills/sites/site_builder.h"
#include "core/skills/sites/testing/sites_fixture.h"
#include "tests/fakes/fake_gemini.h"

namespace {

namespace fs = std::filesystem;
using site_builder::SiteResult;
using site_builder::testing::SitesTest;

const std::string PAGE =
    "<!DOCTYPE html><html><head><meta name=\"theme-color\" content=\"#AB12cd\"><title>Corner Bakery | Fresh "
    "Bread</title></head><body><h1>Bread</h1></body></html>";

class Pwa : public SitesTest {};

TEST_F(Pwa, ManifestIconAndWorker) {
  site_builder::NOW_FN = [] { return 1700000000.75; };
  fs::create_directories(sites / "s");
  site_builder::_pwa_files(sites / "s", "नमस्ते Shop Sites", "#123456");
  EXPECT_EQ(read(sites / "s" / "manifest.json"),
            "{\n  \"name\": \"\\u0928\\u092e\\u0938\\u094d\\u0924\\u0947 Shop Sites\",\n"
            "  \"short_name\": \"\\u0928\\u092e\\u0938\\u094d\\u0924\\u0947 Shop \",\n"
            "  \"start_url\": \"./\",\n  \"scope\": \"./\",\n  \"display\": \"standalone\",\n"
            "  \"background_color\": \"#ffffff\",\n  \"theme_color\": \"#123456\",\n  \"icons\": [\n    {\n"
            "      \"src\": \"icon.svg\",\n      \"sizes\": \"any\",\n      \"type\": \"image/svg+xml\",\n"
            "      \"purpose\": \"any\"\n    }\n  ]\n}");
  EXPECT_EQ(read(sites / "s" / "icon.svg"),
            "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 512 512\"><rect width=\"512\" height=\"512\" "
            "rx=\"112\" fill=\"#123456\"/><text x=\"50%\" y=\"56%\" font-family=\"Arial, sans-serif\" "
            "font-size=\"300\" font-weight=\"700\" fill=\"#fff\" text-anchor=\"middle\" "
            "dominant-baseline=\"middle\">S</text></svg>");
  std::string sw = read(sites / "s" / "sw.js");
  EXPECT_EQ(sw.substr(0, sw.find('\n') + 1), "const C='site-v1700000000';\n");
  EXPECT_EQ(text::count(sw, "\n"), 4u);
  EXPECT_TRUE(text::endswith(sw, "caches.match(e.request)))});\n"));

  const std::pair<const char*, const char*> letters[] = {{"", "A"}, {"9 Lives", "9"}, {"₹ rupee shop", "R"}, {"पन्ना", "A"}};
  for (const auto& [title, letter] : letters) {
    site_builder::_pwa_files(sites / "s", title);
    EXPECT_NE(read(sites / "s" / "icon.svg").find(std::string(">") + letter + "</text>"), std::string::npos) << title;
    if (!*title) {
      EXPECT_EQ(json_io::read(sites / "s" / "manifest.json")->at("short_name"), "App");
    }
  }
}

TEST(ExtractHtml, FindsTheDocumentInTheAnswer) {
  const std::pair<const char*, const char*> cases[] = {
      {"Here you go:\n```html\n<!DOCTYPE html><html>a</html>\n```\nEnjoy!", "<!DOCTYPE html><html>a</html>"},
      {"```css\nbody{}\n```\n<html>b</html> trailing", "<html>b</html>"},
      {"<!doctype html><html><body>cut off at the token li", ""},
      {"<HTML><BODY>X</BODY></HTML>\n<p>after</p></HTML>", "<HTML><BODY>X</BODY></HTML>\n<p>after</p></HTML>"},
      {"</html> then <html>", ""},
      {"no page at all", ""},
  };
  for (const auto& [raw, want] : cases) EXPECT_EQ(site_builder::_extract_html(std::string(raw)), want) << raw;
  EXPECT_EQ(site_builder::_extract_html(std::nullopt), "");
}

TEST(FinishHtml, AddsWhatIsMissingOnly) {
  const std::string link = "<link rel=\"manifest\" href=\"manifest.json\">\n</head>";
  const std::string reg =
      "<script>if('serviceWorker' in navigator)navigator.serviceWorker.register('sw.js').catch(()=>{});</script>\n"
      "</body>";
  EXPECT_EQ(site_builder::_finish_html("<HEAD></HEAD><BODY></BODY></BODY>"), "<HEAD>" + link + "<BODY>" + reg + "</BODY>");
  EXPECT_EQ(site_builder::_finish_html("<head><link rel='manifest' href='m.json'></head><body>SERVICEWORKER</body>"),
            "<head><link rel='manifest' href='m.json'></head><body>SERVICEWORKER</body>");
  EXPECT_EQ(site_builder::_finish_html("<body></body>"), "<body>" + reg);
}

class Build : public SitesTest {
 protected:
  void answer(const std::string& html) {
    site_builder::LLM_FN = [this, html](const std::string& p) {
      prompts.push_back(p);
      return html;
    };
  }
  std::vector<std::string> prompts;
};

TEST_F(Build, WritesThePageAndItsAppFiles) {
  answer("Sure!\n```html\n" + PAGE + "\n```");
  site_builder::NOW_FN = [] { return 5000.0; };
  SiteResult r = site_builder::build(std::string("a   bakery  shop"));
  EXPECT_EQ(r, (SiteResult{true, "corner-bakery", "Corner Bakery", "website"}));
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].substr(0, prompts[0].find("Requirements")),
            "Build a complete, beautiful, responsive single-file website for this request:\n\"a bakery shop\"\n\n");
  EXPECT_NE(prompts[0].find("- Real, specific content in English that fits"), std::string::npos);
  std::string page = read(sites / "corner-bakery" / "index.html");
  EXPECT_NE(page.find("<link rel=\"manifest\" href=\"manifest.json\">\n</head>"), std::string::npos);
  EXPECT_NE(page.find("serviceWorker.register('sw.js')"), std::string::npos);
  EXPECT_EQ(json_io::read(sites / "corner-bakery" / "manifest.json")->at("theme_color"), "#AB12cd");
  EXPECT_TRUE(fs::exists(sites / "corner-bakery" / "sw.js"));
  EXPECT_EQ(site_builder::last().slug, "corner-bakery");
  EXPECT_EQ(site_builder::last().at, 5000.0);

  // Same title again without a name: a folder of its own; with a name: that folder, rewritten.
  SiteResult again = site_builder::build(std::string("another bakery"));
  ASSERT_TRUE(again.ok);
  EXPECT_TRUE(re::fullmatch(R"(corner-bakery-\d{6})", again.slug)) << again.slug;
  EXPECT_EQ(site_builder::safe_path(again.slug, ""), (fs::weakly_canonical(sites) / again.slug / "index.html").string());
  answer("<html><head></head><body>mine</body></html>");
  EXPECT_EQ(site_builder::build(std::string("my notes page"), "My Shop"), (SiteResult{true, "my-shop", "My Shop", "web app"}));
  EXPECT_EQ(site_builder::build(std::string("an expense tracker"), "My Shop").slug, "my-shop");
  EXPECT_EQ(json_io::read(sites / "my-shop" / "manifest.json")->at("theme_color"), "#0f172a");
}

TEST_F(Build, KindsAndTitleCuts) {
  const std::pair<const char*, const char*> kinds[] = {
      {"a todo list", "web app"}, {"my notes page", "web app"}, {"Expense Tracker", "web app"},
      {"apps for kids", "website"}, {"games zone", "website"}, {"a bakery shop", "website"},
  };
  for (const auto& [req, kind] : kinds) {
    answer("<html><title>A-B test</title></html>");
    SiteResult r = site_builder::build(std::string(req));
    EXPECT_EQ(r.note, kind) << req;
    EXPECT_EQ(r.title, "A-B test");
  }
  answer("<html><title>Sunrise Yoga — Classes: Daily</title></html>");
  EXPECT_EQ(site_builder::build(std::string("yoga studio")).title, "Sunrise Yoga");
  answer("<html></html>");
  EXPECT_EQ(site_builder::build(std::string("a b")).title, "a b");  // the request when no title
}

TEST_F(Build, FailuresWriteNothing) {
  answer(PAGE);
  EXPECT_EQ(site_builder::build(std::string(" hi ")), (SiteResult{false, "", "", "What should the website be about, sir?"}));
  EXPECT_TRUE(prompts.empty());
  answer("<!DOCTYPE html><html><body>cut off");
  EXPECT_EQ(site_builder::build(std::string("a bakery")),
            (SiteResult{false, "", "", "The AI did not give me a working page just now, sir. Please try again."}));
  EXPECT_FALSE(fs::exists(sites));
  EXPECT_EQ(site_builder::last().slug, "");
}

TEST_F(Build, UpdateKeepsOneBackupAndRefusesAShrunkPage) {
  EXPECT_EQ(site_builder::update("add a phone number"),
            (SiteResult{false, "", "", "I have not made a website yet, sir. Tell me what to build."}));
  std::string old = "<html>" + std::string(1000 - 13, 'o') + "</html>";
  page("bakery", old);
  EXPECT_EQ(site_builder::update("x", "gone"), (SiteResult{false, "gone", "", "I could not find that website, sir."}));

  answer("<html>" + std::string(399 - 13, 'n') + "</html>");
  EXPECT_EQ(site_builder::update("add a phone number"),
            (SiteResult{false, "bakery", "", "The AI did not give me a good updated page, sir -- I kept the old one."}));
  EXPECT_EQ(read(sites / "bakery" / "index.html"), old);
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0], "Here is the current index.html of a website/app:\n\n" + old +
                            "\n\nChange it as the user asks: \"add a phone number\"\nKeep everything else exactly as it "
                            "is (design, content, scripts, the manifest link). Output ONLY the full updated HTML, "
                            "starting with <!DOCTYPE html>.");

  std::string first = "<html><title>First</title>" + std::string(400 - 33, 'f') + "</html>";
  answer(first);
  EXPECT_EQ(site_builder::update("make it blue"), (SiteResult{true, "bakery", "First", "updated"}));
  EXPECT_EQ(site_builder::last().slug, "bakery");
  answer("<html><title>Second</title>" + std::string(400, 's') + "</html>");
  EXPECT_TRUE(site_builder::update("and bigger").ok);
  EXPECT_EQ(read(sites / "bakery" / "index.html.bak"), site_builder::_finish_html(first));
}

// The model path: Gemini first, Groq when Gemini fails, "" when both do.
TEST_F(Build, AsksGeminiThenGroq) {
  fakes::FakeGemini gem;
  fakes::ScriptedHttp groq;
  set("gemini_base_url", gem.base());
  set("groq_base_url", groq.base() + "/openai/v1");
  set("gemini_api_key", "AIza-site-test-key-000");
  set("groq_api_key", "gsk-site-test");
  set("gemini_model", "gemini-site-model");
  set("groq_models", "site-groq-model");
  brain_groq::_clear_blocked();

  gem.push(fakes::gemini_text("<html>from gemini</html>"));
  EXPECT_EQ(site_builder::_llm("the prompt"), "<html>from gemini</html>");
  ASSERT_EQ(gem.requests().size(), 1u);
  EXPECT_EQ(gem.requests()[0].model, "gemini-site-model");
  EXPECT_EQ(gem.requests()[0].all_text(), "the prompt");
  EXPECT_EQ(gem.requests()[0].body["generationConfig"]["maxOutputTokens"], 16000);

  gem.push(fakes::gemini_error(500, "INTERNAL", "down"));
  groq.push(fakes::Reply::of({{"choices", nlohmann::ordered_json::array({{{"message", {{"role", "assistant"}, {"content", "<html>from groq</html>"}}}}})}}));
  testing::internal::CaptureStdout();
  EXPECT_EQ(site_builder::_llm("the prompt"), "<html>from groq</html>");
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed.rfind("[site] gemini failed: ", 0), 0u) << printed;
  ASSERT_EQ(groq.requests().size(), 1u);
  auto body = groq.requests()[0].json_body();
  EXPECT_EQ(body["max_tokens"], 7000);
  EXPECT_EQ(body["messages"][0]["content"], site_builder::SYSTEM_TEXT);
  EXPECT_EQ(body["messages"][1], (nlohmann::ordered_json{{"role", "user"}, {"content", "the prompt"}}));

  gem.push(fakes::gemini_empty());
  groq.push(fakes::groq_error(500, "also down"));
  testing::internal::CaptureStdout();
  EXPECT_EQ(site_builder::_llm("p"), "");
  printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed.find("gemini failed"), std::string::npos) << "an empty answer is no failure";
  EXPECT_NE(printed.find("[site] groq failed: "), std::string::npos);
}

}  // namespace
