// The account panels in the main window: their places, the masked password, the login off the
// window thread with the wait cursor, the automatic login, log out, the service's pages, and the
// last upload when the window closes, against the real kz-service.
#include <QApplication>
#include <QTimer>
#include <QFontMetricsF>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QUrl>

#include "base/notify.h"
#include "cloud/account.h"
#include "cloud/sync_api.h"
#include "cloud/sync_document.h"
#include "gui/app/gui_app.h"
#include "gui/app/language.h"
#include "gui/kit/cdlg_tip.h"
#include "gui/cloud/cdlg_logined.h"
#include "gui/cloud/cdlg_unlogin.h"
#include "device/status_report.h"
#include "gui/kit/cdlg_tip.h"
#include "gui/kit/skin_button.h"
#include "honor/honor.h"
#include "service_process.h"
#include "window_fixture.h"

namespace {

// Adds to the window fixture a kz-service process, the account messages and opened addresses that
// the window produces, the sync options copied into the window, and a switch for whether the
// stubbed browser succeeds.
struct AccountPanels : kztest::WindowFixture {
  std::unique_ptr<kztest::ServiceProcess> service;
  std::vector<std::string> messages;
  std::vector<QUrl> opened;
  kz::cloud::SyncOptions sync;  // the window's; OpenWindow sets the address
  // Returned by openUrl, so false makes the window treat the browser as unable to open the page.
  bool browserWorks = true;

  void StartService() {
    service = std::make_unique<kztest::ServiceProcess>(xdg.root().path());
    ASSERT_TRUE(service->ok()) << service->Log();
  }
  // The message handler is set before the window is built, so messages raised while it starts are
  // caught. The device timer is stopped after show, and a test that needs a device tick calls
  // DeviceTimerTick itself.
  void OpenWindow(const std::string& base) {
    services->Messages().SetHandler([this](const std::string& text) { messages.push_back(text); });
    kzgui::CDlgMain::Options options;
    options.services = services.get();
    options.pages = kzgui::CDlgMain::DefaultPages();
    options.useTray = false;
    options.sync = sync;
    // Only the address is taken from the argument. Poll interval and other sync options come from
    // the sync member.
    options.sync.apiBase = base;
    options.openUrl = [this](const QUrl& url) {
      opened.push_back(url);
      return browserWorks;
    };
    window = std::make_unique<kzgui::CDlgMain>(std::move(options));
    window->show();
    StopDeviceTimer();
  }
  void TearDown() override {
    // The window goes first while the handler is still set, because closing a logged-in window
    // sends a last upload that may report a message.
    window.reset();
    services->Messages().SetHandler(nullptr);
    kztest::WindowFixture::TearDown();
  }
  // The static casts rely on the window's panels having exactly these types.
  kzgui::CDlgUnlogin& Login() { return *static_cast<kzgui::CDlgUnlogin*>(window->LoginPanel()); }
  kzgui::CDlgLogined& LoggedIn() { return *static_cast<kzgui::CDlgLogined*>(window->LoggedInPanel()); }
  // Both conditions are checked, so the moment when both panels show or both hide does not count
  // as logged in.
  bool LoggedInShown() { return window->LoggedInPanel()->isVisible() && !window->LoginPanel()->isVisible(); }
  // Logs in through the panel and waits for the logged-in panel.
  void LogIn(const std::string& user, const std::string& password) {
    Login().UserNameField()->setText(QString::fromStdString(user));
    Login().PasswordField()->setText(QString::fromStdString(password));
    Login().RunCommand(kzgui::CDlgUnlogin::kLogin);
    // Waits up to 20 s for the login round trip to the service.
    ASSERT_TRUE(QTest::qWaitFor([&] { return LoggedInShown(); }, 20000));
  }
};

TEST_F(AccountPanels, SitInThePanelPlaceWithTheirControlsAtTheirRectangles) {
  // No login happens in this test, so the address is never contacted.
  OpenWindow("http://127.0.0.1:9/");
  // Both panels occupy one and the same place and are switched by visibility.
  for (QWidget* panel : {window->LoginPanel(), window->LoggedInPanel()})
    EXPECT_EQ(panel->geometry(), QRect(675, 54, 318, 81));
  // Timer 2 shows the login panel after 500 ms.
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->LoginPanel()->isVisible(); }, 3000));
  EXPECT_FALSE(window->LoggedInPanel()->isVisible());
  struct Place {
    QWidget* widget;
    // The two-point QRect includes both corners, so the user field from 50 to 131 is 82 pixels
    // wide.
    QRect rect;  // left, top, right, bottom
  } places[] = {
      {Login().UserNameField(), QRect(QPoint(50, 9), QPoint(131, 23))},
      {Login().PasswordField(), QRect(QPoint(169, 9), QPoint(250, 22))},
      {Login().Button(kzgui::CDlgUnlogin::kLogin), QRect(QPoint(196, 33), QPoint(251, 50))},
      {Login().Button(kzgui::CDlgUnlogin::kRegister), QRect(QPoint(253, 34), QPoint(308, 51))},
      {Login().Button(kzgui::CDlgUnlogin::kForget), QRect(QPoint(193, 53), QPoint(256, 71))},
      {LoggedIn().UserNameLabel(), QRect(QPoint(89, 9), QPoint(189, 27))},
      {LoggedIn().ScoreLabel(), QRect(QPoint(222, 13), QPoint(298, 27))},
      {LoggedIn().LevelLabel(), QRect(QPoint(222, 35), QPoint(298, 49))},
      {LoggedIn().LogOutButton(), QRect(QPoint(215, 51), QPoint(279, 70))},
  };
  for (const Place& p : places) EXPECT_EQ(p.widget->geometry(), p.rect) << p.widget->objectName().toStdString();
  EXPECT_EQ(Login().PasswordField()->echoMode(), QLineEdit::Password);
  EXPECT_EQ(LoggedIn().ScoreLabel()->text(), "积分：0");
  EXPECT_EQ(LoggedIn().LevelLabel()->text(), "等级：0");
  // A fresh logged-in panel already runs a one-minute timer.
  EXPECT_EQ(LoggedIn().MinuteTimer().interval(), 60000);
  EXPECT_TRUE(LoggedIn().MinuteTimer().isActive());
  // The tabs under the panel area stay the tabs'.
  const QPoint tab = window->Button(kzgui::CDlgMain::kLastTab)->geometry().center();
  EXPECT_EQ(window->childAt(tab), window->Button(kzgui::CDlgMain::kLastTab));
}

