#pragma once
// What device control asks of a Tuya client library, and the failure every device action
// raises; apart from the rest of the smart home so the library builds without it.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace smarthome {

// A device action that failed; what() is the short lower-case reason.
struct DeviceError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The library side of a Tuya device, as far as the actions need it.
class TuyaDevice {
 public:
  virtual ~TuyaDevice() = default;
  virtual void set_version(double v) = 0;
  virtual bool has_brightness() const = 0;  // bulb devices only
  virtual void set_brightness_percentage(int pct) = 0;
  virtual bool has_colour() const = 0;  // bulb devices only
  // A colour (red, green, blue, 0-255) at the percent's brightness, or at its own without one.
  virtual void set_colour(const std::array<int, 3>& rgb, std::optional<int> pct) = 0;
  virtual nlohmann::ordered_json turn_on() = 0;
  virtual nlohmann::ordered_json turn_off() = 0;
};
// (bulb?, dev_id, ip, local_key) -> a device of the client library.
using TuyaLibrary = std::function<std::unique_ptr<TuyaDevice>(bool bulb, const std::string& dev_id,
                                                              const std::string& ip, const std::string& key)>;
// The registration entry installs the client library here; empty, every Tuya action says so.
inline TuyaLibrary TUYA_LIB;

}  // namespace smarthome
