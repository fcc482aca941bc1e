// POST /api/command: a typed or transcribed command handed to the agent.
// The spoken form here is the reply as it stands; shortening for speech, the trace lines and
// the AI-call state join this route with the conversation routes.
#include "base/text.h"
#include "core/agent/agent.h"
#include "server/groups.h"
#include "server/models.h"

namespace server {

void add_command_routes(App& app, Context& ctx) {
  app.add("POST", "/api/command", [&ctx](const Request& req) {
    std::string text = text::strip(req.model["text"].get<std::string>());
    if (text.empty()) return Response::json({{"reply", ""}});
    const std::string& mode = req.model["mode"].get_ref<const std::string&>();
    std::string reply = mode == "chat" ? ctx.agent->chat(text) : ctx.agent->do_(text);
    if (!reply.empty()) ctx.agent->record_spoken(reply);
    return Response::json({{"reply", reply}, {"speak", reply}});
  }, {.model = &models::Cmd, .name = "command"});
}

}  // namespace server
