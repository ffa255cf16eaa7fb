#pragma once
// The main window over a temporary database, a log of its own and the in-process simulated mouse.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <QtTest/QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "app/services.h"
#include "app/startup.h"
#include "base/log.h"
#include "base/paths.h"
#include "device/device_writer.h"
#include "device/hidm.h"
#include "device/sim_mouse.h"
#include "gui/app/cdlg_main.h"
#include "gui/app/qt_dispatcher.h"
#include "gui/kit/cdlg_tip.h"
#include "gui/kit/skin_button.h"
#include "gui/kit/tr.h"
#include "gui/settings/cdlg_light.h"
#include "gui/settings/cdlg_msetting.h"
#include "store/schema.h"
#include "store/users.h"
#include "support/test_services.h"
#include "support/test_support.h"

namespace kztest {

// Answers every message tip that opens while it lives: notes its text, lets `first` act on it (press
// another of its buttons, say), then ends it as OK does unless `first` ended it. Tips open
// modally, so it looks often.
class TipsAnswered {
 public:
  explicit TipsAnswered(std::function<void(kzgui::kit::CDlgTIp&)> first = {}) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this, first = std::move(first)] {
      kzgui::kit::CDlgTIp* tip = kzgui::kit::CDlgTIp::Current();
      if (!tip || !tip->isVisible()) return;
      texts.push_back(tip->text());
      if (first) first(*tip);
      if (tip->isVisible()) kzgui::kit::CDlgTIp::CloseOpen();
    });
    timer_.start();
  }
  std::vector<QString> texts;

 private:
  QTimer timer_;
};

struct WindowFixture : ::testing::Test {
  kztest::ScopedXdg xdg;
  std::shared_ptr<kz::device::SimulatedMouse> mouse = std::make_shared<kz::device::SimulatedMouse>();
  kzgui::QtDispatcher dispatcher;
  std::unique_ptr<kz::app::Services> services;
  std::unique_ptr<kzgui::CDlgMain> window;

  // The pages of the window program; a test may change them before SetUp.
  kz::profile::ProfileSession::Options pages;

  // nullptr keeps them in memory.
  std::shared_ptr<kz::settings::PointerSettings> pointer;
  // The program's arguments; a test may change them before SetUp.
  std::string commandLine;

  void SetUp() override {
    kz::paths::MakeDirs(xdg.dataDir());
    kz::log::SetPath(LogPath());
    kztest::TestServiceOptions options;
    options.dataDir = xdg.dataDir();
    options.dispatcher = &dispatcher;
    options.backend = mouse;
    options.pages = pages;
    options.pointer = pointer;
    options.commandLine = commandLine;
    services = kztest::MakeTestServices(std::move(options));
    ASSERT_EQ(kz::app::OpenStoreAndUser(*services, kz::app::kWindowBusyTimeoutMs), kz::app::StoreResult::kOk);
  }

  void TearDown() override {
    answerer_.reset();
    window.reset();
    services.reset();
    kz::log::SetPath("");
  }

  kz::store::Database& Db() { return services->db; }
  // Until the writer thread has sent everything and its results are back on this thread.
  void WaitForMouse() {
    auto& writer = static_cast<kz::device::DeviceWriter&>(services->Writer());
    EXPECT_TRUE(QTest::qWaitFor([&] { return writer.Idle(); }, 10000));
    QCoreApplication::processEvents();
  }
  kz::profile::ProfileSession& Profiles() { return services->Profiles(); }

  std::string LogPath() const { return xdg.root().path() + "kz_log.txt"; }

  void Open() {
    kzgui::CDlgMain::Options options;
    options.services = services.get();
    options.pages = kzgui::CDlgMain::DefaultPages();
    options.useTray = false;
    window = std::make_unique<kzgui::CDlgMain>(std::move(options));
    window->show();
  }

  // The one-second device timer would start the reader at a moment of its own.
  void StopDeviceTimer() {
    for (QTimer* timer : window->findChildren<QTimer*>())
      if (timer->isSingleShot() && timer->interval() == kzgui::CDlgMain::kDeviceTimerMs) timer->stop();
  }

  // Runs a window command that needs no answer.
  void RunAndWait(int command) {
    window->RunCommand(command);
    WaitForMouse();
  }

  kzgui::CDlgMSetting& Settings() { return *qobject_cast<kzgui::CDlgMSetting*>(window->Page(0)); }
  kzgui::CDlgLight& Lights() { return *qobject_cast<kzgui::CDlgLight*>(window->Page(2)); }

  // Answers every message tip from now on with its button captioned `answer` (Escape for
  // nullptr) and keeps the tips' texts in `asked`.
  void AnswerTips(const char* answer) {
    answerer_ = std::make_unique<TipsAnswered>([this, answer](kzgui::kit::CDlgTIp& tip) {
      asked.push_back(tip.text());
      if (!answer) return QTest::keyClick(&tip, Qt::Key_Escape);
      for (kzgui::kit::SkinButton* button : tip.findChildren<kzgui::kit::SkinButton*>())
        if (button->isVisible() && button->text() == kzgui::Tr(answer))
          return QTest::mouseClick(button, Qt::LeftButton);
      ADD_FAILURE() << "no answer " << answer;
      tip.reject();
    });
  }
  std::vector<QString> asked;

  // Level 2's DPI in the profile's row (0 without a row).
  int StoredDpi2(int profile, const std::string& user = "CommonUser") {
    kz::store::Recordset row(Db());
    int value = 0;
    if (kz::store::OpenProfileRow(row, profile, user) && row.GetRecordCount() == 1) row.GetFieldValue("dpi_2", value);
    return value;
  }

  bool Logged(const std::string& message) {
    auto messages = kztest::LogMessages(LogPath());
    return std::find(messages.begin(), messages.end(), message) != messages.end();
  }

 private:
  std::unique_ptr<TipsAnswered> answerer_;
};

}  // namespace kztest