// Every text of both panels is whole within its place in either language: a label's line within
// its rectangle, a button's caption uncut on one line at a readable size; a field caption that
// would not fit is left to the field's own placeholder.
TEST_F(AccountPanels, EveryTextFitsItsPlaceInBothLanguages) {
  for (kzgui::Language language : {kzgui::Language::kChinese, kzgui::Language::kEnglish}) {
    ASSERT_TRUE(kzgui::InstallLanguage(language));
    OpenWindow("http://127.0.0.1:9/");
    // A long name and a five-digit score give the widest texts the labels must hold.
    LoggedIn().SetUser("frank", 99999, 99);
    for (kzgui::AccountPanel* panel : {static_cast<kzgui::AccountPanel*>(&Login()),
                                      static_cast<kzgui::AccountPanel*>(&LoggedIn())}) {
      int texts = 0;
      for (QLabel* label : panel->findChildren<QLabel*>()) {
        // Hidden labels are skipped, such as a field caption that one language leaves to the
        // placeholder.
        if (!label->isVisibleTo(panel)) continue;
        ++texts;
        const QFontMetricsF metrics(label->font());
        const QRect room = label->contentsRect();
        EXPECT_LE(metrics.horizontalAdvance(label->text()), room.width()) << label->text().toStdString();
        EXPECT_LE(metrics.height(), room.height()) << label->text().toStdString();
      }
      for (kzgui::kit::SkinButton* button : panel->findChildren<kzgui::kit::SkinButton*>()) {
        ++texts;
        // Caption reports the chosen font, the wrapped lines and whether anything was cut. The
        // text must come out as one uncut line at 11 pixels or more.
        const kzgui::kit::Theme::CaptionFit caption = button->Caption();
        EXPECT_FALSE(caption.elided) << button->text().toStdString();
        EXPECT_EQ(caption.lines, QStringList{button->text()});
        EXPECT_GE(caption.font.pixelSize(), 11) << button->text().toStdString();
      }
      // At least three texts per panel keep the loops from passing with nothing checked.
      EXPECT_GE(texts, 3) << panel->objectName().toStdString();
    }
    // Each field is named: by its caption, or by the same text inside it.
    for (auto [caption, field] : {std::pair{Login().UserNameCaption(), Login().UserNameField()},
                                  std::pair{Login().PasswordCaption(), Login().PasswordField()}}) {
      EXPECT_FALSE(caption->text().isEmpty());
      // The placeholder is empty while the caption shows, and repeats the caption's text once it
      // is hidden.
      EXPECT_EQ(field->placeholderText(), caption->isVisibleTo(&Login()) ? QString() : caption->text());
    }
    EXPECT_EQ(Login().UserNameCaption()->isVisibleTo(&Login()), language == kzgui::Language::kChinese);
    // The window is rebuilt for each language so the next round lays out with the newly installed
    // texts.
    window.reset();
  }
  // Chinese is put back because other tests compare the Chinese texts.
  kzgui::InstallLanguage(kzgui::Language::kChinese);
}

