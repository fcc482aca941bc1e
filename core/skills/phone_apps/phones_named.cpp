// Which connected phones a spoken phone name means: by model, by digits of the model or device id,
// or by maker.
#include "base/regex.h"
#include "base/text.h"
#include "core/skills/phone_apps/phone_apps.h"

namespace phone_apps {

json _phones_named(const std::string& name, const json& rows) {
  static const re::Pattern not_kept(R"([^a-z0-9 ])");
  static const re::Pattern filler(
      R"(\b(?:phone|phones|mobile|fone|wala|wale|wali|par|pe|pr|sirf|only|just|use|the|on|kaam|kam|kar|karo|kr|work|)"
      R"(this|ye|yeh|is|iss|isi|mera|meri|my|se|me|mein|ke|ka|ki|with|sath|saath|connect|connection)\b)");
  static const re::Pattern spaces(R"(\s+)");
  static const re::Pattern digit_run(R"(\d{3,})");
  std::string key = filler.sub(" ", not_kept.sub(" ", text::lower(name)));
  std::string flat = spaces.sub("", key);
  std::vector<std::string> digits;
  for (const auto& m : digit_run.finditer(key)) digits.push_back(m.group(0));
  auto field = [](const json& row, const char* k) {
    auto it = row.find(k);
    return (it != row.end() && it->is_string()) ? it->get<std::string>() : std::string();
  };
  std::vector<std::pair<int, json>> scored;
  int top = 0;
  if (rows.is_array()) {
    for (const json& row : rows) {
      std::string model = spaces.sub("", text::lower(field(row, "model")));
      std::string brand = spaces.sub("", text::lower(field(row, "brand")));
      std::string id = text::lower(field(row, "id"));
      int score = 0;
      if (text::len(model) >= 3 && flat.find(model) != std::string::npos) {
        score = 3;
      } else if (std::any_of(digits.begin(), digits.end(), [&](const std::string& d) {
                   return model.find(d) != std::string::npos || id.find(d) != std::string::npos;
                 })) {
        score = 2;
      } else if (text::len(brand) >= 3 && flat.find(brand) != std::string::npos) {
        score = 1;
      }
      if (score == 0) continue;
      top = std::max(top, score);
      scored.emplace_back(score, row);
    }
  }
  json out = json::array();
  for (const auto& [s, row] : scored)
    if (s == top) out.push_back(row);
  return out;
}

}  // namespace phone_apps
