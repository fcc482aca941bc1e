// The local UI server run on its own, for the developer launcher: 127.0.0.1:8000, behind the
// session token that the launcher left in the runtime folder, until SIGINT or SIGTERM.
#include <cstdio>
#include <exception>

#include "app/launch_app.h"
#include "app/wiring.h"
#include "settings/ssl_roots.h"
#include "base/print.h"
#include "platform/signals.h"
#include "server/serve.h"
#include "server/server.h"

int main() {
  vantorix_main::_ssl_roots();
  try {
    std::string token = launch_app::read_token();
    if (token.empty()) token = launch_app::new_token();
    // Blocked here so every thread leaves SIGINT and SIGTERM to the wait below; programs we
    // start get the default mask back.
    platform::block_stop_requests();
    vantorix_main::wire_program();
    server::Module& m = server::load();
    m.ctx.set_session(token);
    server::Server http(m.app);
    http.start({.host = "127.0.0.1", .port = launch_app::PORT});
    print::line("Vantorix server on " + launch_app::URL());
    platform::wait_stop_request();
    http.stop();
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", print::describe(e).c_str());
    return 1;
  }
}
