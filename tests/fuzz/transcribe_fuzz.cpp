// The transcribe route's outside input: the query, the recorded bytes and the words a recogniser
// heard in them. The route hands the recording on untouched and answers in one of its shapes;
// the multipart form that carries the recording to the recogniser gives back, read by a form
// reader, exactly the bytes and fields that went in.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/loop/agent.h"
#include "core/brains/brain_groq.h"
#include "server/speech_routes.h"
#include "tests/fakes/script_http.h"
#include "tests/testing/test_server.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

struct Route {
  server::App app;
  server::Context ctx;
  std::string got;  // what the recogniser was given
  agent::Agent::Heard heard;
  Route() {
    e2e::testing::data_dir();
    ctx.agent = std::make_shared<agent::Agent>();
    server::add_transcribe_route(app, ctx);
    agent::HEAR_FN = [this](const std::string& wav) {
      got = wav;
      return heard;
    };
  }
};

bool one_of_the_shapes(const json& a) {
  if (a == json{{"off", true}}) return true;
  for (const char* flag : {"quota", "unclear", "noise"})
    if (a == json{{"text", ""}, {flag, true}}) return true;
  if (!a.contains("text") || !a["text"].is_string()) return false;
  return a.size() == 1 || (a.size() == 2 && a.contains("final") && a["final"].is_boolean());
}

}  // namespace

// Input: query string, newline, the heard words, newline, the raw words, newline, the recording.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Route r;
  std::string_view in(reinterpret_cast<const char*>(data), size);
  auto take = [&in] {
    std::size_t nl = in.find('\n');
    std::string_view part = in.substr(0, nl);
    in = nl == std::string_view::npos ? std::string_view() : in.substr(nl + 1);
    return std::string(part);
  };
  std::string query = take();
  r.heard = {take(), take(), "", "fuzz"};
  std::string wav(in);

  server::Request req;
  req.method = "POST";
  req.target = "/api/transcribe?" + query;
  req.body = wav;
  r.got.clear();
  server::Response res = r.app.handle(req);
  json answer = json::parse(res.body);
  if (res.status == 422) {
    check(answer["detail"].is_array());
  } else {
    check(res.status == 200);
    check(one_of_the_shapes(answer));
    if (!answer.contains("off")) check(r.got == wav);
  }

  // The recording and the words of the prompt, through the form and back.
  auto [body, ctype] = brain_groq::_multipart({{"model", "m"}, {"prompt", r.heard.text}}, "speech.wav", wav);
  fakes::Recorded sent;
  sent.headers = {{"Content-Type", ctype}};
  sent.body = body;
  check(sent.form_field("file") == wav);
  check(sent.form_field("prompt") == r.heard.text);
  return 0;
}
