#pragma once
// Spoken names of phone apps and web sites, and what they open.
//
// Keys are lower-case with single spaces: look up what was heard after lower-casing and
// space-normalising it. All tables are fixed for the life of the process.
#include <optional>
#include <string>
#include <string_view>

#include "core/language/tables/table_types.h"

namespace agent {

// Spoken app name -> Android package: 195 keys, the main names first, then the extra names.
// Several keys may name one package; readers that keep the first match rely on the order.
extern const StrTable APP_PACKAGES;
// The 126 extra spoken names merged into APP_PACKAGES (only the merge should need it).
extern const StrTable MORE_APPS;
// Android package -> the label the assistant says and shows: 198 entries.
extern const StrTable PKG_LABELS;
// Friendly site name -> home address: 25 entries.
extern const StrTable WEBSITES;
// Site or app name -> search address holding "{q}" once: 19 entries (web templates and app links).
extern const StrTable SEARCH_URLS;

// The longest key of APP_PACKAGES that stands as whole words in `low` (lower-cased text), or
// no value.
std::optional<std::string> app_key_in(std::string_view low);

// A template is a web template (usable on the PC) exactly when it begins with "http".
bool is_web_template(std::string_view tmpl);

// Percent-encodes a query the way URL quoting does for a path: letters, digits, "_.-~" and
// "/" stay, every other byte becomes %XX (a space becomes "%20").
std::string url_quote(std::string_view s);

// The template with the quoted query in place of "{q}".
std::string fill_search_template(std::string_view tmpl, std::string_view query);

// The search address for a key of SEARCH_URLS, or no value when the key is not there.
// With web_only, app links count as not there (the PC-side readers).
std::optional<std::string> search_url(std::string_view key, std::string_view query,
                                      bool web_only = false);

// The longest key of SEARCH_URLS found inside a text (an address just opened, a browser
// window's title), skipping "google", "chrome" and app links; no value when none is there.
std::optional<std::string> search_key_in(std::string_view text);

}  // namespace agent
