/*
 * Reads, parses, prints and saves JSON. Text goes through parse_checked, which rejects some input
 * itself and lets nlohmann's event reader drive Builder; the other parsing and reading calls wrap
 * it and differ in how they report a failure. Printing is done by two recursive writers, one for a
 * single line and one for indented text, which share scalar() for keys and plain values. Saving
 * goes through replace_file, which writes a temporary file beside the target and renames it under
 * a lock for that path, so a reader finds either the old content or the new.
 */
#include "base/json_io.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <system_error>
#include <unordered_map>
#include <vector>
#include <fcntl.h>
#include <unistd.h>

namespace json_io {
namespace fs = std::filesystem;

// A missing path, a folder and a read error all give no value, without throwing for them.
std::optional<std::string> read_bytes(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  // For an empty file this sets a failure flag on `ss`, not on `in`, so the result is an empty
  // string and stays distinct from no value.
  ss << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return ss.str();
}

namespace {

// Builds the value from the reader's events. nlohmann's own builder inserts each key of an
// ordered object by a linear search of the keys before it, which makes a wide object quadratic;
// here a key is appended, and only a repeated key is looked up (by hash once an object is large).
class Builder {
 public:
  explicit Builder(int max_depth) : max_depth_(max_depth) {}

  bool null() { return put(nullptr); }
  bool boolean(bool v) { return put(v); }
  bool number_integer(json::number_integer_t v) { return put(v); }
  bool number_unsigned(json::number_unsigned_t v) { return put(v); }
  bool number_float(json::number_float_t v, const json::string_t&) { return put(v); }
  bool string(json::string_t& v) { return put(std::move(v)); }
  bool binary(json::binary_t& v) { return put(json::binary(std::move(v))); }

