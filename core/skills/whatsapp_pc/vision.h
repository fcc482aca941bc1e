#pragma once
// Screenshot vision of the PC screen: a vision model answers questions about a grab of the
// whole primary screen, finds a described element on it (on a 0-1000 grid of the picture),
// clicks it and reads text off it.
//
// Groq's vision model answers when it is set up, else Gemini with each key in turn. Reading
// failures are flags, not exceptions: _safe keeps the last one in last_error() and blind()
// tells an empty answer from an unseen screen. Everything runs on the caller's thread.
#include <exception>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/agent/whatsapp_pc_face.h"
#include "core/brains/brain_gemini.h"
#include "core/pc/pc.h"
#include "core/skills/whatsapp_pc/image.h"

namespace vision {

// The screen grab itself (tests put a picture here); empty: the platform's grab.
inline std::function<Image()> GRAB_FN;

// ---- model clients, capture and look
// The Gemini client of the key at min(index, keys - 1), made once per key; throws "no gemini key
// configured" when there is no key.
brain_gemini::Client _cli(size_t index = 0);
std::string _png(const Image& img);
// Brings the user's working window forward when the assistant covers it, then grabs the screen.
Image grab();
// One prompt about one picture; the reply stripped. Throws the last Gemini failure.
std::string _look(const Image& img, const std::string& prompt, int max_tokens = 300);
// The same for a picture that is PNG bytes already (a phone's screenshot file).
std::string _look_png(const std::string& png, const std::string& prompt, int max_tokens = 300);
std::string last_error();
void _set_last_error(const std::string& text);
bool blind();
// Python's truth of a JSON value: how the models' "found" flags are read.
bool truthy(const nlohmann::json& v);
// Forgets the clients and the last failure (tests; the settings changed).
void _reset_for_tests();

// fn's result, or `fallback` when it throws; the failure is kept and printed.
void _failed(const std::exception& e);
template <class T, class Fn>
T _safe(Fn&& fn, T fallback) {
  try {
    T out = fn();
    _set_last_error("");
    return out;
  } catch (const std::exception& e) {
    _failed(e);
    return fallback;
  }
}

// ---- element location
struct Found {
  double x = 0;
  double y = 0;
  std::string label;
  bool operator==(const Found&) const = default;
};
extern const char* const LOCATE_PROMPT;
std::optional<Found> _locate(const std::string& instruction, const Image& img);
// A second look on a doubled crop around the first answer; the point on the whole image's grid.
std::optional<Found> _locate_zoom(const std::string& instruction, const Image& img);
// Grid point -> whole screen pixels of the primary screen (cut toward zero, not clamped).
std::pair<int, int> _scale(double x, double y);

// ---- click and read tools
pc::Clicked see_and_click(const std::string& instruction, bool dbl = false);
// Scrolls down and looks again, up to `tries` times; scrolled back when it stays unseen.
pc::Clicked find_and_click(const std::string& instruction, int tries = 3, bool dbl = false);
bool click_at(double x, double y);
// The text asked for, or "NONE" (not visible, or the read failed: ask blind()).
std::string read_text(const std::string& instruction);
seams::ScreenRead inspect(const std::string& question);
std::string see_screen();

}  // namespace vision
