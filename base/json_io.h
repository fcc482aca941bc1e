#pragma once
// JSON files the way the program keeps them: readers that turn a missing or broken file into a
// documented default, and the few writers the stored formats need.
#include <optional>
#include <stdexcept>
#include <string>
#include <filesystem>

#include "base/json.h"

namespace json_io {

// Whole file as bytes; no value when it cannot be read (missing, a folder, no access).
std::optional<std::string> read_bytes(const std::filesystem::path& path);

// ---- the one way in for JSON text
// Nesting the parse refuses before it builds anything deeper. Every walk of a parsed value that
// recurses (copies, printing, converters) is then bounded by these too.
// Request bodies and WebSocket frames: ours nest a few levels, and 64 keeps every walk shallow.
inline constexpr int OUTSIDE_DEPTH = 64;
// Files, our own or left by an older version: generous, yet no file can exhaust a thread's stack.
inline constexpr int FILE_DEPTH = 512;

struct Parsed {
  enum class Fault { none, syntax, too_deep } fault = Fault::none;
  std::optional<json> value;  // set when fault is none
};

// Strict parse of UTF-8 JSON text in time linear in its size: invalid UTF-8, bad JSON, or (unless
// `allow_bom`) a byte-order mark is a syntax fault; nesting beyond `max_depth` is refused as
// too deep. Keys keep their order; a repeated key keeps its first place and takes the last value,
// as Python's json does.
Parsed parse_checked(std::string_view text, int max_depth, bool allow_bom = false);

// parse_checked's value, or none on any fault.
std::optional<json> parse(std::string_view text, int max_depth = FILE_DEPTH);

// Text from outside the process that must hold JSON (a service's answer): the value, else
// NotJson saying why (not JSON, or nested deeper than `max_depth`).
struct NotJson : std::runtime_error {
  using std::runtime_error::runtime_error;
};
json parse_or_throw(std::string_view text, int max_depth = OUTSIDE_DEPTH);

// The object held by outside text (a socket message, a page's record, a device's reply); an
// empty object for anything else: not JSON, nested too deep, or not an object.
json object_of(std::string_view text, int max_depth = OUTSIDE_DEPTH);

// Reads a JSON file; no value when missing or broken. `allow_bom` skips a leading UTF-8 BOM.
std::optional<json> read(const std::filesystem::path& path, bool allow_bom = false);

// Reads a file that must hold a JSON object; anything else gives an empty object.
json read_object(const std::filesystem::path& path, bool allow_bom = false);

// Python's json.dumps(obj, indent=1, ensure_ascii=False) with CRLF line ends and no final end.
std::string dump_indent1_crlf(const json& value);

// One line with ", " and ": " separators, non-ASCII as is (json.dumps default separators,
// ensure_ascii=False).
std::string dump_line(const json& value);

// Same as dump_line but ASCII only: characters beyond ASCII as \uXXXX (surrogate pairs above
// the BMP), as json.dumps does by default.
std::string dump_line_ascii(const json& value);

// Python's json.dumps(value, indent=n) with '\n' line ends (ensure_ascii as asked).
std::string dump_indent(const json& value, int indent, bool ensure_ascii);

// Replaces `path` with `bytes` so that a crash at any moment leaves either the old content or
// the new, never a cut file: a temporary file beside it is written and synced, renamed over it,
// and the folder synced. Creates missing folders. Throws std::system_error (or
// std::filesystem::filesystem_error) on failure; `path` then keeps its old content.
void write_atomic(const std::filesystem::path& path, std::string_view bytes);

// If `path` exists, copies it to `path` + ".bad" (an existing ".bad" is replaced).
// Used before a save overwrites a file that could not be read, so nothing is lost.
void keep_aside(const std::filesystem::path& path);

// Copies `path` to `path` + ".bak" when it holds JSON that parses (`known_good`: the caller has
// just read or written it whole); false (and the old ".bak" kept) otherwise, so a cut or broken
// file never replaces a good backup. The caller then saves `path` with write_atomic, which makes
// both lasting.
bool back_up(const std::filesystem::path& path, bool known_good = false);


}  // namespace json_io
