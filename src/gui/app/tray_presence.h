#pragma once
// The program's place in the desktop's tray, whenever a tray shows up. Two kinds of tray exist:
// an X11 tray (the _NET_SYSTEM_TRAY selection owner), served by Qt's tray icon, which embeds
// itself whenever such a tray starts; and a StatusNotifierWatcher on the session bus, served by
// the program's own StatusNotifierItem, registered whenever a watcher appears (also when it
// restarts), since Qt's icon looks for a watcher only once. Where the watcher has a host, the
// item is the icon and Qt's stays hidden, so the desktop never shows two.
// User-interface thread only; every call on the bus is answered asynchronously.
#include <QDBusConnection>
#include <QIcon>
#include <QObject>
#include <QString>

class QSystemTrayIcon;
class QDBusServiceWatcher;

namespace kzgui {

class StatusNotifierItem;
class TrayMenu;

class TrayPresence : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kWatcherService = "org.kde.StatusNotifierWatcher";
  static constexpr const char* kWatcherPath = "/StatusNotifierWatcher";

  // `busAddress` empty: the session bus. `menu` is the icon's menu and outlives this object.
  TrayPresence(TrayMenu* menu, const QIcon& icon, const QString& title, const QString& busAddress,
               QObject* parent = nullptr);
  ~TrayPresence() override;

  // Whether a tray shows the icon now: hiding the window to the tray leaves it reachable.
  bool Shown() const;
  // Whether a watcher took the item (with or without a host to show it).
  bool ItemRegistered() const { return registered_; }
  // The item's name on the bus, as given to the watcher.
  QString ServiceName() const { return serviceName_; }

  void SetToolTip(const QString& toolTip);
  // A short notification next to the icon, where a tray shows it.
  void ShowMessage(const QString& title, const QString& text);
  // Gone from every tray for good (the program is ending).
  void Withdraw();

 signals:
  // The user asked for the window (a click on the icon, or the host's Activate).
  void activated();

 private slots:
  void HostRegistered();

 private:
  void Register();
  void AskForHost();
  // Qt's icon shows while no watcher's host shows the item.
  void Update();

  TrayMenu* menu_;
  QIcon icon_;
  QString connectionName_;  // of a private connection; empty for the session bus
  QDBusConnection bus_;
  QString serviceName_;
  QObject* itemObject_ = nullptr;
  StatusNotifierItem* item_ = nullptr;
  QDBusServiceWatcher* watcher_ = nullptr;
  QSystemTrayIcon* qtIcon_ = nullptr;
  bool registered_ = false;
  bool hostPresent_ = false;
  // Qt's icon waits for the watcher's first answer, or it would show for a moment beside the item.
  bool firstAnswer_ = false;
  bool withdrawn_ = false;
  unsigned attempt_ = 0;
};

}  // namespace kzgui
