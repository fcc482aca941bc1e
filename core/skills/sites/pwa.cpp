#include <cmath>

#include <fmt/printf.h>

#include "base/json.h"
#include "base/json_io.h"
#include "base/text.h"
#include "core/skills/sites/site_builder.h"

namespace site_builder {

void _pwa_files(const std::filesystem::path& folder, const std::string& title, const std::string& theme) {
  std::string short_name = text::cut(title.empty() ? "App" : title, 12);
  json manifest{{"name", title},
                {"short_name", short_name},
                {"start_url", "./"},
                {"scope", "./"},
                {"display", "standalone"},
                {"background_color", "#ffffff"},
                {"theme_color", theme},
                {"icons", json::array({json{{"src", "icon.svg"}, {"sizes", "any"}, {"type", "image/svg+xml"}, {"purpose", "any"}}})}};
  json_io::write_atomic(folder / "manifest.json", json_io::dump_indent(manifest, 2, true));

  std::string letter = "A";
  for (char c : title.empty() ? std::string("A") : title) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      letter = text::upper(std::string(1, c));
      break;
    }
  }
  json_io::write_atomic(
      folder / "icon.svg",
      fmt::sprintf("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 512 512\"><rect width=\"512\" height=\"512\" "
                   "rx=\"112\" fill=\"%s\"/><text x=\"50%%\" y=\"56%%\" font-family=\"Arial, sans-serif\" font-size=\"300\" "
                   "font-weight=\"700\" fill=\"#fff\" text-anchor=\"middle\" dominant-baseline=\"middle\">%s</text></svg>",
                   theme, letter));

  // A new cache name per build makes the browser take the new worker and drop the old cache.
  long long version = static_cast<long long>(std::floor(NOW_FN()));
  json_io::write_atomic(
      folder / "sw.js",
      fmt::sprintf("const C='site-v%d';\n", version) +
          "self.addEventListener('install',e=>{e.waitUntil(caches.open(C).then(c=>c.addAll(['./','index.html','manifest.json','icon.svg'])).then(()=>self.skipWaiting()))});\n"
          "self.addEventListener('activate',e=>{e.waitUntil(caches.keys().then(ks=>Promise.all(ks.filter(k=>k!==C).map(k=>caches.delete(k)))).then(()=>self.clients.claim()))});\n"
          "self.addEventListener('fetch',e=>{if(e.request.method!=='GET')return;e.respondWith(fetch(e.request).then(r=>{const x=r.clone();caches.open(C).then(c=>c.put(e.request,x));return r}).catch(()=>caches.match(e.request)))});\n");
}

}  // namespace site_builder
