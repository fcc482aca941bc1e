// The web page of the assistant's Chrome as a replay drives it over DevTools: the page target,
// one evaluation, navigation, one recorded tap or typing step, and the page's short texts.
#include "base/json_io.h"
#include "base/text.h"
#include "core/agent/watchers_face.h"
#include "core/learned/learned.h"
#include "core/pc/pc.h"

namespace learned {

namespace {

// Finds the element a locator names, scrolls it to the middle and does the page side of the
// step; the answer tells the host where to click or whether to insert text.
const char* const ACT_JS = R"JS((function(by, val, what, text){
  var vis = function(e){ var r = e.getBoundingClientRect(); return r.width > 0 && r.height > 0; };
  var txt = function(e){ return ((e.innerText || e.textContent || '') + '').trim().replace(/\s+/g, ' '); };
  var off = function(e){ return !!(e.disabled || e.getAttribute('aria-disabled') === 'true'); };
  var el = null, all, i;
  try {
    if (by === 'id') el = document.getElementById(val);
    else if (by === 'name' || by === 'aria' || by === 'placeholder') {
      var attr = by === 'aria' ? 'aria-label' : by;
      all = document.querySelectorAll('[' + attr + ']');
      for (i = 0; i < all.length && !el; i++) if (all[i].getAttribute(attr) === val) el = all[i];
    } else if (by === 'role') {
      all = document.querySelectorAll('[role="' + val.replace(/"/g, '\\"') + '"]');
      for (i = all.length - 1; i >= 0 && !el; i--) if (vis(all[i])) el = all[i];
    } else if (by === 'css') el = document.querySelector(val);
    else if (by === 'text') {
      all = document.querySelectorAll('body *');
      var best = null;
      for (i = 0; i < all.length; i++) {
        var t = txt(all[i]);
        if (off(all[i]) || !t) continue;
        if (t === val) { el = all[i]; break; }
        if (t.indexOf(val) >= 0 && (!best || t.length < txt(best).length)) best = all[i];
      }
      if (!el) el = best;
    }
  } catch (err) { return JSON.stringify({ok: false, why: 'locator: ' + err}); }
  if (!el) return JSON.stringify({ok: false, why: 'nahi mila'});
  el.scrollIntoView({block: 'center', inline: 'center'});
  if (what === 'type') {
    el.focus();
    if (el.isContentEditable) {
      var range = document.createRange(); range.selectNodeContents(el);
      var sel = window.getSelection(); sel.removeAllRanges(); sel.addRange(range);
      return JSON.stringify({ok: true, insert: true});
    }
    var proto = el instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
    var desc = Object.getOwnPropertyDescriptor(proto, 'value');
    if (desc && desc.set && (el instanceof HTMLInputElement || el instanceof HTMLTextAreaElement)) desc.set.call(el, text);
    else el.value = text;
    el.dispatchEvent(new Event('input', {bubbles: true}));
    el.dispatchEvent(new Event('change', {bubbles: true}));
    return JSON.stringify({ok: true});
  }
  var target = el.closest('a,button,[role=button],[role=link],[role=row],[role=listitem],[onclick],li') || el;
  if (off(target)) {
    var same = null, want = txt(target);
    all = document.querySelectorAll('button,a,[role=button]');
    for (i = 0; i < all.length && !same; i++) if (all[i] !== target && !off(all[i]) && txt(all[i]) === want) same = all[i];
    if (!same) return JSON.stringify({ok: false, why: 'button band hai'});
    target = same;
  }
  var r = target.getBoundingClientRect(), x = r.left + r.width / 2, y = r.top + r.height / 2;
  var opts = {bubbles: true, cancelable: true, clientX: x, clientY: y, button: 0};
  ['pointerdown', 'mousedown', 'pointerup', 'mouseup', 'click'].forEach(function(k){
    var E = k.indexOf('pointer') === 0 && window.PointerEvent ? PointerEvent : MouseEvent;
    target.dispatchEvent(new E(k, opts));
  });
  return JSON.stringify({ok: true, x: x, y: y});
}))JS";

// The visible short texts of the page, each once, in document order.
const char* const TEXTS_JS = R"JS((function(){
  var out = [], seen = {};
  var all = document.querySelectorAll('[role=row],[role=gridcell],[role=listitem],li,a,span,div');
  for (var i = 0; i < all.length && out.length < 200; i++) {
    var r = all[i].getBoundingClientRect();
    if (r.width < 40 || r.height < 12 || r.top < 0) continue;
    var t = ((all[i].innerText || '') + '').trim().replace(/\s+/g, ' ');
    if (!t || t.length > 60 || seen[t]) continue;
    seen[t] = 1; out.push(t);
  }
  return JSON.stringify(out);
})())JS";

