#include "gui/private_bus.h"

#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QtTest/QTest>
#include <fstream>

namespace kztest {

PrivateBus::PrivateBus() {
  const std::string config = dir_ / "bus.conf";
  std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig>\n  <type>session</type>\n  <listen>unix:dir="
                        << dir_.path()
                        << "</listen>\n  <auth>EXTERNAL</auth>\n"
                           "  <policy context=\"default\">\n    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                           "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n";
  daemon_.setProgram(QStringLiteral("dbus-daemon"));
  daemon_.setArguments({QStringLiteral("--config-file=") + QString::fromStdString(config), QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
  daemon_.setProcessChannelMode(QProcess::SeparateChannels);
  daemon_.start();
  if (!daemon_.waitForStarted(10000)) return;
  while (!daemon_.canReadLine() && daemon_.waitForReadyRead(10000)) {
  }
  address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
}

PrivateBus::~PrivateBus() {
  if (daemon_.state() == QProcess::NotRunning) return;
  daemon_.terminate();
  if (!daemon_.waitForFinished(10000)) daemon_.kill();
  daemon_.waitForFinished(10000);
}

bool PrivateBus::HasOwner(const QString& name) {
  const QString connection = QStringLiteral("kztest-bus-query");
  bool owned = false;
  {
    QDBusConnection bus = QDBusConnection::connectToBus(address_, connection);
    owned = bus.isConnected() && bus.interface()->isServiceRegistered(name).value();
  }
  QDBusConnection::disconnectFromBus(connection);
  return owned;
}

FakeWatcher::FakeWatcher(const QString& busAddress)
    : name_(QStringLiteral("kztest-watcher-%1").arg(quintptr(this))),
      bus_(QDBusConnection::connectToBus(busAddress, name_)) {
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
  if (!items_.contains(item)) items_.push_back(item);
  emit StatusNotifierItemRegistered(item);
}

QDBusMessage FakeWatcher::Call(const QDBusMessage& message) {
  QDBusPendingCallWatcher call(bus_.asyncCall(message));
  EXPECT_TRUE(QTest::qWaitFor([&] { return call.isFinished(); }, 10000)) << message.member().toStdString();
  return call.reply();
}

}  // namespace kztest