// The program's message handler shows an account's message in the skinned tip, not in a box of
// the desktop's light look.
TEST_F(AccountPanels, AccountMessagesComeInTheSkinnedTip) {
  OpenWindow("http://127.0.0.1:9/");  // nothing listens there
  // This replaces the fixture's collecting handler with the program's own, delivered through the
  // dispatcher.
  services->Messages().SetHandler(kzgui::ShowMessageBox, &dispatcher);
  QString shownBy, text;
  // Every 5 ms the timer looks for a modal widget, records its class name and text only the first
  // time, and closes it so the modal loop returns.
  QTimer answer;
  answer.setInterval(5);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !shownBy.isEmpty()) return;
    shownBy = QString::fromLatin1(modal->metaObject()->className());
    if (auto* tip = qobject_cast<kzgui::kit::CDlgTIp*>(modal)) text = tip->text();
    modal->close();
  });
  answer.start();
  Login().UserNameField()->setText("nobody");
  Login().PasswordField()->setText("secret1");
  Login().RunCommand(kzgui::CDlgUnlogin::kLogin);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !shownBy.isEmpty(); }, 20000));
  EXPECT_EQ(shownBy, "kzgui::kit::CDlgTIp");
  EXPECT_FALSE(text.isEmpty());
}

TEST_F(AccountPanels, LogInShowsTheLoggedInPanelLogOutTheLoginPanel) {
  KZ_NEED_SERVICE();
  StartService();
  ASSERT_TRUE(kztest::SignUp(service->Base(), "frank", "secret1"));
  OpenWindow(service->Base());
  // The label later shows "frank", so the surrounding spaces are removed before the login.
  Login().UserNameField()->setText("  frank ");
  Login().PasswordField()->setText("secret1");
  QTest::mouseClick(Login().Button(kzgui::CDlgUnlogin::kLogin), Qt::LeftButton);
  // Off the window thread: the click returned, the cursor waits, a second click is ignored.
  EXPECT_NE(QApplication::overrideCursor(), nullptr);
  // While the first login is running, a second Login call returns kIgnored instead of starting
  // another.
  EXPECT_EQ(window->Account().Login("frank", "secret1"), kz::cloud::Account::LoginStart::kIgnored);
  ASSERT_TRUE(QTest::qWaitFor([&] { return LoggedInShown(); }, 20000));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(LoggedIn().UserNameLabel()->text(), "frank");
  EXPECT_EQ(LoggedIn().ScoreLabel()->text(), "积分：1");
  EXPECT_EQ(LoggedIn().LevelLabel()->text(), "等级：1");
  // The login's honor check ran: the first sign-in earns the first score and sign-in levels.
  const auto honors = kz::honor::AllEarnedHonors(services->db, "frank");
  ASSERT_TRUE(honors.has_value());
  std::vector<std::pair<int, int>> earned;
  for (const kz::honor::EarnedHonor& h : *honors) earned.emplace_back(h.type, h.level);
  EXPECT_EQ(earned, (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}}));
  EXPECT_TRUE(messages.empty());

  QTest::mouseClick(LoggedIn().LogOutButton(), Qt::LeftButton);
  EXPECT_TRUE(window->LoginPanel()->isVisible());
  EXPECT_FALSE(window->LoggedInPanel()->isVisible());
  // Log out clears the token but keeps the user name in the session.
  EXPECT_TRUE(services->session.Snapshot().token.empty());
  EXPECT_EQ(services->session.UserName(), "frank");  // stays for the next start
}

