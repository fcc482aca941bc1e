// The page server and the sites listener in one process, as the program runs them, under an
// open-files limit the caller picks (soft and hard), so a test can flood one and time the other
// without lowering its own limit.
//
//     vtx_page_and_sites --open-files N
//
// Prints "PAGE <port> SITES <port>" once both serve on 127.0.0.1 (the page with
// e2e::testing::TestServer::TOKEN), or "ERROR <why>", and nothing more on standard output; ends
// when its standard input closes.
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "platform/limits.h"
#include "server/panel_routes.h"
#include "tests/testing/test_server.h"

int main(int argc, char** argv) {
  unsigned long open_files = 0;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--open-files") open_files = std::strtoul(argv[i + 1], nullptr, 10);
  if (open_files == 0) {
    std::printf("ERROR usage: vtx_page_and_sites --open-files N\n");
    return 2;
  }
  rlimit lim{open_files, open_files};
  if (::setrlimit(RLIMIT_NOFILE, &lim) != 0) {
    std::printf("ERROR open-files limit %lu refused: %s\n", open_files, std::strerror(errno));
    return 1;
  }
  // What the program does first; with the hard limit lowered too it has nothing to raise.
  platform::raise_open_files_limit();
  try {
    e2e::testing::TestServer page;
    server::StaticListener sites(page.ctx(), "127.0.0.1", 0);
    std::printf("PAGE %u SITES %u\n", static_cast<unsigned>(page.port()), static_cast<unsigned>(sites.port()));
    std::fflush(stdout);
    // The caller reads that one line and may close its end: the servers' logs go elsewhere.
    ::dup2(2, 1);
    char buf[256];
    while (std::fread(buf, 1, sizeof buf, stdin) > 0) {
    }
    sites.stop();
  } catch (const std::exception& e) {
    std::printf("ERROR %s\n", e.what());
    return 1;
  }
  return 0;
}
