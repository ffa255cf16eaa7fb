/*
 * Starts a dbus-daemon as a child process with a configuration written into its own temporary
 * folder, reads the bus address the daemon prints into a file, and stops it with SIGTERM when
 * destroyed. HasOwner opens a short-lived named connection to that address, asks the bus whether a
 * name has an owner, then drops the connection. FakeWatcher connects to a given bus address,
 * exports itself at /StatusNotifierWatcher and takes the watcher's service name. It keeps the
 * items registered with it and lets a test send calls on its connection while the event loop keeps
 * running.
 */
#include "gui/private_bus.h"

#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QStandardPaths>
#include <QtTest/QTest>
#include <csignal>
#include <fstream>
#include <sstream>

namespace kztest {

PrivateBus::PrivateBus() {
  const std::string config = WriteSessionBusConfig(dir_);
  const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
  // With no dbus-daemon on the path, daemon_ stays null and the address stays empty; the
  // destructor checks for both.
  if (program.isEmpty()) return;
  const std::string output = dir_ / "address";
  daemon_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{program.toStdString(), "--config-file=" + config, "--nofork", "--print-address=1"},
      std::vector<std::string>{}, output);
  if (!daemon_->started()) return;
  // The daemon writes its address once it listens; without one the bus counts as not started.
  (void)QTest::qWaitFor(
      [&] {
        // The file is read again on every poll because the daemon may not have written it yet;
        // after 10 seconds address_ stays empty.
        address_ = QString::fromStdString(BusAddressIn(output));
        return !address_.isEmpty();
      },
      10000);
}

PrivateBus::~PrivateBus() {
  if (!daemon_ || !daemon_->Running()) return;
  daemon_->Signal(SIGTERM);
  daemon_->Wait(10);
}

bool PrivateBus::HasOwner(const QString& name) {
  const QString connection = QStringLiteral("kztest-bus-query");
  bool owned = false;
  {
    // The connection object goes out of scope before disconnectFromBus, so the named connection is
    // released only after the answer is read.
    QDBusConnection bus = QDBusConnection::connectToBus(address_, connection);
    // A failed connection answers false without asking the bus.
    owned = bus.isConnected() && bus.interface()->isServiceRegistered(name).value();
  }
  QDBusConnection::disconnectFromBus(connection);
  return owned;
}

// The object's address in the name keeps each live watcher's connection name distinct.
FakeWatcher::FakeWatcher(const QString& busAddress)
    : name_(QStringLiteral("kztest-watcher-%1").arg(quintptr(this))),
      bus_(QDBusConnection::connectToBus(busAddress, name_)) {
  // Short-circuit order: running_ is true only when connecting, exporting and taking the service
  // name all succeed.
  running_ = bus_.isConnected() &&
             bus_.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                                 QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties |
                                     QDBusConnection::ExportAllSignals) &&
             bus_.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
}

FakeWatcher::~FakeWatcher() {
  bus_.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
  bus_.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
  QDBusConnection::disconnectFromBus(name_);
}

void FakeWatcher::RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message) {
  // A bare object path names an item on the caller's own connection.
  const QString item = service.startsWith('/') ? message.service() + service : service;
  // A repeated item is stored once, but the signal is emitted on every registration.
  if (!items_.contains(item)) items_.push_back(item);
  emit StatusNotifierItemRegistered(item);
}

QDBusMessage FakeWatcher::Call(const QDBusMessage& message) {
  QDBusPendingCallWatcher call(bus_.asyncCall(message));
  // On timeout the test fails, naming the called member, and whatever reply the watcher holds is
  // returned.
  EXPECT_TRUE(QTest::qWaitFor([&] { return call.isFinished(); }, 10000)) << message.member().toStdString();
  return call.reply();
}

}  // namespace kztest
