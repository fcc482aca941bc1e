#pragma once
// The spoken front of the site builder: recognising a build or edit request, the two tools, and
// opening the result.
#include <optional>
#include <string>
#include <utility>

#include "core/agent/app_control_face.h"
#include "core/skills/sites/site_builder.h"

namespace site_builder {

// (kind, text): ("ask", ""), ("build", text) or ("edit", text); no value for other texts.
std::optional<std::pair<std::string, std::string>> _site_command(const std::optional<std::string>& orig);
std::string _site_subject(const std::optional<std::string>& req);
// (PC link, LAN link); the LAN link may be empty.
std::pair<std::string, std::string> _site_links(const std::string& slug);
// Opens the LAN link on the selected phone when the command is aimed at the phone, else the PC
// link in Chrome on the PC; says where it opened.
seams::UrlOpened _open_site(const std::string& url, const std::string& lan, const std::string& title);
std::string build_website(const std::string& request, const std::string& name = "");
std::string update_website(const std::string& change);

}  // namespace site_builder
