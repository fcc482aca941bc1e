// POST /api/transcribe: a recorded phrase (or, with ?spec=1, the phrase so far) turned into words
// or into the reason there are none.
#include <cstdio>
#include <exception>
#include <string>

#include "settings/config.h"
#include "base/text.h"
#include "core/loop/agent.h"
#include "core/agent/repair_face.h"
#include "core/brains/brain_groq.h"
#include "base/trace.h"
#include "server/speech_routes.h"

namespace server {
namespace {

std::string two_decimals(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

}  // namespace

std::string _why_unsure() {
  try {
    auto u = brain_groq::last_unsure();
    if (!u) return "(reason unknown)";
    if (u->why && !u->why->empty()) return *u->why + "  heard: " + text::repr(u->text);
    return "logprob=" + two_decimals(u->logprob) + " (floor " + two_decimals(u->floor) + ")  no_speech=" +
           two_decimals(u->no_speech) + " (ceiling " + two_decimals(u->quiet) + ")  heard: " + text::repr(u->text);
  } catch (const std::exception& e) {
    return std::string("(reason unavailable: ") + e.what() + ")";
  }
}

bool _early_listen_ok() {
  try {
    // The settings' false words switch it off, as JSON false does.
    if (!config::flag_on("fast_listen", true)) return false;
    return brain_groq::available();
  } catch (const std::exception&) {
    return false;
  }
}

void add_transcribe_route(App& app, Context& ctx) {
  // On the pool: recognition is a network call.
  app.add("POST", "/api/transcribe", [&ctx](const Request& req) {
    const bool early = req.args["spec"].get<long long>() != 0;
    if (early && !_early_listen_ok()) return Response::json({{"off", true}});

    // Groq's raw words come with this recognition, never from a record another request wrote.
    agent::Agent::Heard heard = ctx.agent->hear(req.body);
    const std::string& transcript = heard.text;
    if (transcript == "__QUOTA__") {
      trace::t("### HEARD: quota exhausted");
      return Response::json({{"text", ""}, {"quota", true}});
    }
    if (transcript == "__UNCLEAR__") {
      trace::t("### HEARD: not clear -- " + _why_unsure());
      return Response::json({{"text", ""}, {"unclear", true}});
    }
    std::string raw = text::strip(heard.raw);
    if (text::strip(transcript).empty() && !raw.empty()) return Response::json({{"text", ""}, {"noise", true}});

    std::string stt = heard.stt.empty() ? "?" : heard.stt;
    trace::t("### HEARD (" + stt + (early ? ", early" : "") + "): " + text::repr(text::cut(transcript, 120)));
    if (!raw.empty() && raw != transcript)
      trace::t("    ### HEARD raw [" + (heard.raw_lang.empty() ? std::string("?") : heard.raw_lang) +
               "]: " + text::cut(raw, 120));

    json answer{{"text", transcript}};
    if (early) {
      bool final = false;
      try {
        final = seams::repair->complete_command(transcript);
      } catch (const std::exception&) {
        // the grammar could not tell: not final, so the page keeps listening
      }
      answer["final"] = final;
    }
    return Response::json(answer);
  }, {.query = {{"spec", Kind::integer, 0}}, .body_limit = AUDIO_BODY_LIMIT, .name = "transcribe"});
}

}  // namespace server