TEST_F(AccountPanels, AWrongPasswordShowsTheServicesMessage) {
  KZ_NEED_SERVICE();
  StartService();
  ASSERT_TRUE(kztest::SignUp(service->Base(), "gina", "secret1"));
  OpenWindow(service->Base());
  Login().UserNameField()->setText("gina");
  Login().PasswordField()->setText("secret2");
  Login().RunCommand(kzgui::CDlgUnlogin::kLogin);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.empty(); }, 20000));
  // The service's own refusal text is passed to the message handler. The wait cursor is gone after
  // the failure.
  EXPECT_NE(messages[0].find("Wrong user name or password"), std::string::npos);
  EXPECT_FALSE(window->LoggedInPanel()->isVisible());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Until the service has answered, however it answers, the panel shows the login under way.
TEST_F(AccountPanels, TheLoginPanelWaitsForTheAnswerAndComesBack) {
  KZ_NEED_SERVICE();
  StartService();
  ASSERT_TRUE(kztest::SignUp(service->Base(), "ivy", "secret1"));
  const struct {
    const char* name;
    std::string base;
    const char* password;
    bool loggedIn;
  } answers[] = {
      {"logged in", service->Base(), "secret1", true},
      {"refused", service->Base(), "secret2", false},
      {"no connection", "http://127.0.0.1:9/", "secret1", false},
  };
  for (const auto& answer : answers) {
    SCOPED_TRACE(answer.name);
    // Each round rebuilds the window after clearing the previous round's token, so the next window
    // starts from the login panel rather than logged in.
    window.reset();
    services->session.Update([](kz::SessionValues& v) { v.token.clear(); });
    messages.clear();
    OpenWindow(answer.base);
    kzgui::kit::SkinButton* login = Login().Button(kzgui::CDlgUnlogin::kLogin);
    Login().UserNameField()->setText("ivy");
    Login().PasswordField()->setText(answer.password);
    QTest::mouseClick(login, Qt::LeftButton);
    // Right after the click the button is disabled and relabelled, and both fields are read-only,
    // whatever the answer will be.
    EXPECT_FALSE(login->isEnabled());
    EXPECT_EQ(login->text(), "登录中…");
    EXPECT_TRUE(Login().UserNameField()->isReadOnly());
    EXPECT_TRUE(Login().PasswordField()->isReadOnly());

    ASSERT_TRUE(QTest::qWaitFor([&] { return login->isEnabled(); }, 20000));
    EXPECT_EQ(login->text(), "登录");
    EXPECT_FALSE(Login().UserNameField()->isReadOnly());
    EXPECT_FALSE(Login().PasswordField()->isReadOnly());
    // The panels are compared only once the account reports the login finished, because the button
    // may come back before the panel switch.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Account().LoginRunning(); }, 20000));
    EXPECT_EQ(LoggedInShown(), answer.loggedIn);
    EXPECT_EQ(messages.empty(), answer.loggedIn);
  }
}

TEST_F(AccountPanels, ARememberedPasswordLogsInAutomaticallyAndRegisterOpensThePage) {
  KZ_NEED_SERVICE();
  StartService();
  ASSERT_TRUE(kztest::SignUp(service->Base(), "hank", "secret1"));
  // A previous run logged hank in and remembered the password.
  ASSERT_TRUE(Db().Execute("update kz_global set last_user='hank'"));
  ASSERT_TRUE(Db().Execute("insert into kz_user(user_name,user_pwd,profile_active,sync_last) values('hank','secret1',1,0)"));
  services->session.SetUserName("hank");
  OpenWindow(service->Base());
  // The automatic login is pending right after the window opens, before any waiting.
  EXPECT_TRUE(Login().AutoLoginPending());
  ASSERT_TRUE(QTest::qWaitFor([&] { return LoggedInShown(); }, 20000));
  EXPECT_EQ(Login().UserNameField()->text(), "hank");
  EXPECT_EQ(LoggedIn().UserNameLabel()->text(), "hank");

  Login().RunCommand(kzgui::CDlgUnlogin::kRegister);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.empty(); }, 20000));
  // rfind with position 0 returns 0 only when the opened address starts with the service's base
  // address.
  EXPECT_EQ(opened[0].toString().toStdString().rfind(service->Base(), 0), 0u) << opened[0].toString().toStdString();
  Login().RunCommand(kzgui::CDlgUnlogin::kForget);
  ASSERT_TRUE(QTest::qWaitFor([&] { return opened.size() == 2; }, 20000));
  EXPECT_TRUE(messages.empty());
}

