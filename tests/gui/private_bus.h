#pragma once
// A session bus of the test's own (dbus-daemon with its own configuration, listening in the
// test's temporary folder, stopped at the end) and a StatusNotifierWatcher the test starts and
// stops on it, so that tray tests never reach the desktop's bus.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

#include "support/test_support.h"

namespace kztest {

class PrivateBus {
 public:
  PrivateBus();
  ~PrivateBus();
  // Empty when the daemon did not start.
  QString Address() const { return address_; }
  // Whether some connection owns `name` (asked of the daemon, which always answers).
  bool HasOwner(const QString& name);

 private:
  TempDir dir_;
  // Spawned rather than forked (as QProcess does), which ThreadSanitizer follows.
  std::unique_ptr<ChildProcess> daemon_;
  QString address_;
};

// Answers what a tray host's watcher answers and keeps the items registered with it.
class FakeWatcher : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
  Q_PROPERTY(bool IsStatusNotifierHostRegistered READ IsStatusNotifierHostRegistered)
  Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ RegisteredStatusNotifierItems)
  Q_PROPERTY(int ProtocolVersion READ ProtocolVersion)

 public:
  explicit FakeWatcher(const QString& busAddress);
  ~FakeWatcher() override;
  bool Running() const { return running_; }

  bool IsStatusNotifierHostRegistered() const { return true; }
  QStringList RegisteredStatusNotifierItems() const { return items_; }
  int ProtocolVersion() const { return 0; }

  // A call on the watcher's connection, answered while the test's event loop runs (the item lives
  // on this thread, so waiting for it in a blocking call would never end). Fails the test when
  // no answer comes.
  QDBusMessage Call(const QDBusMessage& message);

 public slots:
  void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message);
  void RegisterStatusNotifierHost(const QString&) {}

 signals:
  void StatusNotifierItemRegistered(const QString& service);
  void StatusNotifierHostRegistered();

 private:
  QString name_;
  QDBusConnection bus_;
  QStringList items_;
  bool running_ = false;
};

}  // namespace kztest
