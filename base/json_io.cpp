#include "base/json_io.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>
#include <fcntl.h>
#include <unistd.h>

namespace json_io {
namespace fs = std::filesystem;

std::optional<std::string> read_bytes(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return ss.str();
}

std::optional<json> parse(std::string_view text) {
  if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
      static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
    return std::nullopt;
  try {
    // nlohmann rejects ill-formed UTF-8 inside strings; bytes outside strings fail the grammar.
    return json::parse(text.begin(), text.end(), nullptr, true, false);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<json> read(const fs::path& path, bool allow_bom) {
  auto bytes = read_bytes(path);
  if (!bytes) return std::nullopt;
  std::string_view text = *bytes;
  if (allow_bom && text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return parse(text);
}

json read_object(const fs::path& path, bool allow_bom) {
  auto value = read(path, allow_bom);
  if (value && value->is_object()) return *value;
  return json::object();
}

namespace {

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

void write_file(const fs::path& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "open " + path.string());
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      throw std::system_error(err, std::generic_category(), "write " + path.string());
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0 && errno != EINVAL) {
    int err = errno;
    ::close(fd);
    throw std::system_error(err, std::generic_category(), "fsync " + path.string());
  }
  if (::close(fd) != 0) throw std::system_error(errno, std::generic_category(), "close " + path.string());
}

}  // namespace

void write_atomic(const fs::path& path, std::string_view bytes) {
  fs::path abs = fs::absolute(path);
  if (abs.has_parent_path()) fs::create_directories(abs.parent_path());
  fs::path tmp = abs;
  tmp += ".tmp";
  write_file(tmp, bytes);
  fs::rename(tmp, abs);
}

void write_plain(const fs::path& path, std::string_view bytes) {
  fs::path abs = fs::absolute(path);
  if (abs.has_parent_path()) fs::create_directories(abs.parent_path());
  write_file(abs, bytes);
}

void keep_aside(const fs::path& path) {
  std::error_code ec;
  if (!fs::exists(path, ec) || fs::is_directory(path, ec)) return;
  fs::path bad = path;
  bad += ".bad";
  fs::copy_file(path, bad, fs::copy_options::overwrite_existing, ec);
}

}  // namespace json_io
