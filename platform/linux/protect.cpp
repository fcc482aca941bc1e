#include "platform/protect.h"
#include "platform/dirs.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kKey = 32, kNonce = 12, kTag = 16;
constexpr unsigned char kVersion = 1;
// Bound to every blob, as the description is on the desktop the program was first written for.
constexpr std::string_view kAad = "Vantorix";

std::optional<std::string> read_key(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  struct stat st{};
  std::optional<std::string> out;
  // A key file that others can read or that is not ours is not trusted.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0) {
    std::string key(kKey, '\0');
    if (::read(fd, key.data(), kKey) == static_cast<ssize_t>(kKey)) out = key;
  }
  ::close(fd);
  return out;
}

std::optional<std::string> make_key(const std::string& path) {
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  ::chmod(fs::path(path).parent_path().c_str(), 0700);
  std::string key(kKey, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), kKey) != 1) return std::nullopt;
  std::string tmp = path + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return std::nullopt;
  bool ok = ::write(fd, key.data(), kKey) == static_cast<ssize_t>(kKey) && ::fsync(fd) == 0;
  ::close(fd);
  // link() fails if another process made the key first; then theirs is the key.
  if (!ok || ::link(tmp.c_str(), path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return read_key(path);
  }
  ::unlink(tmp.c_str());
  return key;
}

class FileKeyProtection : public DataProtection {
 public:
  explicit FileKeyProtection(std::string key_file) : key_file_(std::move(key_file)) {}

  std::optional<std::string> protect(std::string_view plain) override {
    auto key = load_key(true);
    if (!key) return std::nullopt;
    std::string out(1 + kNonce + plain.size() + kTag, '\0');
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    o[0] = kVersion;
    if (RAND_bytes(o + 1, kNonce) != 1) return std::nullopt;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx) return std::nullopt;
    int len = 0;
    bool ok = EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, kNonce, nullptr) == 1 &&
              EVP_EncryptInit_ex(ctx, nullptr, nullptr, reinterpret_cast<const unsigned char*>(key->data()), o + 1) == 1 &&
              EVP_EncryptUpdate(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(kAad.data()), kAad.size()) == 1 &&
              EVP_EncryptUpdate(ctx, o + 1 + kNonce, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                                static_cast<int>(plain.size())) == 1 &&
              EVP_EncryptFinal_ex(ctx, o + 1 + kNonce + len, &len) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTag, o + 1 + kNonce + plain.size()) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) return std::nullopt;
    return out;
  }

  std::optional<std::string> unprotect(std::string_view in) override {
    if (in.size() < 1 + kNonce + kTag || static_cast<unsigned char>(in[0]) != kVersion) return std::nullopt;
    auto key = load_key(false);
    if (!key) return std::nullopt;
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    std::size_t n = in.size() - 1 - kNonce - kTag;
    std::string out(n, '\0');
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx) return std::nullopt;
    int len = 0;
    std::string tag(in.substr(1 + kNonce + n, kTag));
    bool ok = EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, kNonce, nullptr) == 1 &&
              EVP_DecryptInit_ex(ctx, nullptr, nullptr, reinterpret_cast<const unsigned char*>(key->data()), p + 1) == 1 &&
              EVP_DecryptUpdate(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(kAad.data()), kAad.size()) == 1 &&
              EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &len, p + 1 + kNonce,
                                static_cast<int>(n)) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTag, tag.data()) == 1 &&
              EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + len, &len) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) return std::nullopt;
    return out;
  }

 private:
  std::optional<std::string> load_key(bool create) {
    std::lock_guard<std::mutex> lock(mu_);
    if (cached_) return cached_;
    cached_ = read_key(key_file_);
    if (!cached_ && create) cached_ = make_key(key_file_);
    return cached_;
  }

  std::string key_file_;
  std::mutex mu_;
  std::optional<std::string> cached_;
};

std::mutex protect_mu;
std::shared_ptr<DataProtection> g_impl;

}  // namespace

std::string default_protection_key_file() {
  return (user_config_dir() / "vantorix" / "protect.key").string();
}

std::shared_ptr<DataProtection> make_file_key_protection(std::string key_file) {
  return std::make_shared<FileKeyProtection>(std::move(key_file));
}

DataProtection& data_protection() {
  std::lock_guard<std::mutex> lock(protect_mu);
  if (!g_impl) g_impl = make_file_key_protection(default_protection_key_file());
  return *g_impl;
}

void set_data_protection(std::shared_ptr<DataProtection> impl) {
  std::lock_guard<std::mutex> lock(protect_mu);
  g_impl = std::move(impl);
}

}  // namespace platform
