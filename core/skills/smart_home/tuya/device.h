#pragma once
// Tuya plugs and bulbs switched over the local protocol on the home network: one TCP connection
// per device object, opened at the first call and kept until the object goes. Failures are
// smarthome::DeviceError with a short lower-case reason; no key ever appears in one.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/json.h"
#include "core/skills/smart_home/tuya_library.h"
#include "core/skills/smart_home/tuya/protocol.h"

namespace platform {
class TcpClient;
}

namespace tuya {

// Where devices listen; tests point it at a fake.
inline int PORT = 6668;
inline constexpr double CONNECT_TIMEOUT = 3.0;
inline constexpr double REPLY_TIMEOUT = 5.0;

class Device : public smarthome::TuyaDevice {
 public:
  Device(std::string dev_id, std::string ip, std::string local_key);
  ~Device() override;

  // 3.1, 3.3 (the default), 3.4 or 3.5; any other throws.
  void set_version(double v) override;
  bool has_brightness() const override { return false; }
  void set_brightness_percentage(int) override {}
  bool has_colour() const override { return false; }
  void set_colour(const std::array<int, 3>&, std::optional<int>) override {}
  // The device's data points, from its status query.
  json status();
  // Sets data points; returns them as sent.
  json set_dps(const json& dps);

 private:
  struct Dropped;
  Frame exchange(uint32_t cmd, const std::string& text);
  Frame exchange_once(uint32_t cmd, const std::string& text);
  void connect();
  void negotiate();
  bool sessioned() const;  // 3.4 and 3.5 negotiate a session key
  // The sequence number it went with.
  uint32_t send(uint32_t cmd, const std::string& payload);
  // The frame of that command and number (any number: none given).
  Frame await(uint32_t cmd, std::optional<uint32_t> seq);
  Frame read_frame(double left_s);
  Seal seal() const;
  std::string opened(const Frame& f) const;

  std::string id_, ip_, key_;
  Version version_ = Version::v33;
  std::unique_ptr<platform::TcpClient> conn_;
  std::string inbox_;    // bytes read past the last whole frame
  std::string session_;  // 3.4, 3.5: the negotiated key; empty before
  uint32_t seq_ = 0;
};

class OutletDevice : public Device {
 public:
  using Device::Device;
  json turn_on() override { return set_dps(json{{"1", true}}); }
  json turn_off() override { return set_dps(json{{"1", false}}); }
};

// Newer bulbs switch on data point "20", take the mode on "21", brightness 10-1000 on "22" and
// a colour on "24" as hue, saturation and value in four hex digits each (0-360, 0-1000, 0-1000).
// Older ones switch on "1", take the mode on "2", brightness 25-255 on "3" and a colour on "5"
// as hex red, green, blue (the colour at that value), then hue in four digits and saturation and
// value in two (0-255).
// The status query tells them apart.
class BulbDevice : public Device {
 public:
  using Device::Device;
  bool has_brightness() const override { return true; }
  void set_brightness_percentage(int pct) override;
  bool has_colour() const override { return true; }
  void set_colour(const std::array<int, 3>& rgb, std::optional<int> pct) override;
  json turn_on() override { return set_dps(json{{layout().power, true}}); }
  json turn_off() override { return set_dps(json{{layout().power, false}}); }

  struct Layout {
    std::string power, mode, brightness, colour;
    int low, high;
    bool hsv;  // the newer colour form
  };
  static Layout layout_for(const json& dps);
  static int brightness_value(const Layout& l, int pct);
  static std::string colour_value(const Layout& l, const std::array<int, 3>& rgb, std::optional<int> pct);

 private:
  const Layout& layout();
  std::optional<Layout> layout_;
};

// The client library as device control takes it.
smarthome::TuyaLibrary library();

}  // namespace tuya
