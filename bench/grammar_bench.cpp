// Time per utterance of the command grammar: every grammar function over a corpus of the
// utterances its rules are written for. Run: build with -DVTX_BENCH=ON, then bench/grammar_bench.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/text.h"
#include "core/agent/neighbours.h"
#include "core/language/grammar/grammar.h"

namespace {

const char* const kCorpus[] = {
    "",
    "...",
    "bhejo",
    "message bhej do na",
    "hello",
    "ok",
    "the end",
    "main kal aaunga",
    "youtube kholo",
    "kholo youtube",
    "open chrome",
    "next time milte hain",
    "band kar do",
    "camera band karo",
    "camera band kar do",
    "gaana bajao",
    "song stop karo",
    "is the app open",
    "app kaisa hai",
    "skip",
    "stop",
    "ruk",
    "please play the song that we heard at the party yesterday",
    "message bhej do na please kar do",
    "YouTube KHOLO",
    "Tarun ki chat kholo",
    "Tarun ka chat open karo",
    "Open Tarun Chat",
    "open chat with Tanvi",
    "Nirav ke messages padho",
    "mummy se baat",
    "open family group chat",
    "Tarun!!! ki chat kholo",
    "Meena's chat open karo",
    "Tarun & Meena chat kholo",
    "Tarun-Meena ki chat",
    "naya message kisne bheja",
    "latest video dikhao",
    "Tarun ka status dikhao",
    "kholo",
    "A chat kholo",
    "open chat with my very long named office colleagues group",
    "example dot com khol",
    "Example Dot Com",
    "www dot example dot com",
    "w w w dot example dot com",
    "www.example.com",
    "triple w dot example dot org",
    "www dot my example dot org",
    "ex ample dot in",
    "99 example dot com",
    "example's dot org",
    "my-example dot in",
    "example dot co dot in",
    "example dot co",
    "mail dot example dot com",
    "example dot company",
    "example dot com pe jao",
    "ab dot com",
    "x dot ai",
    "example kholo",
    "open example dot com",
    "vantorix please open my shop dot in",
    "arre bhai go to example dot org",
    "open dot com",
    "phone mode on karo",
    "phone pe focus kar",
    "sirf phone pe kaam karo",
    "mobile mode onkaro",
    "phone moron",
    "phone mode chalu karo",
    "switch to pc",
    "laptop mode",
    "only pc",
    "windows mode",
    "phone mode off kar do",
    "phone mode band karo",
    "phone mode disable",
    "phone mode hatao",
    "switch off phone",
    "pc mode off",
    "pc mode nikal do",
    "phone 2 mode",
    "vantorix phone mode",
    "phone pe youtube kholo",
    "phone aur pc mode",
    "mode",
    "phone",
    "phone mode karo na",
    "phone band karke pc pe shift karo",
    "phone mode \xe0\xa4\x9a\xe0\xa4\xbe\xe0\xa4\xb2\xe0\xa5\x82",
    "youtube kholo phone par",
    "open youtube on the phone",
    "mobile mein whatsapp kholo",
    "phone pe hi chalao",
    "call on mobile",
    "phone pe phonepe kholo",
    "on phone",
    "phone karo",
    "phonepe kholo",
    "smartphone pe kholo",
    "on the phones",
    "youtube on the pc",
    "play rainy evening lofi on youtube",
    "open youtube and play rainy evening lofi",
    "youtube pe lo-fi chalao",
    "kholo lo-fi beats",
    "chala do rain sounds",
    "put on jazz track",
    "play 90's hits",
    "ostrel play karo monsoon melody!",
    "yt pe rock & roll songs laga do",
    "you tube pe arijit ke gaane",
    "vantorix gaana sunao",
    "mujhe koi badhiya sa gaana sunao",
    "youtube",
    "3",
    "2nd wala",
    "20",
    "21",
    "0",
    "number 25",
    "the 3rd one",
    "10:30",
    "in 2024 the 3rd",
    "25 me se 3",
    "3x",
    "a3",
    "\xe0\xa5\xa9",
    "\xe0\xa5\xa7\xe0\xa5\xa8",
    "number do",
    "option tu",
    "no. do",
    "no one",
    "numbr chaar",
    "option please",
    "teesra",
    "pehli wali",
    "chhe",
    "seventh",
    "das",
    "dashboard",
    "fourteen",
    "sat",
    "second one",
    "third one",
    "teesra ya pehla",
    "Nirmal aur Devika",
    "Devika or Soham",
    "Devika evam Soham",
    "Devika + Soham",
    "Devika Soham",
    "Nirmal Joshi and Soham",
    "Devika, Soham & Nirmal Joshi",
    "Devika AUR Soham, Devika",
    "Devika",
    "Nirmal Joshi",
    "Devika aur Devika",
    "Devika aur office",
    "Tarun ko message bhejo ki main late aaunga",
    "Tarun ko whatsapp karo meeting kal hai",
    "Tarun ko bolo ki khana kha lo",
    "Tarun ko message kar de ki aa ja",
    "Tarun kho msg bhejo good night",
    "TARUN KO MESSAGE BHEJO KI HELLO",
    "Tarun ko message bhejo that I will call you tonight after the match",
    "Tarun ko message bhejo with love",
    "Tarun ko message bhejo main   aa raha hoon",
    "Tarun ko message bhejo ki main aa raha hoon, bhej do.",
    "Tarun ko message bhejo ki hello na",
    "Tarun ko message bhejo ki ok bhejo",
    "Tarun ko message karo ki kal milte hain aur Meena ko bolo hello",
    "Tarun ko bolo new phone liya",
    "bhai ko message bhejo ki aaj party hai",
    "message Tarun I am coming",
    "whatsapp to my mummy call me back",
    "text my papa reached home",
    "Tarun ko main aa raha hoon bhej do",
    "Tarun ko happy birthday bolo",
    "Tanvi ko kal milte hain message kar do please",
    "Tarun aur Meena ko party at eight bhej do",
    "Tarun ko message bhejo",
    "Tarun ko message bhejo ki bhejo",
    "Tarun ko do minute me aata hu",
    "Tarun ko message bhejo ki kya aaya",
    "Tarun ko message bhejo ki naya kya hai",
    "Tarun ko message bhejo ki youtube kholo",
    "message the group hello",
    "mera ko message bhejo hi",
    "x ko message bhejo good night",
    "Nirav ko hello bhej do",
    "Tarun ko happy new year bhej do",
    "Tarun ko message bhejo.",
    "Tarun ko message karo na please",
    "Tarun kho msg kar do yaar",
    "bhai Tarun ko whatsapp karo",
    "mummy ko bolo",
    "Tarun ko do",
    "Tarun ko kar do",
    "Tarun ko message bhejo hello",
    "naya wale ko message bhejo",
    "yaar ko message bhejo",
    "x ko message karo",
    "isko message bhejo ki main aa raha hoon",
    "reply karo ok done",
    "type hello",
    "send hello",
    "jawab do theek hai",
    "usko bolo ki kal aana",
    "message me likho good morning sir",
    "send me the file please",
    "likho that I am busy",
    "whatsapp hello there",
    "reply karo ok   done",
    "whatsapp kholo",
    "send open karo",
    "whatsapp Tarun",
    "wa hello",
    "message karo",
    "text bhai",
    "reply karo naya kya aaya",
    "bhejo youtube kholo",
    "send",
    "chrome open karo",
    "chrome khol do",
    "mera whatsapp kholo please",
    "pc mein chrome kholo",
    "vantorix chrome kholo",
    "open krome",
    "notpad chalu karo",
    "please open the setting",
    "Open Spotifi",
    "launch settings app",
    "open the calculator app",
    "whatsapp kholo aur message bhejo",
    "paint open notepad",
    "xyz open abc",
    "open youtube and play music",
    "maine jo kharida tha wo amazon open karo",
    "open",
    "start",
    "open a",
    "youtube dikhao",
    "login button pe click karo",
    "Login pe click karo",
    "second option pe click karo",
    "pehle wale pe tap karo",
    "3 number pe click karo",
    "Q&A button dabao",
    "Wi-Fi pe tap karo",
    "Sign in, please click",
    "left wale button pe click karo",
    "right side wala option tap karo",
    "press enter",
    "click karo",
    "uspe click karo",
    "ok pe click karo",
    "clicking the banner",
    "open settings",
    "Vantorix",
    "VANTORIX",
    "hey vantorix, youtube kholo",
    "ok vanto: time kya hai",
    "vanto-bhai, chrome kholo",
    "vantorix vantorix open chrome",
    "hey ostrel bro, chrome kholo",
    "suno yaar... chrome kholo",
    "arre bhai vantorix sun, gaana bajao",
    "bhai ko message bhejo",
    "sun ke batao",
    "are you there",
    "chalo ok, bye",
    "okay",
    "youtube kholo vantorix",
    "Vantorixbhai chrome",
    "  jaa ke  dekho  ",
    "Tarun ko",
    "bhai Tarun ko bhi",
    "  arre   Meena   ki  ",
    "Tarun kobhi",
    "Nirav KO",
    "Bhai ko",
    "Tarun ka ko",
    "yaar",
    "Tarun ko message bhejo ki main late hoon",
    "amazon dot com khol",
    "whatsapp chalu karo",
    "kya aaya",
    "inbox check karo na",
    "kya hua",
    "hey vantorix, phone pe youtube kholo",
    "arre yaar vantorix, chrome kholo",
    "suno bhai, Meena ko message bhejo ki kal milte hain",
    "ok ostrel: number teen",
    "vantorix sirf phone pe kaam karo",
    "please open youtube on the phone",
    "meridukaan dot com kholo",
    "pehla wala",
    "option 2"};

const std::vector<std::string>& corpus() {
  static const std::vector<std::string> c(std::begin(kCorpus), std::end(kCorpus));
  return c;
}

void setup_neighbours() {
  static bool done = false;
  if (done) return;
  done = true;
  agent::set_contacts(std::make_shared<agent::BookInMemory>(std::vector<std::string>{
      "Tarun", "Meena", "Tanvi", "mummy", "papa", "Nirmal Joshi", "Devika", "Soham"}));
}

const nlohmann::ordered_json& sites() {
  static const nlohmann::ordered_json s =
      nlohmann::ordered_json::array({"example.in", "meridukan.com", "shopkart.in"});
  return s;
}

// Every grammar function on one utterance, as the router and the skills call them.
size_t run_all(const std::string& orig) {
  size_t sink = 0;
  std::string t = agent::_strip_wake(orig);
  std::string low = text::lower(t);
  sink += agent::_clean_name(t).size();
  sink += agent::_parse_send(t).has_value();
  sink += agent::_parse_send_noargs(t).has_value();
  sink += agent::_parse_open_send(t).has_value();
  sink += agent::_is_junk_message(t);
  sink += agent::_chat_name(t).size();
  sink += agent::_raw_key(t).size();
  sink += agent::_known_contact(t).has_value();
  sink += agent::_split_recipients(t).has_value();
  sink += agent::_phone_knows(t);
  sink += agent::_pick_number(low).value_or(0);
  sink += agent::_song_query(low).size();
  if (auto d = agent::_spoken_domain(t)) sink += agent::_known_site(*d, sites()).has_value();
  sink += agent::_app_target(t).has_value();
  sink += agent::_click_target(t).has_value();
  sink += agent::_focus_command(low).has_value();
  sink += agent::_phone_focused(low);
  sink += agent::_strip_phone_at(low).has_value();
  return sink;
}

void BM_GrammarPerUtterance(benchmark::State& state) {
  setup_neighbours();
  const auto& c = corpus();
  for (auto _ : state)
    for (const std::string& u : c) benchmark::DoNotOptimize(run_all(u));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * c.size()));
  state.counters["per_utterance"] = benchmark::Counter(
      static_cast<double>(c.size()), benchmark::Counter::kIsIterationInvariantRate |
                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_GrammarPerUtterance)->Unit(benchmark::kMillisecond);

