#include "settings/ssl_roots.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/dirs.h"

namespace vantorix_main {

void _ssl_roots() {
  try {
    const char* cur = std::getenv("SSL_CERT_FILE");
    if (cur && *cur) return;
    // Only the program folder is asked here: the data folder may not be settled yet (the
    // self-test chooses it after this runs).
    namespace fs = std::filesystem;
    std::error_code ec;
    for (fs::path p : {platform::executable_dir() / "cacert.pem", fs::path("/etc/ssl/certs/ca-certificates.crt")}) {
      if (fs::is_regular_file(p, ec)) {
        ::setenv("SSL_CERT_FILE", p.c_str(), 1);
        return;
      }
    }
  } catch (const std::exception&) {
    // the folders could not be asked: TLS keeps the library's own default roots
  }
}

}  // namespace vantorix_main
