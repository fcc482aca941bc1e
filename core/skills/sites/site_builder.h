#pragma once
// One-file web sites and web apps written by a language model, each in a folder of its own
// inside the sites folder, with the files that make it installable.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/wall_clock.h"

namespace site_builder {

// ---- the sites folder
std::string sites_dir();
std::string slug_of(const std::optional<std::string>& text);
// The folder name a requested slug is served from: a slug as the builder makes it (time suffix
// included) as it is, anything else through slug_of.
std::string served_slug(const std::string& slug);
// The existing regular file inside the site's folder, or "" when the request is refused.
std::string safe_path(const std::string& slug, const std::string& rel);
std::string _newest();
std::string _title_of(const std::optional<std::string>& html, const std::string& fallback);

// ---- installable-app files
void _pwa_files(const std::filesystem::path& folder, const std::string& title, const std::string& theme = "#0f172a");

// ---- generation and editing
struct SiteResult {
  bool ok = false;
  std::string slug;
  std::string title;
  std::string note;  // the kind or "updated" on success; the sentence to speak on failure
  bool operator==(const SiteResult&) const = default;
};

struct Last {
  std::string slug;
  double at = 0.0;
};
// The site built or changed last (memory only).
Last last();
void _set_last(Last l);

// prompt -> answer; while set, no model is asked.
inline std::function<std::string(const std::string&)> LLM_FN;
// Wall-clock seconds; tests move time.
inline std::function<double()> NOW_FN = wall_clock::now;

extern const char* const BUILD_PROMPT;
extern const char* const EDIT_PROMPT;
extern const char* const SYSTEM_TEXT;

std::string _llm(const std::string& prompt);
std::string _extract_html(const std::optional<std::string>& raw);
std::string _finish_html(const std::string& html);
SiteResult build(const std::optional<std::string>& request, const std::string& name = "",
                 const std::string& language = "English");
SiteResult update(const std::string& change, const std::string& slug = "");

}  // namespace site_builder
