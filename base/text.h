// UTF-8 text helpers with Python str semantics. Every index, length and cut counts Unicode code
// points, never bytes. Invalid UTF-8 decodes to U+FFFD instead of failing.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace text {

// ---- decoding / encoding
std::u32string to_u32(std::string_view s);
std::string to_utf8(std::u32string_view s);
std::string to_utf8(char32_t c);
bool valid_utf8(std::string_view s);

// ---- length and slicing (code points)
size_t len(std::string_view s);
// First n code points (the whole text when shorter).
std::string cut(std::string_view s, size_t n);
// s[start:end] with Python's index rules (negative counts from the end, out of range clamps).
std::string slice(std::string_view s, long start, long end);
// s[start:]
std::string slice_from(std::string_view s, long start);

// ---- case (Unicode full case mapping, as Python's str.lower/str.upper)
std::string lower(std::string_view s);
std::string upper(std::string_view s);
// str.title: a cased letter after an uncased character goes to title case, others to lower.
std::string title(std::string_view s);
// str.capitalize: first character to title case, the rest lower-cased.
std::string capitalize(std::string_view s);
// Protocol words (header names, methods, tokens) fold only A-Z, whatever the locale.
std::string ascii_lower(std::string_view s);
// Whether every byte is ASCII.
bool is_ascii(std::string_view s);
// What \w and \s of a regular expression take among the ASCII characters: a letter, digit or _;
// a space or tab to carriage return.
inline bool is_ascii_word(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
inline bool is_ascii_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool ascii_iequals(std::string_view a, std::string_view b);

// ---- whitespace and stripping
// Python's str.isspace set (Unicode White_Space plus the separators \x1c-\x1f).
bool isspace(char32_t c);
std::string strip(std::string_view s);
std::string lstrip(std::string_view s);
std::string rstrip(std::string_view s);
// With chars: strip any of the code points in chars.
std::string strip(std::string_view s, std::string_view chars);
std::string lstrip(std::string_view s, std::string_view chars);
std::string rstrip(std::string_view s, std::string_view chars);
// Where the run of white space that starts at byte `at` ends (a byte index; `at` when none).
size_t space_end(std::string_view s, size_t at);
// " ".join(s.split())
std::string normalize_spaces(std::string_view s);

// ---- split / join / replace
// str.split(): runs of whitespace separate, empty parts dropped.
std::vector<std::string> split(std::string_view s);
// str.split(sep, maxsplit): empty parts kept; maxsplit < 0 means no limit. sep must not be empty
// (throws std::invalid_argument like Python's ValueError).
std::vector<std::string> split(std::string_view s, std::string_view sep, long maxsplit = -1);
// str.rsplit(sep, maxsplit)
std::vector<std::string> rsplit(std::string_view s, std::string_view sep, long maxsplit = -1);
// str.splitlines() without keepends (\n, \r\n, \r and Python's other line boundaries).
std::vector<std::string> splitlines(std::string_view s);
std::string join(const std::vector<std::string>& parts, std::string_view sep);
// str.replace(old, new, count); count < 0 replaces all. An empty old inserts between code points.
std::string replace(std::string_view s, std::string_view old, std::string_view repl, long count = -1);

// ---- search
bool startswith(std::string_view s, std::string_view prefix);
bool startswith(std::string_view s, std::initializer_list<std::string_view> prefixes);
bool startswith(std::string_view s, const std::vector<std::string>& prefixes);
bool endswith(std::string_view s, std::string_view suffix);
bool endswith(std::string_view s, std::initializer_list<std::string_view> suffixes);
bool endswith(std::string_view s, const std::vector<std::string>& suffixes);
bool contains(std::string_view s, std::string_view part);
// str.find: code-point index of the first occurrence at or after code point start, or -1.
long find(std::string_view s, std::string_view part, long start = 0);
// str.rfind: code-point index of the last occurrence, or -1.
long rfind(std::string_view s, std::string_view part);
// str.count: non-overlapping occurrences.
size_t count(std::string_view s, std::string_view part);

// ---- character classes (Python definitions); whole-text forms are false for the empty text
bool isalpha(char32_t c);    // general category L*
bool isdecimal(char32_t c);  // category Nd
bool isdigit(char32_t c);    // Nd plus the other digit characters (superscripts, circled digits)
// unicodedata.digit: the value 0-9 of a character isdigit() accepts, else -1.
int digit_value(char32_t c);
bool isnumeric(char32_t c);  // any category N*
bool isalnum(char32_t c);    // isalpha || isdecimal || isdigit || isnumeric
bool isupper(char32_t c);    // a cased upper-case letter
bool islower(char32_t c);    // a cased lower-case letter
bool isprintable(char32_t c);
bool isspace(std::string_view s);
bool isalpha(std::string_view s);
bool isdigit(std::string_view s);
bool isdecimal(std::string_view s);
bool isnumeric(std::string_view s);
bool isalnum(std::string_view s);
// str.isupper/islower: at least one cased character and no cased character of the other case.
bool isupper(std::string_view s);
bool islower(std::string_view s);
bool isprintable(std::string_view s);

// ---- quoting
// Python's repr() of a str ("%r"): single quotes, or double quotes when the text holds a single
// quote and no double quote; escapes \\, the quote, \n \r \t, other unprintables as \xNN,
// \uNNNN or \UNNNNNNNN; printable non-ASCII stays as it is.
std::string repr(std::string_view s);

}  // namespace text
