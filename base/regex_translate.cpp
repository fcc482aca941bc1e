/*
 * Walks the pattern once from left to right, copying it out and rewriting only the few constructs
 * PCRE2 would read in another way. The same walk tracks character classes and verbose comments,
 * since a parenthesis there opens no group. Capturing groups are numbered in the order of their
 * opening parentheses, and a stack of the open ones gives each its nearest capturing parent. No
 * syntax is checked here: an unbalanced parenthesis is copied as it stands.
 */
#include "base/regex_translate.h"

#include <algorithm>
#include <cctype>

namespace re::detail {
namespace {

bool is_hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

Scan translate(std::string_view p, bool verbose) {
  Scan r;
  std::string& out = r.out;
  out.reserve(p.size() + 8);
  if (!verbose && p.size() > 2 && p.substr(0, 2) == "(?") {
    // Global inline flags such as (?ix) at the very start.
    size_t k = 2;
    while (k < p.size() && std::isalpha(static_cast<unsigned char>(p[k]))) {
      if (p[k] == 'x') verbose = true;
      ++k;
    }
    // Letters count as flags only when a closing parenthesis ends them: (?x) turns verbose on,
    // while (?x:a) stops at the colon and leaves it off.
    if (k >= p.size() || p[k] != ')') verbose = false;
  }
  std::vector<int> open;       // stack of group numbers (0 for a non-capturing group)
  int groups = 0;
  bool in_class = false;
  size_t class_start = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    char c = p[i];
    if (c == '\\' && i + 1 < p.size()) {
      char e = p[i + 1];
      if (e == 'u' && i + 6 <= p.size() && is_hex(p[i + 2]) &&
          is_hex(p[i + 3]) && is_hex(p[i + 4]) && is_hex(p[i + 5])) {
        out += "\\x{";
        out.append(p.substr(i + 2, 4));
        out += '}';
        i += 5;
        continue;
      }
      if (e == 'U' && i + 10 <= p.size() &&
          std::all_of(p.begin() + i + 2, p.begin() + i + 10, is_hex)) {
        out += "\\x{";
        out.append(p.substr(i + 2, 8));
        out += '}';
        i += 9;
        continue;
      }
      if (e == 'v') {
        // PCRE2 takes \v for any vertical whitespace, Python for U+000B alone.
        out += "\\x0b";
      } else if (e == 'Z' && !in_class) {
        out += "\\z";
      } else if (e == 's') {
        // Python's \s also holds the information separators and NEL.
        out += in_class ? "\\s\\x1c-\\x1f\\x85" : "[\\s\\x1c-\\x1f\\x85]";
      } else if (e == 'S' && !in_class) {
        out += "[^\\s\\x1c-\\x1f\\x85]";
      } else {
        // Both characters go out together, so an escaped bracket or parenthesis is never taken for
        // syntax.
        out += c;
        out += e;
      }
      ++i;
      continue;
    }
    if (in_class) {
      if (c == ']' && i > class_start) in_class = false;
      out += c;
      continue;
    }
    if (c == '[') {
      in_class = true;
      out += c;
      size_t k = i + 1;
      if (k < p.size() && p[k] == '^') out += p[k++];
      if (k < p.size() && p[k] == ']') out += p[k++];  // a leading ] is a member
      class_start = k;
      i = k - 1;
      continue;
    }
    if (verbose && c == '#') {
      size_t nl = p.find('\n', i);
      size_t stop = nl == std::string_view::npos ? p.size() : nl;
      out.append(p.substr(i, stop - i));
      // The loop's ++i then lands on the newline, which is copied as an ordinary character.
      i = stop - 1;
      continue;
    }
    if (c == '{' && i + 1 < p.size() && p[i + 1] == ',') {
      // Python reads {,n} as {0,n}.
      size_t k = i + 2;
      while (k < p.size() && std::isdigit(static_cast<unsigned char>(p[k]))) ++k;
      if (k < p.size() && p[k] == '}') {
        out += "{0,";
        // The slice holds the digits and the closing brace: for {,2} its length is 2, "2}", which
        // gives {0,2}.
        out.append(p.substr(i + 2, k - i - 1));
        i = k;
        continue;
      }
    }
    if (c == '(') {
      bool capturing;
      if (i + 1 < p.size() && p[i + 1] == '?') {
        std::string_view rest = p.substr(i + 2);
        capturing = (rest.substr(0, 2) == "P<") || rest.substr(0, 1) == "'" ||
                    (rest.substr(0, 1) == "<" && rest.substr(0, 2) != "<=" &&
                     rest.substr(0, 2) != "<!");
      } else if (i + 1 < p.size() && p[i + 1] == '*') {
        capturing = false;  // PCRE2 verbs such as (*UTF)
      } else {
        capturing = true;
      }
      if (capturing) {
        ++groups;
        int up = 0;
        // Zeros are passed over, so in (a(?:(b))) group 2 has parent 1; a group with no capturing
        // one around it gets 0.
        for (auto it = open.rbegin(); it != open.rend(); ++it)
          if (*it) {
            up = *it;
            break;
          }
        r.parent.push_back(up);
        open.push_back(groups);
      } else {
        // Keeps the stack level with the parentheses, so the matching ) pops this entry and not a
        // capturing group's.
        open.push_back(0);
      }
    } else if (c == ')' && !open.empty()) {
      open.pop_back();
    }
    out += c;
  }
  return r;
}

}  // namespace re::detail