// DevTools reports a refused command inside its reply, as an "error" member, so it is turned into
// an exception here; web_act catches it and hands the text back as the step's reason.
json command(const std::string& ws, const std::string& method, const json& params) {
  json reply = pc::cdp_call(ws, method, params, 12, 12);
  if (reply.contains("error")) throw std::runtime_error(method + " failed: " + reply["error"].dump());
  return reply;
}

}  // namespace

// The first hook that is set takes the whole navigation: WEB_GOTO_FN, then pc::CDP_GOTO_FN, then
// the real pc::cdp_goto.
void web_goto(int port, const std::string& url, double wait) {
  if (WEB_GOTO_FN) return WEB_GOTO_FN(port, url, wait);
  if (pc::CDP_GOTO_FN) return pc::CDP_GOTO_FN(port, url, wait);
  pc::cdp_goto(port, url, wait);
}

// Does one recorded step in two halves: ACT_JS locates the element and does the page side, then
// its answer decides whether text input or a mouse click is added over DevTools. Returns {true,
// ""} or {false, reason}. An exception inside the try becomes the reason; one from looking up the
// tab goes to the caller.
std::pair<bool, std::string> web_act(int port, const std::string& by, const std::string& val, const std::string& what,
                                     const std::string& text, bool exact) {
  if (WEB_ACT_FN) return WEB_ACT_FN(port, by, val, what, text);
  // With watchers installed the whole step is theirs, and exact is passed on this route alone.
  if (seams::watchers.installed()) return seams::watchers->web_step(port, by, val, what, text, exact);
  std::string ws = pc::cdp_web_tab(port, 8).socket;
  try {
    // ACT_JS is a function in brackets, so appending an argument list calls it. Dumping each value
    // as JSON makes it a quoted JavaScript string: the text say "hi" goes in as "say \"hi\"", so a
    // quote in a name cannot end the argument early.
    std::string call = std::string(ACT_JS) + "(" + json(by).dump() + "," + json(val).dump() + "," + json(what).dump() +
                       "," + json(text).dump() + ")";
    json v = pc::cdp_eval(ws, call, 12, true);
    // The script answers through JSON.stringify, so a string is expected. Anything else, or a
    // string that does not parse, leaves null here and is refused by the object check.
    json r = v.is_string() ? json_io::parse(v.get<std::string>()).value_or(json()) : json();
    if (!r.is_object()) return {false, "the page gave no answer"};
    if (!r.value("ok", false)) return {false, r.value("why", std::string("nahi mila"))};
    // Asked for when typing into a contenteditable element. The script has focused it and selected
    // its whole content, so the inserted text replaces the old; other elements already had their
    // value set in the page.
    if (r.value("insert", false)) command(ws, "Input.insertText", {{"text", text}});
    // A tap answers with the middle of its target in viewport pixels: a box at left 0, top 30, 300
    // wide and 30 high gives x 150, y 45. Typing answers carry no x and y and skip the mouse.
    if (r.contains("x") && r.contains("y")) {
      json at = {{"x", r["x"]}, {"y", r["y"]}, {"button", "left"}, {"clickCount", 1}};
      json down = at, up = at;
      down["type"] = "mousePressed";
      up["type"] = "mouseReleased";
      command(ws, "Input.dispatchMouseEvent", down);
      command(ws, "Input.dispatchMouseEvent", up);
    }
    return {true, ""};
  } catch (const std::exception& e) {
    return {false, text::cut(std::string(e.what()), 80)};
  }
}

// Runs TEXTS_JS in the web tab and returns its list. Failures are thrown, so a caller can tell a
// broken answer from a page without short texts.
std::vector<std::string> _page_texts(int port) {
  if (PAGE_TEXTS_FN) return PAGE_TEXTS_FN(port);
  json v = pc::cdp_eval(pc::cdp_web_tab(port, 8).socket, TEXTS_JS, 15);
  // A result that is no string, or an empty one, counts as an empty list; a string that is not a
  // JSON list still throws below.
  std::string raw = v.is_string() && !v.get<std::string>().empty() ? v.get<std::string>() : "[]";
  std::optional<json> list = json_io::parse(raw, json_io::OUTSIDE_DEPTH);
  if (!list || !list->is_array()) throw std::runtime_error("the page's texts are not a JSON list");
  std::vector<std::string> out;
  for (const json& t : *list)
    if (t.is_string()) out.push_back(t.get<std::string>());
  return out;
}

}  // namespace learned