// Without a browser the service's page is not lost: its address is shown, and copied on request.
TEST_F(AccountPanels, APageNoBrowserTakesIsOfferedToCopy) {
  KZ_NEED_SERVICE();
  StartService();
  OpenWindow(service->Base());
  browserWorks = false;
  for (int command : {kzgui::CDlgUnlogin::kRegister, kzgui::CDlgUnlogin::kForget}) {
    SCOPED_TRACE(command);
    opened.clear();
    QGuiApplication::clipboard()->clear();
    QString copied;
    kztest::TipsAnswered answered([&](kzgui::kit::CDlgTIp& tip) {
      // The answer clicks the tip's button named "copy" and then reads what landed on the
      // clipboard.
      if (auto* copy = tip.findChild<kzgui::kit::SkinButton*>("copy")) copy->click();
      copied = QGuiApplication::clipboard()->text();
    });
    Login().RunCommand(command);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answered.texts.empty(); }, 20000));
    ASSERT_EQ(opened.size(), 1u);
    const QString address = opened[0].toString();
    // The tip's text is a fixed prefix followed by the address that openUrl failed to open.
    EXPECT_EQ(answered.texts, std::vector<QString>{"无法打开浏览器，请复制地址：" + address});
    EXPECT_EQ(copied, address);
    EXPECT_TRUE(messages.empty());
  }
}

TEST_F(AccountPanels, TheLocalUserIsNeverLoggedInAutomatically) {
  OpenWindow("http://127.0.0.1:9/");
  // 1200 ms is longer than the 500 ms after which the login panel appears, so any automatic login
  // would have started.
  QTest::qWait(1200);
  EXPECT_FALSE(Login().AutoLoginPending());
  EXPECT_TRUE(Login().UserNameField()->text().isEmpty());
  EXPECT_TRUE(messages.empty());
}

TEST_F(AccountPanels, ClosingWhileLoggedInSendsOneLastUpload) {
  KZ_NEED_SERVICE();
  StartService();
  ASSERT_TRUE(kztest::SignUp(service->Base(), "ivy", "secret1"));
  OpenWindow(service->Base());
  ASSERT_NO_FATAL_FAILURE(LogIn("ivy", "secret1"));
  const std::string token = services->session.Snapshot().token;
  // Before the close the account holds version 0. After window.reset it holds version 1, so the
  // close sent exactly one upload.
  ASSERT_EQ(kz::cloud::GetServiceVersion("ivy", token, nullptr, service->Base()).version, 0);
  window.reset();  // the shutdown of the window
  const kz::cloud::VersionAnswer after = kz::cloud::GetServiceVersion("ivy", token, nullptr, service->Base());
  EXPECT_EQ(after.outcome, kz::cloud::CallOutcome::kOk);
  EXPECT_EQ(after.version, 1);
}

TEST_F(AccountPanels, StatusReportsOfTheMouseAreUploadedWhileTheReaderRuns) {
  KZ_NEED_SERVICE();
  StartService();
  ASSERT_TRUE(kztest::SignUp(service->Base(), "jack", "secret1"));
  OpenWindow(service->Base());
  ASSERT_NO_FATAL_FAILURE(LogIn("jack", "secret1"));
  const std::string token = services->session.Snapshot().token;
  // The reader, the writer and both sync threads at once: each report is stored and uploaded.
  window->DeviceTimerTick();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->ReaderRunning(); }, 5000));
  mouse->Click(kz::device::StatusReport::kClickLeft);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return kz::cloud::GetServiceVersion("jack", token, nullptr, service->Base()).version >= 1; }, 20000));
  // Both the service's version and the session's syncLast must advance, one after the other.
  ASSERT_TRUE(QTest::qWaitFor([&] { return services->session.Snapshot().syncLast >= 1; }, 20000));
  EXPECT_TRUE(messages.empty());
}

