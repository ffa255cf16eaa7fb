#pragma once
// The updater's window: 500 x 318, frameless and shaped, the text "正在更新KzMouse..." in a
// white-on-black field, two buttons that close it. 800 ms after it is shown it copies the
// extracted update into the program folder, removes the update folder when all was copied,
// starts "kzMouse" from the program folder and closes. Closing it earlier installs nothing.
// The copy runs on a thread of its own with a progress bar under the text; the window cannot be
// closed while it runs, so a copy is never left half done.
#include <QString>
#include <functional>
#include <string>
#include <thread>

#include "gui/kit/cdlg_base.h"

class QPlainTextEdit;
class QProgressBar;
class QTimer;

namespace kzgui {

namespace kit {
class SkinButton;
}

class Ckz_updateDlg : public kit::CDlgBase {
  Q_OBJECT
 public:
  static constexpr int kTimerMs = 800;
  static constexpr int kCloseButton = 7800;
  static constexpr int kCornerButton = 7801;

  struct Options {
    std::string sourceDir;   // data folder + "Update"
    std::string programDir;  // ends in "/"
    // Starts the main program; the default starts programDir + "kzMouse" in a session of its own.
    std::function<void(const std::string& programDir)> startMainProgram;
    // The copy (kz::update::InstallUpdate by default); runs on the copying thread.
    std::function<bool(const std::string& source, const std::string& target,
                       const std::function<void(int done)>& progress)>
        install;
  };

  explicit Ckz_updateDlg(Options options, QWidget* parent = nullptr);
  // Waits for a copy under way: it is never cut off half done.
  ~Ckz_updateDlg() override;

  kit::SkinButton* Button(int id) const;
  QPlainTextEdit* TextField() const { return text_; }
  QProgressBar* Progress() const { return progress_; }
  bool TimerActive() const;
  bool Copying() const { return copying_; }
  // The timer's work: starts the copy (and the removal of the update folder) on the copying
  // thread; when it is done the main program is started and the window closes. Public so that
  // tests need not wait for the timer.
  void RunUpdate();

  static void StartMainProgram(const std::string& programDir);

 protected:
  void showEvent(QShowEvent* event) override;
  void PaintBackground(QPainter& painter) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void CopyDone();

  Options options_;
  QPlainTextEdit* text_ = nullptr;
  kit::SkinButton* close_ = nullptr;
  kit::SkinButton* corner_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QTimer* timer_ = nullptr;
  bool started_ = false;
  bool copying_ = false;
  std::thread copier_;
};

}  // namespace kzgui
