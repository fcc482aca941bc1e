// The self-test: every component and library loaded, a bridge started and stopped on a free
// loopback port, the logic probes run, and a report written.
#include "app/selftest.h"

#include <curl/curl.h>
#include <fmt/format.h>
#include <gumbo.h>
#include <openssl/crypto.h>
#include <openssl/ssl.h>
#include <portaudio.h>
#include <pugixml.hpp>
#include <sndfile.h>
#include <utf8proc.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "settings/config.h"
#include "app/launch_app.h"
#include "app/probes.h"
#include "app/shell.h"
#include "app/wiring.h"
#include "base/json_io.h"
#include "base/print.h"
#include "base/regex.h"
#include "base/text.h"
#include "core/agent/face.h"
#include "core/bridge/bridge.h"
#include "platform/exit.h"
#include "platform/temp_files.h"
#include "server/panel_routes.h"
#include "server/server.h"

namespace vantorix_main {

namespace fs = std::filesystem;

namespace {

void need(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what);
}

}  // namespace

const std::vector<Component>& SELFTEST_MODULES() {
  static const std::vector<Component> list = {
      {"server", [] { (void)server::load(); }},
      {"config", [] { config::load(); }},
      {"launch_app", [] { launch_app::load(); }},
      {"openssl", [] { need(OPENSSL_init_ssl(0, nullptr) == 1, "OpenSSL could not be initialised"); }},
      {"libcurl", [] { need(curl_version_info(CURLVERSION_NOW) != nullptr, "libcurl gives no version"); }},
      {"ca_certificates",
       [] {
         const char* f = std::getenv("SSL_CERT_FILE");
         std::error_code ec;
         need(f && *f && fs::is_regular_file(f, ec), "no certificate bundle: SSL_CERT_FILE names no file");
       }},
      {"nlohmann_json", [] { need(json::parse(R"({"a": [1]})")["a"][0] == 1, "JSON parse failed"); }},
      {"pcre2", [] { need(re::search(R"((?<=a)\w+)", "ab").has_value(), "PCRE2 pattern failed"); }},
      {"utf8proc", [] { need(utf8proc_version() != nullptr, "utf8proc gives no version"); }},
      {"zlib", [] { need(zlibVersion()[0] == ZLIB_VERSION[0], "zlib version mismatch"); }},
      {"fmt", [] { need(fmt::format("{}", 7) == "7", "fmt failed"); }},
      {"pugixml",
       [] {
         pugi::xml_document d;
         need(d.load_string("<hierarchy/>"), "pugixml failed");
       }},
      {"gumbo",
       [] {
         GumboOutput* out = gumbo_parse("<p>x</p>");
         need(out != nullptr, "gumbo failed");
         gumbo_destroy_output(&kGumboDefaultOptions, out);
       }},
      {"portaudio", [] { need(Pa_GetVersionInfo() != nullptr, "PortAudio gives no version"); }},
      {"sndfile", [] { need(sf_version_string() != nullptr, "libsndfile gives no version"); }},
  };
  return list;
}

const std::vector<Component>& CORE_COMPONENTS() {
  static const std::vector<Component> list = [] {
    std::vector<Component> out;
    for (const Subsystem& s : SUBSYSTEMS()) {
      // Loading a subsystem runs its entry and the start-up work it names.
      auto wire = s.wire;
      out.push_back({s.name, [wire] {
                       if (!wire) return;
                       wiring::Registry r;
                       wire(r);
                       for (const auto& w : r.warm_ups()) w.second();
                     }});
    }
    std::sort(out.begin(), out.end(), [](const Component& a, const Component& b) { return a.name < b.name; });
    return out;
  }();
  return list;
}

std::string _failure_text(const std::exception& e) { return text::cut(print::python_form(e), 200); }

json _selftest_report() {
  json report = json::object();
  report["missing"] = json::array();
  report["bridge"] = nullptr;
  report["sites"] = nullptr;
  report["core"] = 0;

  auto attempt = [&](const std::string& name, const std::function<void()>& load) {
    try {
      load();
      if (name.rfind("core.", 0) == 0) report["core"] = report["core"].get<int>() + 1;
    } catch (const std::exception& e) {
      report["missing"].push_back(json::array({name, _failure_text(e)}));
    } catch (...) {
      report["missing"].push_back(json::array({name, "UnknownError('')"}));
    }
  };
  for (const Component& c : SELFTEST_MODULES()) attempt(c.name, c.load);
  for (const Component& c : CORE_COMPONENTS()) attempt("core." + c.name, c.load);

  try {
    // Kept for the rest of the process: its thread may still run when the process ends.
    auto* b = new bridge::BridgeServer(0, "", "127.0.0.1");
    b->start();
    std::string err = b->error();
    if (!err.empty()) report["bridge"] = err;
    else if (!b->ready()) report["bridge"] = "TimeoutError('the bridge reported neither ready nor a failure in 8 s')";
    else report["bridge"] = "ok";
    b->stop();
  } catch (const std::exception& e) {
    report["bridge"] = _failure_text(e);
  }

  // The static listener of built sites and the installer, on a free loopback port.
  bool sites_ok = false;
  try {
    server::StaticListener sites(server::load().ctx, "127.0.0.1", 0);
    report["sites"] = "http://" + sites.address();
    sites_ok = sites.port() != 0;
  } catch (const std::exception& e) {
    report["sites"] = _failure_text(e);
  }

  report["logic"] = _logic_probes();
  // The seams still answered by stand-ins, with why: an owner that is built must not be here.
  report["faces_not_installed"] = json::array();
  for (const seams::FaceState& f : seams::not_installed())
    report["faces_not_installed"].push_back(json::array({f.owner, f.reason}));
  report["ok"] = report["missing"].empty() && report["bridge"] == "ok" && sites_ok;
  return report;
}

void _selftest(const std::string& out_path) {
  ::setenv("VANTORIX_TEST", "1", 1);
  if (!std::getenv("VANTORIX_DATA")) {
    try {
      ::setenv("VANTORIX_DATA", platform::make_temp_dir("vantorix_selftest_").c_str(), 1);
    } catch (const std::exception&) {
      // no temporary folder: the self-test uses the usual data folder
    }
  }
  int code = 1;
  try {
    json report = _selftest_report();
    code = report["ok"].get<bool>() ? 0 : 1;
    std::string text = json_io::dump_indent(report, 1, true);
    std::ofstream f(out_path, std::ios::binary | std::ios::trunc);
    if (!f) throw std::runtime_error("cannot create the report file " + text::repr(out_path));
    f << text;
    f.close();
    if (!f) throw std::runtime_error("cannot write the report file " + text::repr(out_path));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", print::describe(e).c_str());
    code = 1;
  }
  std::fflush(nullptr);
  if (EXIT_FN) EXIT_FN(code);
  platform::end_process(code);
}

}  // namespace vantorix_main
