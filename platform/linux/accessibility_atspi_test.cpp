// The AT-SPI tree against a GTK window of the test's own, on an Xvfb display with a session bus
// of its own. Skipped when Xvfb, the bus or GTK's Python bindings are not there.
#include <gtest/gtest.h>

#include <fstream>

#include "base/process.h"
#include "base/testing/temp_dir.h"
#include "platform/accessibility.h"
#include "platform/testing/processes.h"

namespace {

using namespace std::chrono_literals;
using platform::testing::eventually;
using platform::testing::stop;

// Debian's Python, which has the GTK bindings (a Python of the user's may not).
const char* const PYTHON = "/usr/bin/python3";

const char* const WINDOW = R"PY(
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk
w = Gtk.Window(title="Vantorix smoke window")
box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
box.pack_start(Gtk.Button(label="Buy"), False, False, 0)
box.pack_start(Gtk.Label(label="Total 499"), False, False, 0)
box.pack_start(Gtk.CheckButton(label="Gift wrap"), False, False, 0)
w.add(box)
w.connect("destroy", Gtk.main_quit)
w.show_all()
Gtk.main()
)PY";

class AtspiSmoke : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!process::which("Xvfb") || !process::which("dbus-daemon")) GTEST_SKIP() << "Xvfb or dbus-daemon is missing";
    process::Options o;
    o.timeout = 20s;
    auto gtk = process::run({PYTHON, "-c", "import gi; gi.require_version('Gtk', '3.0'); from gi.repository import Gtk"}, o);
    if (!gtk.started || gtk.code != 0) GTEST_SKIP() << "GTK's Python bindings are not installed";

    auto x = platform::testing::start_xvfb("800x600x24");
    if (!x) GTEST_SKIP() << "Xvfb did not start";
    xvfb_ = x->pid;
    display_ = std::make_unique<base::testing::ScopedEnv>("DISPLAY", x->display);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    bus_ = platform::testing::spawn({"dbus-daemon", "--session", "--nofork", "--print-address=1"}, fds[1]);
    close(fds[1]);
    std::string address;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') address += c;
    close(fds[0]);
    if (address.empty()) GTEST_SKIP() << "the session bus could not start";
    // Before the first accessibility call: the library connects once, to this bus.
    bus_env_ = std::make_unique<base::testing::ScopedEnv>("DBUS_SESSION_BUS_ADDRESS", address);
    gdk_ = std::make_unique<base::testing::ScopedEnv>("GDK_BACKEND", "x11");
    no_bridge_ = std::make_unique<base::testing::ScopedEnv>("NO_AT_BRIDGE", std::nullopt);

    script_ = std::make_unique<base::testing::TempDir>();
    std::ofstream(script_->path() / "window.py") << WINDOW;
    app_ = platform::testing::spawn({PYTHON, (script_->path() / "window.py").string()});
  }

  void TearDown() override {
    stop(app_);
    stop(bus_);
    stop(xvfb_);
    no_bridge_.reset();
    gdk_.reset();
    bus_env_.reset();
    display_.reset();
    script_.reset();
  }

  pid_t xvfb_ = -1, bus_ = -1, app_ = -1;
  std::unique_ptr<base::testing::ScopedEnv> display_, bus_env_, gdk_, no_bridge_;
  std::unique_ptr<base::testing::TempDir> script_;
};

TEST_F(AtspiSmoke, ReadsTheControlsOfAGtkWindow) {
  auto tree = platform::make_system_accessibility();
  std::shared_ptr<platform::AccessWindow> win;
  std::string failure;
  bool found = eventually(
      [&] {
        try {
          for (auto& top : tree->windows())
            if (top.name == "Vantorix smoke window") win = top.element;
        } catch (const platform::AccessError& e) {
          failure = e.what();
        }
        return win != nullptr || failure.find("AT-SPI was not found") != std::string::npos;
      },
      30s);
  if (failure.find("AT-SPI was not found") != std::string::npos) GTEST_SKIP() << failure;
  ASSERT_TRUE(found && win) << "the window never showed in the tree: " << failure;
  EXPECT_EQ(win->name(), "Vantorix smoke window");

  // The controls appear once GTK has laid the window out.
  std::vector<platform::AccessNode> nodes;
  auto has = [&](const std::string& name) -> const platform::AccessNode* {
    for (const auto& n : nodes)
      if (n.name == name) return &n;
    return nullptr;
  };
  ASSERT_TRUE(eventually([&] {
    nodes = win->descendants();
    const auto* b = has("Buy");
    return b && b->right > b->left;
  }, 20s));
  const auto* buy = has("Buy");
  EXPECT_EQ(buy->control_type, platform::ctl::button);
  EXPECT_FALSE(buy->offscreen);
  EXPECT_GT(buy->bottom, buy->top);
  ASSERT_TRUE(has("Total 499"));
  EXPECT_EQ(has("Total 499")->control_type, platform::ctl::text);
  ASSERT_TRUE(has("Gift wrap"));
  EXPECT_EQ(has("Gift wrap")->control_type, platform::ctl::check_box);

  // The name search keeps letter case.
  auto hits = win->find_name("Bu", false);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].name, "Buy");
  EXPECT_TRUE(win->find_name("buy", false).empty());

  // A window whose program has ended is gone.
  stop(app_);
  app_ = -1;
  EXPECT_TRUE(eventually([&] {
    try {
      (void)win->name();
      return false;
    } catch (const platform::AccessError&) {
      return true;
    }
  }, 20s));
}

// Run in a process of its own: the library connects once per process.
TEST(AtspiNoBusDeathTest, NoBusIsAnErrorNotACrash) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        ::unsetenv("AT_SPI_BUS_ADDRESS");
        ::unsetenv("DISPLAY");
        ::setenv("XDG_RUNTIME_DIR", "/nonexistent", 1);
        try {
          (void)platform::make_system_accessibility()->windows();
        } catch (const platform::AccessError&) {
          std::exit(0);
        }
        std::exit(1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
