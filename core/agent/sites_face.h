#pragma once
// What the router calls of the site builder: reading a site-building request.
#include <optional>
#include <string>
#include <utility>

#include "core/agent/face.h"

namespace seams {

// (kind, text) of a site-building request, kind "ask", "build" or "edit"; no value in both when
// the utterance is not one.
using SiteCommand = std::pair<std::optional<std::string>, std::optional<std::string>>;

struct Sites {
  Slot<SiteCommand(const std::string& text)> site_command;
};

// Reads no request.
Sites sites_stand_ins();
inline Face<Sites> sites{"sites", sites_stand_ins};

}  // namespace seams
