// Spoken questions turned into search queries: the query builder, the web-question test, the
// short follow-ups and the subject taken from a model's reply.
#include <set>

#include "base/regex.h"
#include "base/text.h"
#include "core/language/grammar/grammar.h"
#include "core/language/tables/vocab.h"
#include "core/language/tables/words.h"
#include "core/skills/web/internal.h"
#include "core/skills/web/web.h"
#include "settings/config.h"

namespace web {

namespace {

using Row = std::pair<re::Pattern, const char*>;

const std::vector<Row>& WEB_MAP() {
  static const std::vector<Row> rows = [] {
    std::vector<Row> r;
    auto add = [&](const char* p, const char* w) { r.emplace_back(re::Pattern(p), w); };
    add(R"(\b(?:baidar|bedar|vedar|vaidar|wether|whether|wedar)\b)", "weather");
    add(R"(\b(?:indiya|indya|bharat)\b)", "india");
    add(R"(\b(?:red|ret|rait)\b(?=\s+(?:chala|chal|kya|kitna|kitne|hai|bata|batao))|(?<=\bka\s)(?:red|ret|rait)\b)", "rate");
    add(R"(\b(?:dizzle|dizel|dijal|deezal|dizal|deezel)\b)", "diesel");
    add(R"(\b(?:prais|praice|prise|prail|praise)\b)", "price");
    add(R"(\b(?:aaj|aj)\b)", "today");
    add(R"(\b(?:mausam|mosam|mausham)\b)", "weather");
    add(R"(\b(?:khabar\w*|samachar|samachaar)\b)", "news");
    add(R"(\b(?:sona|sone)\b)", "gold");
    add(R"(\b(?:chandi|chaandi)\b)", "silver");
    add(R"(\b(?:bhav|bhaav|daam|keemat|kimat|kimmat)\b)", "price");
    add(R"(\b(?:karet|karat|caret|carrot)\b)", "carat");
    add(R"(\b(?:tapman|taapman)\b)", "temperature");
    add(R"(\b(?:barish|baarish)\b)", "rain");
    add(R"(\brupaye\b)", "rupee");
    return r;
  }();
  return rows;
}

const re::Pattern& FILLER_RE() {
  static const re::Pattern p(
      R"(\b(?:vantorix|ostrel|please|plz|pls|zara|jara|mujhe|muje|mere|liye|bata|batao|batana|bataiye|bataye|batado|batade|bataen|btao|bta|bol|bolo|bolna|boliye|bolke|tell|me|mein|main|mai|ka|ki|ke|ko|kya|kyaa|hai|h|hain|he|tha|thi|kitna|kitni|kitne|kaisa|kaisi|kaise|kaun|kon|sa|si|se|par|pe|pr|search|online|internet|net|google|dekh|dekho|dekhke|dekhkar|dekhna|check|pata|lagao|laga|kar|karo|karke|karna|karne|kari|kare|karein|kardo|karde|kr|kro|do|de|dena|sir|bhai|yaar|yar|aur|and|bhi|wala|wali|wale|ek|the|a|an|of|is|are|was|what|whats|how|much|who|when|which|find|out|look|up|abhi|now|current|currently|on|for|in|about|bare|baare|upar|hoga|hogi|raha|rahi|rahe|you|can|could|i|want|to|know|kal|k|men|check|chek|chekar|checkar|live|laib|maro|chala|chal|raha|rahi|chalra|bhi|bata\s*bhi|ab|hi|ye|yeh|wo|woh|achchha|acha|achha|accha|aisa|aise|kare|karen|karo|batana|par|udar|udhar|lag|jaega|jayega)\b)",
      re::I);
  return p;
}

}  // namespace

const re::Pattern& WEB_OPEN_RE() {
  static const re::Pattern p(
      R"(\b(?:khol\w*|open|opening|chrome|browser|website|site|page|tab|link|youtube|play|chalao|chala\s*do|chalu\s*kar\w*|baja\w*|lagao|laga\s+do|whatsapp|message|messages|msg|call|bhej\w*|send|reply|instagram|facebook|phone|video|gaana|gana|song|app|install|download)\b)",
      re::I);
  return p;
}

std::string _web_query(const std::string& text) {
  static const re::Pattern time_re(R"(\b(?:aaj|aj|today|kal|yesterday|tomorrow|abhi|now|tonight|latest|20\d\d)\b)");
  static const re::Pattern lang_re(
      R"(\b(?:hindi|english|angrezi|hinglish)\s+(?:men|mein|me|main|mai)\s*(?:batana|batao|bata|bolo|bol)?\b)", re::I);
  static const re::Pattern metal(R"(\b(?:gold|sona|sone|silver|chandi|petrol|diesel|dollar)\b)");
  static const re::Pattern misheard_rate(R"(\b(?:ret|red|raid|rait|rete|reat)\b)");
  static const re::Pattern fuel(R"(\b(?:petrol|diesel|cng|lpg)\b)");
  static const re::Pattern fuel_rate(R"(\b(?:rate|rates|ret|red)\b)");
  static const re::Pattern dropped(R"([^\w\s.+-])");
  static const re::Pattern price_q(
      R"(\b(?:gold|silver|platinum|petrol|diesel|cng|lpg|rate|price|dollar|rupee|euro|bitcoin|crypto|sensex|nifty)\b)");
  static const re::Pattern news_q(R"(\b(?:news|headlines?)\b)");
  static const re::Pattern weather_q(R"(\b(?:weather|temperature|rain|forecast)\b)");
  static const re::Pattern score_q(R"(\b(?:score|scorecard|ipl)\b)");

  std::string s(1, ' ');
  s.append(text::lower(agent::_strip_wake(text))).append(1, ' ');
  s = agent::NOTEPADISH_RE().sub(" ", s);
  s = agent::WEB_WRITE_RE().sub(" ", s);
  bool had_time = time_re.search(s).has_value();
  s = lang_re.sub(" ", s);
  for (size_t i = 0; i < 5; ++i) s = WEB_MAP()[i].first.sub(WEB_MAP()[i].second, s);
  if (metal.search(s)) s = misheard_rate.sub("rate", s);
  if (fuel.search(s)) s = fuel_rate.sub("price", s);
  for (const auto& [p, w] : WEB_MAP()) s = p.sub(w, s);
  s = dropped.sub(" ", s);
  s = FILLER_RE().sub(" ", s);

  std::vector<std::string> words;
  for (const std::string& piece : text::split(s)) {
    std::string w = text::strip(piece, ".-");
    if ((text::len(w) >= 2 || all_digits(w)) && std::ranges::find(words, w) == words.end()) words.push_back(w);
  }
  std::vector<std::string> timew, kept;
  for (auto& w : words) (is_time_word(w) ? timew : kept).push_back(w);
  if (kept.empty()) return "";
  std::string q = text::join(kept, " ");
  bool price = price_q.search(q).has_value(), news = news_q.search(q).has_value(),
       weather = weather_q.search(q).has_value(), score = score_q.search(q).has_value();
  bool specific = false;
  for (const auto& w : kept) specific |= !is_plain_word(w) && !all_digits(w);
  if (weather && !specific) {
    std::string city = text::strip(config::get_str("home_city"));
    if (city.empty()) return "__CITY__";
    q += " " + city;
  }
  if ((price || news || weather || score) && !had_time && std::ranges::find(timew, "today") == timew.end())
    timew.push_back("today");
  if ((price || news) && !specific && std::ranges::find(kept, "india") == kept.end()) q += " India";
  for (const auto& w : timew) q += " " + w;
  return q;
}

std::optional<std::string> _web_question(const std::string& text) {
  static const re::Pattern search_ask(
      R"(\b(?:search|online|internet|google|net\s+(?:pe|par|se))\b.*\b(?:bata\w*|btao|bta|bol\w*|tell|pata\s+(?:kar|kr|lagao|laga)\w*)\b|\b(?:look\s+up|find\s+out)\b)",
      re::I);
  static const re::Pattern ask(
      R"(\b(?:bata\w*|btao|bta|bol\w*|tell|kya|kitna|kitni|kitne|kaisa|kaisi|kaun|kon|what|whats|how|who|when|which|aaj|aj|today|latest|current|abhi|now|check|chek|chekar|checkar|live|laib|search|maro)\b)",
      re::I);
  static const re::Pattern google_req(R"(\bgoogle\s+(?:pe|par|pr|me|mein|main)\b)");
  static const re::Pattern tell(R"(\b(?:bata\w*|btao|bta|tell|bol\w*)\b)");
  static const re::Pattern search_word(R"(\bsearch\b)");
  static const re::Pattern show(R"(\b(?:dikha\w*|show)\b)");
  static const re::Pattern site(R"(\b([a-z]+(?:\s+(?:store|maps))?)\s+(?:pe|par|pr|me|mein|main|on)\b)");

  std::string t = text::strip(agent::_strip_wake(text));
  std::string low = text::lower(t);
  size_t n = text::split(low).size();
  if (low.empty() || n > 25 || WEB_OPEN_RE().search(low)) return std::nullopt;
  if (google_req.search(low) && !tell.search(low)) return std::nullopt;
  if (search_word.search(low) && show.search(low)) return std::nullopt;
  if (auto m = site.search(low); m && agent::SEARCH_URLS.contains(m->group(1)) && m->group(1) != "google")
    return std::nullopt;
  bool asked = search_ask.search(low).has_value();
  bool topical = agent::WEB_TOPIC_RE().search(low) && (ask.search(low) || n <= 5);
  if (!asked && !topical) return std::nullopt;
  std::string q = _web_query(t);
  if (q.empty()) return std::nullopt;
  return q;
}

std::optional<std::string> _web_followup(const std::string& text) {
  static const re::Pattern follow(R"(^\W*(?:aur|or|and|what\s+about|how\s+about|uska|iska|unka|inka)\b)", re::I);
  static const re::Pattern follow_ask(
      R"(\?|\b(?:kya|kitna|kitne|kitni|kaisa|kaisi|kaun|kon|price|rate|daam|batao|bata|what|how|which|ka|ki|ke|wala|wali|wale)\b)",
      re::I);
  static const re::Pattern action(R"(\b(?:kar\w*|kro|karo|khol\w*|open|bhej\w*|chala\w*|laga\w*|bana\w*|likh\w*|order|kharid\w*)\b)",
                                  re::I);
  static const re::Pattern excuse(R"(\b(?:kitna|kitne|kitni|price|rate|daam)\b)", re::I);
  static const re::Pattern pricey_re(R"(\b(?:kitne|kitna|kitni|price|rate|daam|cost|ka\s+hai)\b)", re::I);
  static const re::Pattern continuing(R"(\b(?:weather|temperature|rain|forecast|news|headlines?)\b)");
  static const std::set<std::string, std::less<>> kind_words = {
      "gold",   "silver", "platinum", "petrol",  "diesel", "cng",  "lpg",     "rate",        "price", "dollar",
      "rupee",  "euro",   "bitcoin",  "sensex",  "nifty",  "news", "weather", "temperature", "score", "ipl"};
  static const std::set<std::string, std::less<>> dropped = {"today", "india", "wala", "wali", "wale", "uska",
                                                             "iska",  "unka",  "inka", "kitne", "kitna", "kitni"};
  static const std::set<std::string, std::less<>> goods = {"petrol", "bitcoin", "cng",      "diesel", "dollar",
                                                           "sensex", "nifty",   "lpg",      "euro",   "platinum",
                                                           "gold",   "silver",  "rupee"};

  std::string prev = _fresh_subject("web", 300);
  std::string t = text::strip(agent::_strip_wake(text));
  size_t n = text::split(t).size();
  if (prev.empty() || t.empty() || n > 9 || WEB_OPEN_RE().search(text::lower(t))) return std::nullopt;
  if (!follow.search(t)) return std::nullopt;
  if (!follow_ask.search(t) && n > 3) return std::nullopt;
  if (action.search(t) && !excuse.search(t)) return std::nullopt;
  std::string pq = topic_query();
  std::string prev_q = text::lower(pq.empty() ? prev : pq);
  std::string fresh = _web_query(t);
  if (fresh == "__CITY__") fresh = "";
  std::vector<std::string> words, kinds;
  for (std::string& w : text::split(fresh))
    if (!dropped.contains(text::lower(w))) words.push_back(std::move(w));
  for (std::string& w : text::split(prev_q))
    if (kind_words.contains(w)) kinds.push_back(std::move(w));
  auto has_goods = [&](const std::vector<std::string>& v) {
    return std::ranges::any_of(v, [&](const std::string& w) { return goods.contains(text::lower(w)); });
  };
  bool new_goods = has_goods(words);
  if (new_goods) std::erase_if(kinds, [&](const std::string& w) { return goods.contains(w); });
  bool pricey = pricey_re.search(t).has_value();
  std::vector<std::string> seq;
  if (continuing.search(prev_q) || has_goods(kinds) || new_goods) {
    seq = words;
    seq.insert(seq.end(), kinds.begin(), kinds.end());
  } else {
    seq = text::split(_product_of(prev_q));
    if (pricey || text::contains(prev_q, "price")) seq.push_back("price");
    seq.insert(seq.end(), words.begin(), words.end());
  }
  std::vector<std::string> q_words;
  std::set<std::string> taken;
  for (const std::string& w : seq)
    if (taken.insert(text::lower(w)).second) q_words.push_back(w);
  if (words.empty() && kinds.empty()) return std::nullopt;
  std::string q = text::strip(text::join(q_words, " "));
  if (q.empty()) return std::nullopt;
  bool news_kind = std::ranges::find(kinds, "news") != kinds.end();
  if (has_goods(kinds) || new_goods || news_kind) {
    bool all_plain = std::ranges::all_of(
        words, [](const std::string& w) { return is_plain_word(text::lower(w)) || all_digits(w); });
    if (!text::contains(text::lower(q), "india") && all_plain) q += " India";
  }
  return q + " today";
}

std::string _subject_from_reply(const std::string& reply) {
  static const re::Pattern run(R"(\b([A-Z][A-Za-z0-9.&'-]+(?:\s+[A-Z][A-Za-z0-9.&'-]+){0,3}))");
  static const std::set<std::string> skip = [] {
    std::set<std::string> s = {"They", "What",  "Done", "Thanks", "Great", "And",   "Is",   "There", "The",
                               "According", "It", "Vantorix", "Yes", "Well", "Okay", "Here", "So",   "Today",
                               "That", "Sorry", "Hello", "I",    "Thank", "Ok",    "This", "Hi",   "But",
                               "He",   "Sure",  "Would", "She",  "Hey",   "Do",    "Are",  "Sir",  "No"};
    if (std::string name = config::display_name(); !name.empty()) s.insert(name);
    return s;
  }();
  for (const std::string& r : run.findall(reply)) {
    std::vector<std::string> kept;
    for (std::string& w : text::split(r))
      if (!skip.contains(w)) kept.push_back(std::move(w));
    std::string joined = text::join(kept, " ");
    if (!kept.empty() && text::len(joined) >= 3) return joined;
  }
  return "";
}

}  // namespace web
