#include "base/print.h"
#include "base/text.h"

#include <cstdio>
#include <mutex>
#include <typeinfo>
#include <cxxabi.h>

namespace print {
namespace {

std::mutex g_out;

// First `limit` code points of UTF-8 text (continuation bytes never start a code point).
std::string_view cut_cp(std::string_view s, std::size_t limit) {
  if (limit == 0) return s;
  std::size_t count = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (count == limit) return s.substr(0, i);
      ++count;
    }
  }
  return s;
}

bool key_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.';
}

// A run that looks like a credential: a vendor prefix, or long and mixing letters and digits.
bool looks_like_key(std::string_view run) {
  static constexpr std::string_view prefixes[] = {"gsk_", "AIza", "AQ.", "sk-", "AKIA", "ASIA", "xoxb-", "ABSK"};
  for (auto p : prefixes)
    if (run.size() >= 16 && run.substr(0, p.size()) == p) return true;
  if (run.size() < 24) return false;
  bool upper = false, lower = false, digit = false;
  for (char c : run) {
    upper |= (c >= 'A' && c <= 'Z');
    lower |= (c >= 'a' && c <= 'z');
    digit |= (c >= '0' && c <= '9');
  }
  return digit && (upper || lower) && (upper && lower);
}

}  // namespace

void line(std::string_view text) {
  std::lock_guard<std::mutex> lock(g_out);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void tagged(std::string_view tag, std::string_view text, std::size_t limit) {
  std::string out;
  out.reserve(tag.size() + text.size() + 4);
  out += '[';
  out += tag;
  out += "] ";
  out += cut_cp(redact(text), limit);
  line(out);
}

std::string describe(const std::exception& e) {
  int status = 0;
  const char* mangled = typeid(e).name();
  char* name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string kind = (status == 0 && name) ? name : mangled;
  std::free(name);
  auto colon = kind.rfind("::");
  if (colon != std::string::npos) kind = kind.substr(colon + 2);
  return kind + ": " + e.what();
}

std::string python_form(const std::exception& e) {
  std::string d = describe(e);
  return d.substr(0, d.find(':')) + "(" + text::repr(e.what()) + ")";
}

std::string redact(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (!key_char(text[i])) {
      out += text[i++];
      continue;
    }
    std::size_t j = i;
    while (j < text.size() && key_char(text[j])) ++j;
    std::string_view run = text.substr(i, j - i);
    // "Bearer <anything>" hides the token whatever it looks like.
    bool after_bearer = out.size() >= 7 && out.compare(out.size() - 7, 7, "Bearer ") == 0;
    out += (after_bearer || looks_like_key(run)) ? std::string("***") : std::string(run);
    i = j;
  }
  return out;
}

}  // namespace print
