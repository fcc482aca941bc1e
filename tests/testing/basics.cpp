// The harness's pieces that need no application: the data folder and raw exchanges. Kept apart
// from the test server so that a program using only these links none of the application.
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>

#include <array>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

#include "settings/paths.h"
#include "tests/testing/test_server.h"

namespace e2e::testing {
namespace {

namespace beast = boost::beast;
namespace net = boost::asio;
using tcp = net::ip::tcp;

}  // namespace

const fs::path& data_dir() {
  static fs::path dir;
  static std::once_flag once;
  std::call_once(once, [] {
    std::string tmpl = (fs::temp_directory_path() / "vtx-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary data folder");
    dir = tmpl;
    setenv("VANTORIX_DATA", dir.c_str(), 1);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(dir, ec);
    });
  });
  if (paths::DATA_DIR() != dir)
    throw std::logic_error("the data folder was fixed before the test harness could set it");
  return dir;
}

fs::path source_dir() {
  const char* src = std::getenv("VTX_SOURCE_DIR");
  if (src && *src) return src;
  return paths::APP_DIR();
}

std::string exchange(unsigned short port, const std::string& bytes, bool end_sending) {
  net::io_context ioc;
  beast::tcp_stream s(ioc);
  s.expires_after(std::chrono::seconds(10));
  s.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
  beast::error_code ec;
  net::write(s, net::buffer(bytes), ec);
  if (end_sending) s.socket().shutdown(tcp::socket::shutdown_send, ec);
  std::string out;
  std::array<char, 4096> chunk;
  for (;;) {
    std::size_t n = s.read_some(net::buffer(chunk), ec);
    out.append(chunk.data(), n);
    if (ec) break;
  }
  return out;
}

}  // namespace e2e::testing
