/*
 * Shows the updater window and drives one install from it. The constructor fills any hook the
 * caller left empty, builds the widgets and arms a single-shot timer. The timer starts only on the
 * first show and runs RunUpdate. RunUpdate hands the count and the copy to a worker thread, which
 * reaches the widgets only through queued calls and ends by queueing CopyDone. CopyDone joins the
 * thread, starts the main program and accepts the dialog. Until then, copying_ makes closeEvent
 * and reject refuse to close the window.
 */
#include "updater/ckz_update_dlg.h"
#include "gui/kit/tr.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <spawn.h>

#include "app/handoff.h"
#include "gui/kit/skin_button.h"
#include "gui/kit/theme.h"
#include "update/install.h"

extern char** environ;

namespace kzgui {
namespace {

// Converts edge coordinates to a QRect. For example, Ltrb(38, 79, 460, 240) gives x 38, y 79,
// width 422 and height 161.
QRect Ltrb(int left, int top, int right, int bottom) { return QRect(left, top, right - left, bottom - top); }

// The window's outline: white where the window is cut away (its rounded corners).
QPixmap ShapePicture() {
  // Must match the fixed size set in the constructor (500 x 318). If one changes, the other must
  // change with it.
  QPixmap shape(500, 318);
  shape.fill(Qt::white);
  QPainter painter(&shape);
  // Without antialiasing, every pixel of the outline is pure black or pure white, with no grey
  // pixels along the corners.
  painter.setRenderHint(QPainter::Antialiasing, false);
  QPainterPath outline;
  outline.addRoundedRect(QRectF(0, 0, 500, 318), 14, 14);
  painter.fillPath(outline, Qt::black);
  return shape;
}

}  // namespace

Ckz_updateDlg::Ckz_updateDlg(Options options, QWidget* parent)
    : kit::CDlgBase(parent, Qt::Dialog | Qt::FramelessWindowHint), options_(std::move(options)) {
  // Defaults apply only to hooks the caller left empty, so tests can pass their own starter and
  // copier.
  if (!options_.startMainProgram) options_.startMainProgram = &Ckz_updateDlg::StartMainProgram;
  if (!options_.install)
    options_.install = [](const std::string& source, const std::string& target,
                          const std::function<void(int)>& progress) {
      return kz::update::InstallUpdate(source, target, progress);
    };
  setWindowTitle("kz_update");
  setFixedSize(500, 318);
  setShape(ShapePicture());
  setDragMovesWindow(true);

  text_ = new QPlainTextEdit(this);
  text_->setObjectName("edit6000");
  text_->setReadOnly(true);
  text_->setGeometry(Ltrb(38, 79, 460, 240));
  text_->setFont(kit::Theme::Font(16));
  text_->setStyleSheet(QString("QPlainTextEdit { color: %1; background: %2; border: 1px solid %3; }")
                           .arg(kit::Theme::EditText().name(), kit::Theme::EditBackground().name(),
                                kit::Theme::Border().name()));
  text_->setPlainText(Tr("正在更新KzMouse..."));

  progress_ = new QProgressBar(this);
  progress_->setObjectName("copyProgress");
  progress_->setGeometry(Ltrb(38, 243, 460, 251));
  progress_->setTextVisible(false);
  // Stays hidden until RunUpdate starts the copy.
  progress_->hide();

  close_ = new kit::SkinButton(Tr("关闭"), kit::SkinButton::Look::Action, this);
  close_->setObjectName("button7800");
  close_->setGeometry(Ltrb(196, 257, 302, 297));
  corner_ = new kit::SkinButton("×", kit::SkinButton::Look::Small, this);
  corner_->setObjectName("button7801");
  corner_->setGeometry(Ltrb(457, 9, 485, 39));
  // Both buttons end the dialog through accept. RunUpdate disables them for the whole copy.
  for (kit::SkinButton* button : {close_, corner_}) connect(button, &kit::SkinButton::clicked, this, &QDialog::accept);

  // Centres the window on the primary screen. Without a screen, the window stays where Qt places
  // it.
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());

  timer_ = new QTimer(this);
  timer_->setSingleShot(true);
  // Each timeout starts the copy. Because the timer is single-shot, it fires once per start.
  connect(timer_, &QTimer::timeout, this, &Ckz_updateDlg::RunUpdate);
  // Closed before the timer fired: nothing is installed, even if the event loop goes on.
  connect(this, &QDialog::finished, timer_, &QTimer::stop);
}

