// Asset paths from outside: a disk folder's mount and the page store's routes answer only with
// files that are inside them, never with one beside or above them, whatever the target spells.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <set>
#include <string>
#include <string_view>

#include "server/groups.h"
#include "tests/testing/test_server.h"
#include "web/assets.h"

namespace {

namespace fs = std::filesystem;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

void write(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

struct Fixture {
  server::App app;
  server::Context ctx;
  std::set<std::string> inside;  // every body a file inside the mount may answer with
  std::set<std::string> stored;
  Fixture() {
    fs::path root = e2e::testing::data_dir() / "assets";
    write(root / "secret.txt", "SECRET");
    write(root / "models" / "a.glb", "A");
    write(root / "models" / "sub" / "b.txt", "B");
    write(root / "models-x" / "c.txt", "C");
    std::error_code ec;
    fs::create_symlink(root / "secret.txt", root / "models" / "link.txt", ec);
    inside = {"A", "B"};
    app.mount("/models", root / "models", "models");
    ctx.bundle = [](std::string_view rel) { return hud_assets::get(rel); };
    server::add_store_routes(app, ctx);
    for (const auto& k : hud_assets::keys()) stored.insert(k);
  }
};

}  // namespace

// Input: the request target as sent (the method is GET, or HEAD when the first byte is odd).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Fixture f;
  if (size == 0) return 0;
  std::string_view in(reinterpret_cast<const char*>(data), size);
  server::Request req;
  req.method = (data[0] & 1) ? "HEAD" : "GET";
  req.target = std::string(in.substr(1));
  server::split_target(req);
  server::Response res = f.app.handle(req);
  check(res.status == 200 || res.status == 404 || res.status == 405 || res.status == 422);
  if (res.status == 200 && req.path.rfind("/models/", 0) == 0) check(res.body.empty() || f.inside.count(res.body));
  if (res.status == 200) check(res.body != "SECRET");
  for (const char* store : {"/vendor/", "/sounds/"})
    if (res.status == 200 && req.path.rfind(store, 0) == 0) check(f.stored.count(req.path.substr(1)) > 0);

  // The store itself: found exactly for a stored key.
  std::string rel(in);
  check(hud_assets::get(rel).has_value() == (f.stored.count(rel) > 0));
  return 0;
}