// One pass of the corpus per function group, to see where the time goes.
template <class F>
void per_function(benchmark::State& state, F f) {
  setup_neighbours();
  std::vector<std::string> lows;
  for (const std::string& u : corpus()) lows.push_back(text::lower(u));
  for (auto _ : state)
    for (const std::string& u : lows) benchmark::DoNotOptimize(f(u));
  state.counters["per_utterance"] = benchmark::Counter(
      static_cast<double>(lows.size()), benchmark::Counter::kIsIterationInvariantRate |
                                            benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE(per_function, strip_wake, [](const std::string& u) { return agent::_strip_wake(u); });
BENCHMARK_CAPTURE(per_function, parse_send, [](const std::string& u) { return agent::_parse_send(u); });
BENCHMARK_CAPTURE(per_function, split_recipients,
                  [](const std::string& u) { return agent::_split_recipients(u); });
BENCHMARK_CAPTURE(per_function, pick_number, [](const std::string& u) { return agent::_pick_number(u); });
BENCHMARK_CAPTURE(per_function, song_query, [](const std::string& u) { return agent::_song_query(u); });
BENCHMARK_CAPTURE(per_function, spoken_domain,
                  [](const std::string& u) { return agent::_spoken_domain(u); });
BENCHMARK_CAPTURE(per_function, app_target, [](const std::string& u) { return agent::_app_target(u); });
BENCHMARK_CAPTURE(per_function, focus_command,
                  [](const std::string& u) { return agent::_focus_command(u); });

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  // The figure on one line: the whole grammar, per utterance, over repeated passes.
  setup_neighbours();
  const auto& c = corpus();
  size_t sink = 0;
  for (const std::string& u : c) sink += run_all(u);  // warm the compiled patterns
  const int passes = 20;
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < passes; ++i)
    for (const std::string& u : c) sink += run_all(u);
  double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
  std::printf("[bench] grammar: %.1f us per utterance (%zu utterances x %d passes, checksum %zu)\n",
              us / (static_cast<double>(c.size()) * passes), c.size(), passes, sink);
  return 0;
}