kit::SkinButton* Ckz_updateDlg::Button(int id) const {
  // The ids match the buttons' object names. Any other id gives nullptr.
  return id == kCloseButton ? close_ : id == kCornerButton ? corner_ : nullptr;
}

bool Ckz_updateDlg::TimerActive() const { return timer_->isActive(); }

void Ckz_updateDlg::showEvent(QShowEvent* event) {
  kit::CDlgBase::showEvent(event);
  // Hiding and showing the window again does not re-arm the timer, so the update is attempted once
  // per window.
  if (!started_) {
    started_ = true;
    timer_->start(kTimerMs);
  }
}

Ckz_updateDlg::~Ckz_updateDlg() {
  // The worker captures this, so the window must not be destroyed while the thread still runs.
  if (copier_.joinable()) copier_.join();
}

void Ckz_updateDlg::RunUpdate() {
  // Stops a pending timer in case RunUpdate was called directly, so the timer cannot start a
  // second run.
  timer_->stop();
  // copier_ stays joinable after the worker returns until CopyDone joins it, so this guard also
  // covers that gap.
  if (copying_ || copier_.joinable()) return;
  copying_ = true;
  for (kit::SkinButton* button : {close_, corner_}) button->setEnabled(false);
  progress_->setRange(0, 0);  // busy until the files are counted
  progress_->show();
  // The thread reaches the window only through queued calls; the window outlives the thread
  // (its destructor waits for it), and calls still queued when it goes are dropped with it.
  // Counting walks the whole update, so it is the thread's work too.
  copier_ = std::thread([this, source = options_.sourceDir, target = options_.programDir, install = options_.install] {
    // At least 1, because a 0..0 range would keep the bar in its busy look. For example, an update
    // with no files gets the range 0..1.
    const int total = std::max(kz::update::CountUpdateFiles(source), 1);
    QMetaObject::invokeMethod(
        this, [this, total] { progress_->setRange(0, total); progress_->setValue(0); }, Qt::QueuedConnection);
    auto progress = [this](int done) {
      QMetaObject::invokeMethod(this, [this, done] { progress_->setValue(done); }, Qt::QueuedConnection);
    };
    // A copy that failed keeps "Update" for the next try; the program is started either way, so
    // the user is never left without it.
    install(source, target, progress);
    // Queued last from the worker thread, so it runs after every progress call the thread posted.
    QMetaObject::invokeMethod(this, &Ckz_updateDlg::CopyDone, Qt::QueuedConnection);
  });
}

void Ckz_updateDlg::CopyDone() {
  // Returns at once in practice, since queueing CopyDone is the thread's last step.
  if (copier_.joinable()) copier_.join();
  copying_ = false;
  // Fills the bar even when the progress reports stopped short of the total.
  progress_->setValue(progress_->maximum());
  // The install's result is not checked here, so the main program is started whatever the copy
  // did.
  options_.startMainProgram(options_.programDir);
  accept();
}

void Ckz_updateDlg::closeEvent(QCloseEvent* event) {
  // While the copy runs, a close request from the window manager is ignored.
  if (copying_) {
    event->ignore();
    return;
  }
  kit::CDlgBase::closeEvent(event);
}

void Ckz_updateDlg::reject() {
  // Escape and other rejections are dropped while copying.
  if (!copying_) kit::CDlgBase::reject();
}

void Ckz_updateDlg::StartMainProgram(const std::string& programDir) {
  // programDir ends in "/", so plain concatenation forms the executable's path.
  std::string path = programDir + kz::app::kMainProgramName;
  char* argv[] = {path.data(), nullptr};
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The child runs in a new session of its own, apart from the updater's session.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  posix_spawn(&pid, path.c_str(), nullptr, &attr, argv, environ);  // a failure is silent
  posix_spawnattr_destroy(&attr);
}

void Ckz_updateDlg::PaintBackground(QPainter& painter) {
  using kit::Theme;
  painter.fillRect(rect(), Theme::Window());
  // The panel is inset 4.5 px on each side, which is why width and height lose 9.
  Theme::PaintPanel(painter, QRectF(4.5, 4.5, width() - 9, height() - 9));
  painter.setPen(Theme::Accent());
  painter.setFont(Theme::Font(20, true));
  painter.drawText(QRect(38, 26, 400, 40), Qt::AlignLeft | Qt::AlignVCenter, "KZ Mouse");
}

}  // namespace kzgui
