#pragma once
// What other subsystems call of the services: the screen-recording application's client and the
// headless search browser (its web search and its page reading).
#include <string>

#include <nlohmann/json.hpp>

#include "core/agent/face.h"

namespace seams {

struct Services {
  // The screen-recording application: each returns its sentence.
  Slot<std::string()> recorder_start;
  Slot<std::string()> recorder_stop;
  Slot<std::string()> recorder_status;
  // {answer: the page's own answer box, hits: [[title, url, snippet], ...] (at most 10),
  // engine: "bing", "duckduckgo" or ""}. May throw.
  Slot<nlohmann::ordered_json(const std::string& query)> search;
  // The visible text of a page loaded in the same browser, or "".
  Slot<std::string(const std::string& url)> read_page;
};

// The recorder cannot be reached; the search finds nothing and a page reads as "", which is what
// the search browser itself answers while it is paused.
Services services_stand_ins();
inline Face<Services> services{"services", services_stand_ins};

}  // namespace seams