// Newer data in the account while the user edits a page: the edit stays and the user is told
// (once, though the version poll comes again and again); once the edit is saved the account's
// data comes as usual.
TEST_F(AccountPanels, AnEditStaysWhenTheAccountHoldsNewerDataUntilItIsSaved) {
  KZ_NEED_SERVICE();
  StartService();
  ASSERT_TRUE(kztest::SignUp(service->Base(), "kate", "secret1"));
  // A 100 ms poll makes the 500 ms wait below cover several polls.
  sync.pollInterval = std::chrono::milliseconds(100);
  OpenWindow(service->Base());
  ASSERT_NO_FATAL_FAILURE(LogIn("kate", "secret1"));
  const std::string token = services->session.Snapshot().token;
  // Another computer of kate's stores level 2 at 2400.
  kz::profile::ProfileSession& profiles = services->Profiles();
  // levels[1] is level 2. The newer document is built with 2400, and the local store is then saved
  // back at 3200, so the account holds data the local copy lacks.
  profiles.MouseSettings().SetLevelValue(1, 2400);
  ASSERT_TRUE(profiles.SaveAll());
  std::string newer;
  ASSERT_TRUE(kz::cloud::BuildSyncDocumentText(Db(), "kate", newer));
  profiles.MouseSettings().SetLevelValue(1, 3200);
  ASSERT_TRUE(profiles.SaveAll());
  kztest::TipsAnswered answered;
  const std::vector<QString>& tips = answered.texts;

  window->RunCommand(kzgui::CDlgMain::kFirstTab);
  // One click on the plus button raises 3200 to 3300.
  QTest::mouseClick(Settings().levelPlusButton(1), Qt::LeftButton);  // the edit: 3300
  ASSERT_EQ(Settings().model().Settings().levels[1].value, 3300);
  ASSERT_EQ(kz::cloud::PostDocument("kate", token, newer, nullptr, service->Base()).outcome,
            kz::cloud::CallOutcome::kOk);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !tips.empty(); }, 20000));
  QTest::qWait(500);  // several polls more
  // Only one tip appears although the poll found the newer version several times, and the unsaved
  // 3300 is kept.
  EXPECT_EQ(tips, std::vector<QString>{"账户中有更新的数据，保存或放弃更改后同步"});
  EXPECT_EQ(Settings().model().Settings().levels[1].value, 3300);
  EXPECT_TRUE(profiles.Unsaved());
  EXPECT_TRUE(window->Button(kzgui::CDlgMain::kSaveAll)->isChanged());

  window->RunCommand(kzgui::CDlgMain::kSaveAll);
  // Saving lets the next poll bring in the account's 2400, and the save adds its own tip after the
  // first.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Settings().model().Settings().levels[1].value == 2400; }, 20000));
  EXPECT_FALSE(profiles.Unsaved());
  EXPECT_EQ(tips, (std::vector<QString>{"账户中有更新的数据，保存或放弃更改后同步", "已保存"}));
  EXPECT_TRUE(messages.empty());
}

// A login shows the account's profiles instead of the pages: an edit on them is asked about first.
TEST_F(AccountPanels, ALoginAsksFirstWhetherAnEditIsSaved) {
  KZ_NEED_SERVICE();
  StartService();
  ASSERT_TRUE(kztest::SignUp(service->Base(), "lena", "secret1"));
  OpenWindow(service->Base());
  window->RunCommand(kzgui::CDlgMain::kFirstTab);
  QTest::mouseClick(Settings().levelPlusButton(1), Qt::LeftButton);  // level 2: 3300
  Login().UserNameField()->setText("lena");
  Login().PasswordField()->setText("secret1");

  // Choosing this answer to the save question abandons the login: no cursor, no token, and the
  // edit stays as it was.
  AnswerTips("取消");
  Login().RunCommand(kzgui::CDlgUnlogin::kLogin);
  EXPECT_EQ(asked, std::vector<QString>{"保存更改？"});
  EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "no login under way";
  EXPECT_TRUE(services->session.Snapshot().token.empty());
  EXPECT_EQ(Settings().model().Settings().levels[1].value, 3300);

  AnswerTips("保存");
  Login().RunCommand(kzgui::CDlgUnlogin::kLogin);
  ASSERT_TRUE(QTest::qWaitFor([&] { return LoggedInShown(); }, 20000));
  // The edit is saved under the local "CommonUser" before the switch, and the window then shows
  // lena's stored 3200.
  EXPECT_EQ(StoredDpi2(1, "CommonUser"), 3300) << "saved for the user it was made for";
  EXPECT_EQ(Settings().model().Settings().levels[1].value, 3200) << "lena's profile";
  EXPECT_FALSE(services->Profiles().Unsaved());
  EXPECT_TRUE(messages.empty());
}

}  // namespace