  bool start_object(std::size_t) { return open(json::object()); }
  bool start_array(std::size_t) { return open(json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  // The key waits in key_ until the event for its value arrives; place() then uses it.
  bool key(json::string_t& k) {
    key_ = std::move(k);
    return true;
  }
  // Returning false makes the parse fail without an exception. too_deep_ stays unset, so the
  // caller reports a syntax fault.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  bool too_deep() const { return too_deep_; }
  json take() { return std::move(root_); }

 private:
  struct Open {
    // Points into the parent's storage. This holds because new values go only into the innermost
    // open container, so a parent's vector can't grow and move its elements while a child is open.
    json* node;
    std::unordered_map<std::string, std::size_t> index;  // key -> place, for large objects only
  };
  static constexpr std::size_t INDEX_FROM = 16;

  bool open(json&& empty) {
    // Counts open containers only, not plain values. With max_depth 2, "[[1]]" passes, and the
    // third bracket of "[[[1]]]" stops the reader.
    if (static_cast<int>(open_.size()) >= max_depth_) {
      too_deep_ = true;
      return false;
    }
    // place() has to run before the push, because it files the new container under the current
    // top, which is its parent.
    open_.push_back({place(std::move(empty)), {}});
    return true;
  }

  bool close() {
    open_.pop_back();
    return true;
  }

  bool put(json&& v) {
    place(std::move(v));
    return true;
  }

  // Puts a value where the reader is and returns where it now lives.
  json* place(json&& v) {
    if (open_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    Open& top = open_.back();
    if (top.node->is_array()) {
      auto& arr = top.node->get_ref<json::array_t&>();
      arr.push_back(std::move(v));
      return &arr.back();
    }
    // Works on the vector beneath nlohmann's ordered map, since the map's own insertion would
    // search all earlier keys each time.
    auto& entries = static_cast<json::object_t::Container&>(top.node->get_ref<json::object_t&>());
    // A repeated key takes the last value but keeps its first position: {"a":1,"b":2,"a":3}
    // becomes {"a":3,"b":2}.
    if (auto at = find(top, entries); at < entries.size()) {
      entries[at].second = std::move(v);
      return &entries[at].second;
    }
    // With 15 members present and a 16th arriving, the index is filled with those 15 and then the
    // new key. From there on it isn't empty, so each further new key is added to it.
    if (!top.index.empty() || entries.size() + 1 == INDEX_FROM) {
      if (top.index.empty())
        for (std::size_t i = 0; i < entries.size(); ++i) top.index.emplace(entries[i].first, i);
      // Must come before the move below, which empties key_. The current size is the position the
      // new entry is about to take.
      top.index.emplace(key_, entries.size());
    }
    entries.emplace_back(std::move(key_), std::move(v));
    return &entries.back().second;
  }

  // Returns the position of key_, or entries.size() when it is absent. Without an index it
  // compares at most 15 keys.
  std::size_t find(const Open& top, const json::object_t::Container& entries) const {
    if (!top.index.empty()) {
      auto it = top.index.find(key_);
      return it == top.index.end() ? entries.size() : it->second;
    }
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (entries[i].first == key_) return i;
    return entries.size();
  }

  int max_depth_;
  bool too_deep_ = false;
  json root_;
  std::string key_;
  std::vector<Open> open_;
};

}  // namespace

Parsed parse_checked(std::string_view text, int max_depth, bool allow_bom) {
  Parsed out;
  // nlohmann's reader skips a byte order mark by itself, so one that isn't allowed has to be
  // caught here or it would pass unnoticed.
  const bool bom = text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF";
  if (bom && !allow_bom) {
    out.fault = Parsed::Fault::syntax;
    return out;
  }
  if (bom) text.remove_prefix(3);
  // The reader takes a NUL byte for the end of the text, so `{...}\0junk` would read as its
  // value alone; JSON text holds no NUL anywhere (inside a string it must be escaped).
  if (text.find('\0') != std::string_view::npos) {
    out.fault = Parsed::Fault::syntax;
    return out;
  }
  Builder b(max_depth);
  bool ok = false;
  try {
    // nlohmann's reader keeps its own stack, rejects ill-formed UTF-8 inside strings, and bytes
    // outside strings fail the grammar.
    ok = json::sax_parse(text.begin(), text.end(), &b, nlohmann::detail::input_format_t::json, true, false);
  } catch (const std::exception&) {
    // An exception during parsing becomes an ordinary failed parse, reported through `fault`
    // below.
    ok = false;
  }
  if (!ok) {
    // Both causes stop the reader in the same way; only the builder's flag tells them apart.
    out.fault = b.too_deep() ? Parsed::Fault::too_deep : Parsed::Fault::syntax;
    return out;
  }
  out.value = b.take();
  return out;
}

// Any fault gives no value. The text "null" is different: it gives a value that holds JSON null.
std::optional<json> parse(std::string_view text, int max_depth) {
  return std::move(parse_checked(text, max_depth).value);
}

json parse_or_throw(std::string_view text, int max_depth) {
  Parsed p = parse_checked(text, max_depth);
  if (p.fault == Parsed::Fault::too_deep)
    throw NotJson("JSON nested deeper than " + std::to_string(max_depth) + " levels");
  if (p.fault != Parsed::Fault::none || !p.value) throw NotJson("not JSON");
  return std::move(*p.value);
}

// Bad JSON and valid JSON of another type, such as "[1]", both give an empty object, so a caller
// can't tell them from "{}".
json object_of(std::string_view text, int max_depth) {
  std::optional<json> v = parse(text, max_depth);
  return v && v->is_object() ? std::move(*v) : json::object();
}

std::optional<json> read(const fs::path& path, bool allow_bom) {
  auto bytes = read_bytes(path);
  if (!bytes) return std::nullopt;
  std::string_view text = *bytes;
  // The mark is removed here because parse() has no parameter for allowing it.
  if (allow_bom && text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return parse(text);
}

// A missing file, broken JSON and a value that isn't an object all come back as {}. Use read()
// where the difference matters, for example before overwriting the file.
json read_object(const fs::path& path, bool allow_bom) {
  auto value = read(path, allow_bom);
  if (value && value->is_object()) return *value;
  return json::object();
}

namespace {

// The strict handler makes nlohmann throw on ill-formed UTF-8 instead of replacing it, so a dump
// can fail on a string built in the program.
std::string scalar(const json& v, bool ascii) {
  return v.dump(-1, ' ', ascii, json::error_handler_t::strict);
}

void dump_line_into(std::string& out, const json& v, bool ascii) {
  if (v.is_object()) {
    out += '{';
    bool first = true;
    for (auto it = v.begin(); it != v.end(); ++it) {
      if (!first) out += ", ";
      first = false;
      // The key is wrapped as a JSON string so that it gets the same quoting and escaping as a
      // value.
      out += scalar(json(it.key()), ascii);
      out += ": ";
      dump_line_into(out, it.value(), ascii);
    }
    out += '}';
  } else if (v.is_array()) {
    out += '[';
    bool first = true;
    for (const auto& e : v) {
      if (!first) out += ", ";
      first = false;
      dump_line_into(out, e, ascii);
    }
    out += ']';
  } else {
    out += scalar(v, ascii);
  }
}

// `level` is the depth of the container's own brackets; its members sit one deeper. With indent 2,
// {"a":[1]} puts "a" after 2 spaces, 1 after 4, and the closing "]" after 2.
void dump_indent_into(std::string& out, const json& v, int indent, int level, bool ascii) {
  auto pad = [&](int lvl) { out.append(static_cast<std::size_t>(indent * lvl), ' '); };
  if (v.is_object() && !v.empty()) {
    out += "{\n";
    bool first = true;
    for (auto it = v.begin(); it != v.end(); ++it) {
      if (!first) out += ",\n";
      first = false;
      pad(level + 1);
      out += scalar(json(it.key()), ascii);
      out += ": ";
      dump_indent_into(out, it.value(), indent, level + 1, ascii);
    }
    out += '\n';
    pad(level);
    out += '}';
  } else if (v.is_array() && !v.empty()) {
    out += "[\n";
    bool first = true;
    for (const auto& e : v) {
      if (!first) out += ",\n";
      first = false;
      pad(level + 1);
      dump_indent_into(out, e, indent, level + 1, ascii);
    }
    out += '\n';
    pad(level);
    out += ']';
  } else if (v.is_object()) {
    // Empty containers are kept out of the branches above, which would otherwise put a line break
    // between their brackets.
    out += "{}";
  } else if (v.is_array()) {
    out += "[]";
  } else {
    out += scalar(v, ascii);
  }
}

}  // namespace

std::string dump_indent(const json& value, int indent, bool ensure_ascii) {
  std::string out;
  dump_indent_into(out, value, indent, 0, ensure_ascii);
  return out;
}

std::string dump_indent1_crlf(const json& value) {
  std::string lf = dump_indent(value, 1, false);
  std::string out;
  // The extra eighth is room for the added '\r' characters; if it is too little, the string just
  // grows.
  out.reserve(lf.size() + lf.size() / 8);
  // Line breaks inside texts are escaped, so every raw '\n' is a line end.
  for (char c : lf) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string dump_line(const json& value) {
  std::string out;
  dump_line_into(out, value, false);
  return out;
}

std::string dump_line_ascii(const json& value) {
  std::string out;
  dump_line_into(out, value, true);
  return out;
}

namespace {

// Takes the error number as an argument so that callers can save errno before their clean-up calls
// change it.
[[noreturn]] void fail(int err, const std::string& what, const fs::path& path) {
  throw std::system_error(err, std::generic_category(), what + " " + path.string());
}

void write_all(int fd, std::string_view bytes, const fs::path& path) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // write() may take fewer bytes than offered: if 4 of 10 are taken, `done` becomes 4 and the
    // next round offers the other 6. A call interrupted by a signal is simply repeated.
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno, "write", path);
    }
    done += static_cast<std::size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the new name on
  // incomplete content. EINVAL is let pass because it means the file doesn't support syncing.
  if (::fsync(fd) != 0 && errno != EINVAL) fail(errno, "fsync", path);
}

// The folder's own entry must reach the disk too, or a crash can undo the rename.
void sync_folder(const fs::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The rename has already taken place by now, so a folder that can't be opened or synced isn't
  // reported as a failed save.
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

// One writer at a time for each file, so two saves of one file never share its temporary file.
std::mutex& lock_for(const fs::path& abs) {
  // Guards only the map, not the files. Entries are never removed and each mutex has its own
  // allocation, so the returned reference stays valid after this lock is released.
  static std::mutex guard;
  static std::map<std::string, std::unique_ptr<std::mutex>> locks;
  std::lock_guard<std::mutex> g(guard);
  auto& m = locks[abs.string()];
  if (!m) m = std::make_unique<std::mutex>();
  return *m;
}

// The order matters: lock, write and sync the temporary file, close it, rename, then sync the
// folder if asked. A failure up to the rename throws and leaves the old file untouched.
void replace_file(const fs::path& path, std::string_view bytes, bool sync_after) {
  fs::path abs = fs::absolute(path);
  fs::path folder = abs.has_parent_path() ? abs.parent_path() : fs::path(".");
  fs::create_directories(folder);
  std::lock_guard<std::mutex> g(lock_for(abs));
  fs::path tmp = abs;
  // Appended to the whole name, so "a.json" gives "a.json.tmp" in the same folder; rename() can't
  // cross file systems.
  tmp += ".tmp";
  // A ".tmp" left by a run that was killed is simply written over.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) fail(errno, "open", tmp);
  try {
    write_all(fd, bytes, tmp);
  } catch (...) {
    ::close(fd);
    ::unlink(tmp.c_str());
    throw;
  }
  // close() can be the first call to report a failed write, so its result counts as part of the
  // save.
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    fail(err, "close", tmp);
  }
  if (::rename(tmp.c_str(), abs.c_str()) != 0) {
    // Saved first because unlink() may overwrite errno.
    int err = errno;
    ::unlink(tmp.c_str());
    fail(err, "rename", abs);
  }
  if (sync_after) sync_folder(folder);
}

}  // namespace

void write_atomic(const fs::path& path, std::string_view bytes) { replace_file(path, bytes, true); }

// Copies the file to its name plus ".bad", replacing an earlier copy, and leaves the original in
// place. A path that is missing, a folder or unreadable is skipped silently, but a failed write of
// the copy throws.
void keep_aside(const fs::path& path) {
  std::error_code ec;
  if (!fs::exists(path, ec) || fs::is_directory(path, ec)) return;
  auto bytes = read_bytes(path);
  if (!bytes) return;
  fs::path bad = path;
  bad += ".bad";
  write_atomic(bad, *bytes);
}

bool back_up(const fs::path& path, bool known_good) {
  auto bytes = read_bytes(path);
  // Content that doesn't parse is refused, so a damaged file can't replace the last good ".bak".
  // known_good skips that parse for a caller that has already checked the file. False means no
  // backup was made; a failed write throws instead.
  if (!bytes || (!known_good && !parse(*bytes))) return false;
  fs::path bak = path;
  bak += ".bak";
  // The save that follows syncs the folder the two share.
  replace_file(bak, *bytes, false);
  return true;
}


}  // namespace json_io
