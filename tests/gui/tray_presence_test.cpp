// The tray icon when the tray comes late: the window's StatusNotifierItem registers with a watcher
// that starts after the window (and again when it restarts) on a bus of the test's own; hiding
// goes to the tray only while a tray shows the icon, else to the task bar.
#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QtTest/QTest>
#include <memory>

#include "gui/app/status_notifier_item.h"
#include "gui/app/tray_menu.h"
#include "gui/app/tray_presence.h"
#include "gui/private_bus.h"
#include "gui/window_fixture.h"

namespace {

using kzgui::CDlgMain;

struct TrayPresenceTest : kztest::WindowFixture {
  kztest::PrivateBus bus;

  void OpenWithTray() {
    ASSERT_FALSE(bus.Address().isEmpty()) << "dbus-daemon did not start";
    kzgui::CDlgMain::Options options;
    options.services = services.get();
    options.pages = kzgui::CDlgMain::DefaultPages();
    options.trayBus = bus.Address();
    window = std::make_unique<kzgui::CDlgMain>(std::move(options));
    StopDeviceTimer();
    ASSERT_NE(window->TrayIcon(), nullptr);
    // The item is on the bus before any watcher runs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bus.HasOwner(window->TrayIcon()->ServiceName()); }, 10000));
  }

  QDBusMessage ItemCall(kztest::FakeWatcher& watcher, const QString& interface, const QString& method,
                        const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(window->TrayIcon()->ServiceName(),
                                                       kzgui::StatusNotifierItem::kPath, interface, method);
    call.setArguments(arguments);
    return watcher.Call(call);
  }
};

TEST_F(TrayPresenceTest, AWatcherThatStartsLaterGetsTheItemAndAgainWhenItRestarts) {
  OpenWithTray();
  window->show();
  kzgui::TrayPresence& tray = *window->TrayIcon();
  EXPECT_FALSE(tray.Shown()) << "no tray runs yet";

  auto watcher = std::make_unique<kztest::FakeWatcher>(bus.Address());
  ASSERT_TRUE(watcher->Running());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher->RegisteredStatusNotifierItems().isEmpty(); }, 10000));
  EXPECT_EQ(watcher->RegisteredStatusNotifierItems(), QStringList{tray.ServiceName()});
  ASSERT_TRUE(QTest::qWaitFor([&] { return tray.Shown(); }, 10000));

  // What the host reads of the item.
  const QDBusMessage all = ItemCall(*watcher, "org.freedesktop.DBus.Properties", "GetAll",
                                    {QString(kzgui::StatusNotifierItem::kInterface)});
  ASSERT_EQ(all.type(), QDBusMessage::ReplyMessage) << all.errorMessage().toStdString();
  const QVariantMap properties = qdbus_cast<QVariantMap>(all.arguments().at(0));
  EXPECT_EQ(properties.value("Id").toString(), "KZ Mouse");
  EXPECT_EQ(properties.value("Title").toString(), "KZ Mouse");
  EXPECT_EQ(properties.value("Status").toString(), "Active");
  EXPECT_FALSE(properties.value("ItemIsMenu").toBool()) << "the host asks for the menu with ContextMenu";
  const auto toolTip = qdbus_cast<kzgui::SniToolTip>(properties.value("ToolTip").value<QDBusArgument>());
  EXPECT_EQ(toolTip.title, "KZ Mouse");
  const auto pixmaps = qdbus_cast<kzgui::SniPixmaps>(properties.value("IconPixmap").value<QDBusArgument>());
  ASSERT_FALSE(pixmaps.isEmpty());
  for (const kzgui::SniPixmap& pixmap : pixmaps) {
    EXPECT_GT(pixmap.width, 0);
    EXPECT_EQ(pixmap.argb.size(), pixmap.width * pixmap.height * 4);
  }

  // A click on the icon brings the window back; the menu key pops the tray menu up where asked.
  window->showMinimized();
  EXPECT_EQ(ItemCall(*watcher, kzgui::StatusNotifierItem::kInterface, "Activate", {0, 0}).type(),
            QDBusMessage::ReplyMessage);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isMinimized(); }, 10000));
  EXPECT_EQ(ItemCall(*watcher, kzgui::StatusNotifierItem::kInterface, "ContextMenu", {40, 50}).type(),
            QDBusMessage::ReplyMessage);
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->Tray()->isVisible(); }, 10000));
  window->Tray()->hide();

  // The tray restarts: gone meanwhile, the item registers with the new watcher.
  watcher.reset();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !tray.Shown(); }, 10000));
  watcher = std::make_unique<kztest::FakeWatcher>(bus.Address());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher->RegisteredStatusNotifierItems().isEmpty(); }, 10000));
  EXPECT_EQ(watcher->RegisteredStatusNotifierItems(), QStringList{tray.ServiceName()});
  EXPECT_TRUE(QTest::qWaitFor([&] { return tray.Shown(); }, 10000));

  // Ending, the item leaves the bus.
  const QString name = tray.ServiceName();
  window.reset();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !bus.HasOwner(name); }, 10000));
}

// Hidden with "/hide" at the first device tick, or with the window's hide button.
struct HideCase {
  const char* name;
  bool trayRuns;
  bool atStart;  // "/hide" at the first tick, else the hide button
};

void PrintTo(const HideCase& c, std::ostream* out) { *out << c.name; }

class HideTest : public TrayPresenceTest, public ::testing::WithParamInterface<HideCase> {
 protected:
  HideTest() { commandLine = GetParam().atStart ? "/hide" : ""; }
};

TEST_P(HideTest, HidesToATrayThatShowsTheIconElseToTheTaskBar) {
  const HideCase& c = GetParam();
  OpenWithTray();
  std::unique_ptr<kztest::FakeWatcher> watcher;
  if (c.trayRuns) {
    watcher = std::make_unique<kztest::FakeWatcher>(bus.Address());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->TrayIcon()->Shown(); }, 10000));
  }
  if (c.atStart) {
    window->showMinimized();  // as the program starts with "/hide"
    window->DeviceTimerTick();
    WaitForMouse();
  } else {
    window->show();
    window->RunCommand(CDlgMain::kHide);
  }
  if (c.trayRuns) {
    EXPECT_TRUE(window->isHidden()) << "gone to the tray";
  } else {
    EXPECT_TRUE(window->isVisible()) << "with no tray, a hidden window could not be reached";
    EXPECT_TRUE(window->isMinimized());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HideTest,
                         ::testing::Values(HideCase{"StartNoTray", false, true}, HideCase{"StartWithTray", true, true},
                                           HideCase{"ButtonNoTray", false, false},
                                           HideCase{"ButtonWithTray", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
