#pragma once
// Data protection for the current user: bytes protected here can be read back only by the same
// user (on Linux: AES-256-GCM under a random key in a 0600 file in the user's config folder).
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class DataProtection {
 public:
  virtual ~DataProtection() = default;
  // No value when protection is unavailable or fails.
  virtual std::optional<std::string> protect(std::string_view plain) = 0;
  // No value for a wrong key, damaged bytes or any other failure.
  virtual std::optional<std::string> unprotect(std::string_view protected_bytes) = 0;
};

// The implementation in use (the real one unless a test replaced it).
DataProtection& data_protection();
// Replaces the implementation; nullptr restores the real one.
void set_data_protection(std::shared_ptr<DataProtection> impl);

// The real implementation, keyed by the file at `key_file` (made on first protect).
std::shared_ptr<DataProtection> make_file_key_protection(std::string key_file);
// The key file the real implementation uses: <config>/vantorix/protect.key.
std::string default_protection_key_file();

}  // namespace platform
