#include <chrono>
#include <cmath>
#include <ctime>
#include <mutex>

#include <fmt/printf.h>

#include "base/json_io.h"
#include "base/print.h"
#include "base/regex.h"
#include "base/text.h"
#include "base/wall_clock.h"
#include "core/brains/brain_gemini.h"
#include "core/brains/brain_groq.h"
#include "core/skills/sites/site_builder.h"
#include "settings/config.h"

namespace site_builder {

namespace fs = std::filesystem;

const char* const BUILD_PROMPT =
    "Build a complete, beautiful, responsive single-file %s for this request:\n"
    "\"%s\"\n"
    "\n"
    "Requirements:\n"
    "- ONE file: index.html with all CSS in <style> and all JavaScript in <script>. No external libraries (Google "
    "Fonts allowed).\n"
    "- Modern, polished design: mobile-first, good spacing, a clear colour theme, nice typography, smooth hover "
    "states. It must look professional on a phone and on a PC.\n"
    "- Real, specific content in %s that fits the request -- never lorem ipsum or 'Your text here'. Use "
    "placeholders like [Phone number] only for facts you cannot know (phone, address, prices).\n"
    "- If it is an app (todo, calculator, notes, tracker, game...), make every feature actually work in JavaScript "
    "and keep the user's data in localStorage.\n"
    "- In <head> include: <link rel=\"manifest\" href=\"manifest.json\"> and <meta name=\"theme-color\">.\n"
    "- Output ONLY the HTML, starting with <!DOCTYPE html>.";

const char* const EDIT_PROMPT =
    "Here is the current index.html of a website/app:\n"
    "\n"
    "%s\n"
    "\n"
    "Change it as the user asks: \"%s\"\n"
    "Keep everything else exactly as it is (design, content, scripts, the manifest link). Output ONLY the full "
    "updated HTML, starting with <!DOCTYPE html>.";

const char* const SYSTEM_TEXT = "You are an expert front-end developer. Output only the requested file.";

namespace {

std::mutex last_mu;
Last last_rec;

void print_failure(const char* who, const std::exception& e) {
  print::tagged("site", std::string(who) + " failed: " + text::cut(print::redact(print::describe(e)), 140), 0);
}

std::string read_text(const fs::path& p) {
  auto bytes = json_io::read_bytes(p);
  if (!bytes) throw fs::filesystem_error("cannot read", p, std::make_error_code(std::errc::io_error));
  return *bytes;
}

std::string clock_hhmmss(double at) {
  return wall_clock::local("%H%M%S", static_cast<std::time_t>(std::floor(at)));
}

}  // namespace

Last last() {
  std::lock_guard<std::mutex> hold(last_mu);
  return last_rec;
}

void _set_last(Last l) {
  std::lock_guard<std::mutex> hold(last_mu);
  last_rec = std::move(l);
}

std::string _llm(const std::string& prompt) {
  if (LLM_FN) return LLM_FN(prompt);
  try {
    brain_gemini::Client client(config::attrs().GEMINI_API_KEY.value_or(""), 120000);
    brain_gemini::Config cfg;
    cfg.max_output_tokens = 16000;
    brain_gemini::Response r = client.generate(config::attrs().GEMINI_MODEL, prompt, cfg);
    std::string said = r.text.value_or("");
    if (!text::strip(said).empty()) return said;
  } catch (const std::exception& e) {
    print_failure("gemini", e);
  }
  try {
    return brain_groq::ask(SYSTEM_TEXT, {{"user", prompt}}, {}, 7000).text;
  } catch (const std::exception& e) {
    print_failure("groq", e);
  }
  return "";
}

std::string _extract_html(const std::optional<std::string>& raw) {
  static const re::Pattern FENCE(R"(```(?:html)?\s*(.*?)```)", re::I | re::S);
  std::string t = text::strip(raw.value_or(""));
  if (auto m = FENCE.search(t)) {
    std::string inner = m->group(1);
    if (text::contains(text::lower(inner), "<html")) t = text::strip(inner);
  }
  // ASCII lower-casing keeps every offset of the original.
  std::string low = text::ascii_lower(t);
  std::size_t start = low.find("<!doctype");
  if (start == std::string::npos) start = low.find("<html");
  std::size_t end = low.rfind("</html>");
  if (start == std::string::npos || end == std::string::npos) return "";
  if (start >= end + 7) return "";
  return t.substr(start, end + 7 - start);
}

std::string _finish_html(const std::string& html_in) {
  static const re::Pattern HEAD_END("</head>", re::I);
  static const re::Pattern BODY_END("</body>", re::I);
  std::string html = html_in;
  std::string low = text::ascii_lower(html);
  if (!text::contains(low, "rel=\"manifest\"") && !text::contains(low, "rel='manifest'")) {
    html = HEAD_END.sub([](const re::Match&) { return std::string("<link rel=\"manifest\" href=\"manifest.json\">\n</head>"); },
                        html, 1);
  }
  if (!text::contains(low, "serviceworker")) {
    html = BODY_END.sub(
        [](const re::Match&) {
          return std::string(
              "<script>if('serviceWorker' in navigator)navigator.serviceWorker.register('sw.js').catch(()=>{});</script>\n"
              "</body>");
        },
        html, 1);
  }
  return html;
}

SiteResult build(const std::optional<std::string>& request, const std::string& name, const std::string& language) {
  static const re::Pattern SPACES(R"(\s+)");
  static const re::Pattern APP_WORD(R"(\b(?:app|todo|calculator|tracker|game|notes?|quiz|timer|planner)\b)", re::I);
  static const re::Pattern TITLE_CUT(R"(\s+[|\-–—:]\s+)");
  static const re::Pattern THEME(R"(name=["']theme-color["']\s+content=["'](#[0-9a-fA-F]{3,8}))");
  std::string req = text::strip(SPACES.sub(" ", request.value_or("")));
  if (text::len(req) < 3) return {false, "", "", "What should the website be about, sir?"};
  std::string kind = APP_WORD.search(req) ? "web app" : "website";
  std::string html = _extract_html(
      _llm(fmt::sprintf(BUILD_PROMPT, kind, req, language.empty() ? std::string("English") : language)));
  if (html.empty()) return {false, "", "", "The AI did not give me a working page just now, sir. Please try again."};
  html = _finish_html(html);
  std::string title = _title_of(html, name.empty() ? text::cut(req, 40) : name);
  if (auto m = TITLE_CUT.search(title)) title = title.substr(0, static_cast<std::size_t>(m->start()));
  title = text::cut(text::strip(title), 40);
  std::string slug = slug_of(name.empty() ? title : name);
  fs::path folder = fs::path(sites_dir()) / slug;
  std::error_code ec;
  if (fs::exists(folder, ec) && name.empty()) {
    slug = fmt::sprintf("%s-%s", slug, clock_hhmmss(NOW_FN()));
    folder = fs::path(sites_dir()) / slug;
  }
  fs::create_directories(folder);
  json_io::write_atomic(folder / "index.html", html);
  std::string theme = "#0f172a";
  if (auto m = THEME.search(html)) theme = m->group(1);
  _pwa_files(folder, title, theme);
  _set_last({slug, NOW_FN()});
  return {true, slug, title, kind};
}

SiteResult update(const std::string& change, const std::string& slug_in) {
  std::string slug = slug_in;
  if (slug.empty()) slug = last().slug;
  if (slug.empty()) slug = _newest();
  if (slug.empty()) return {false, "", "", "I have not made a website yet, sir. Tell me what to build."};
  fs::path path = fs::path(sites_dir()) / slug / "index.html";
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return {false, slug, "", "I could not find that website, sir."};
  std::string cur = read_text(path);
  std::string html = _extract_html(_llm(fmt::sprintf(EDIT_PROMPT, cur, change)));
  if (html.empty() || static_cast<double>(text::len(html)) < 0.4 * static_cast<double>(text::len(cur))) {
    return {false, slug, "", "The AI did not give me a good updated page, sir -- I kept the old one."};
  }
  html = _finish_html(html);
  json_io::write_atomic(path.string() + ".bak", cur);
  json_io::write_atomic(path, html);
  _set_last({slug, NOW_FN()});
  return {true, slug, _title_of(html, slug), "updated"};
}

}  // namespace site_builder
