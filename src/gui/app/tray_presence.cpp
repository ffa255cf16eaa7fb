/*
 * Keeps the program's tray icon visible through whatever tray the desktop offers: Qt's X11 icon
 * under xcb, and a StatusNotifierItem on the session bus or on a given bus. The bus side runs on
 * replies: request the service name, register with the watcher, then ask whether a host exists,
 * each answer arriving later on the window thread. attempt_ numbers each registration so replies
 * meant for an earlier watcher are dropped. Update hides Qt's icon while the item is both
 * registered and hosted, and changes it only once firstAnswer_ is set, so the X11 icon waits for
 * the bus to answer. Withdraw ends both for good.
 */
#include "gui/app/tray_presence.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QSystemTrayIcon>
#include <unistd.h>

#include "gui/app/status_notifier_item.h"
#include "gui/app/tray_menu.h"

namespace kzgui {
namespace {

constexpr const char* kWatcherInterface = "org.kde.StatusNotifierWatcher";

// An empty address means the session bus; any other gives a private named connection, which the
// destructor disconnects.
QDBusConnection Connect(const QString& address, const QString& name) {
  return address.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection::connectToBus(address, name);
}

// Runs `done` with the reply once the bus answers; the window thread never waits for it.
void WhenAnswered(const QDBusPendingCall& call, QObject* context, std::function<void(const QDBusMessage&)> done) {
  // The watcher is a child of context, so if context goes first the callback never runs; after a
  // reply the watcher deletes itself.
  auto* watcher = new QDBusPendingCallWatcher(call, context);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                   [done = std::move(done)](QDBusPendingCallWatcher* finished) {
                     done(finished->reply());
                     finished->deleteLater();
                   });
}

// The process id plus a counter keeps names apart within one process, e.g. pid 4321 gives
// ...-4321-1 then ...-4321-2; with a bus address the constructor takes two, one for the connection
// and one for the service.
QString NextServiceName() {
  static int count = 0;
  return QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(::getpid()).arg(++count);
}

}  // namespace

TrayPresence::TrayPresence(TrayMenu* menu, const QIcon& icon, const QString& title, const QString& busAddress,
                           QObject* parent)
    : QObject(parent),
      menu_(menu),
      icon_(icon),
      connectionName_(busAddress.isEmpty() ? QString() : NextServiceName() + QStringLiteral("-connection")),
      bus_(Connect(busAddress, connectionName_)),
      serviceName_(NextServiceName()) {
  // Qt's icon is the X11 tray's; elsewhere Qt could only offer what the item already does.
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    qtIcon_ = new QSystemTrayIcon(icon, this);
    qtIcon_->setToolTip(title);
    qtIcon_->setContextMenu(menu_);
    // Only a click or a double click opens the window; the context menu comes from setContextMenu
    // above.
    connect(qtIcon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
      if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger) emit activated();
    });
  }
  // Without a bus, Qt's icon is the only one: firstAnswer_ is set at once so Update can show it,
  // and no item is made.
  if (!bus_.isConnected()) {
    firstAnswer_ = true;
    Update();
    return;
  }
  itemObject_ = new QObject(this);
  item_ = new StatusNotifierItem(itemObject_, title, icon);
  item_->activated = [this] { emit activated(); };
  item_->contextMenuRequested = [this](const QPoint& at) { menu_->popup(at); };
  bus_.registerObject(StatusNotifierItem::kPath, itemObject_, QDBusConnection::ExportAdaptors);
  // A host that appears after registration is reported through HostRegistered.
  bus_.connect(kWatcherService, kWatcherPath, kWatcherInterface, QStringLiteral("StatusNotifierHostRegistered"), this,
               SLOT(HostRegistered()));

  watcher_ = new QDBusServiceWatcher(kWatcherService, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
  connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
          [this](const QString&, const QString&, const QString& newOwner) {
            // Losing or changing the watcher drops both flags, so Update shows Qt's icon again
            // until a new registration answers.
            registered_ = false;
            hostPresent_ = false;
            Update();
            if (!newOwner.isEmpty()) Register();  // a watcher that started, or started again
          });
  // The name first: a watcher may look the item up by it as soon as it is told.
  const QDBusMessage request =
      QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName")
      << serviceName_ << 4u /* DBUS_NAME_FLAG_DO_NOT_QUEUE */;
  // Register runs whatever RequestName answers, an error included.
  WhenAnswered(bus_.asyncCall(request), this, [this](const QDBusMessage&) { Register(); });
}

TrayPresence::~TrayPresence() {
  Withdraw();
  if (!connectionName_.isEmpty()) QDBusConnection::disconnectFromBus(connectionName_);
}

void TrayPresence::Register() {
  if (withdrawn_) return;
  const unsigned attempt = ++attempt_;
  const QDBusMessage call =
      QDBusMessage::createMethodCall(kWatcherService, kWatcherPath, kWatcherInterface, "RegisterStatusNotifierItem")
      << serviceName_;
  WhenAnswered(bus_.asyncCall(call), this, [this, attempt](const QDBusMessage& reply) {
    if (attempt != attempt_ || withdrawn_) return;  // a later watcher's registration is under way
    // A failed registration, such as with no watcher, still sets firstAnswer_, so Qt's icon can
    // show.
    registered_ = reply.type() == QDBusMessage::ReplyMessage;
    if (registered_) {
      AskForHost();
      return;
    }
    firstAnswer_ = true;
    Update();
  });
}

void TrayPresence::AskForHost() {
  // Keeps the current attempt without raising it, so a later registration makes this reply stale.
  const unsigned attempt = attempt_;
  const QDBusMessage call =
      QDBusMessage::createMethodCall(kWatcherService, kWatcherPath, "org.freedesktop.DBus.Properties", "Get")
      << QString(kWatcherInterface) << QStringLiteral("IsStatusNotifierHostRegistered");
  WhenAnswered(bus_.asyncCall(call), this, [this, attempt](const QDBusMessage& reply) {
    if (attempt != attempt_) return;
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
      hostPresent_ = hostPresent_ || qvariant_cast<QDBusVariant>(reply.arguments().first()).variant().toBool();
    firstAnswer_ = true;
    Update();
  });
}

void TrayPresence::HostRegistered() {
  // A signal before our registration is ignored; AskForHost reads the property once registered.
  if (!registered_) return;
  hostPresent_ = true;
  Update();
}

void TrayPresence::Update() {
  const bool itemShown = registered_ && hostPresent_;
  // Qt's icon stays as it is until some answer has come.
  if (qtIcon_ && firstAnswer_) qtIcon_->setVisible(!withdrawn_ && !itemShown);
}

bool TrayPresence::Shown() const {
  if (withdrawn_) return false;
  if (registered_ && hostPresent_) return true;
  // Qt's icon counts only while a system tray is available.
  return qtIcon_ && qtIcon_->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayPresence::SetToolTip(const QString& toolTip) {
  if (qtIcon_) qtIcon_->setToolTip(toolTip);
  if (item_) item_->SetToolTip(toolTip);
}

void TrayPresence::ShowMessage(const QString& title, const QString& text) {
  // While Qt's icon shows, it alone gives the message, or none at all if it cannot show messages.
  if (qtIcon_ && qtIcon_->isVisible()) {
    if (QSystemTrayIcon::supportsMessages()) qtIcon_->showMessage(title, text, icon_, 3000);
    return;
  }
  if (!Shown() || !bus_.isConnected()) return;
  // The desktop's notifications, as hosts of the item show them.
  const QDBusMessage notify =
      QDBusMessage::createMethodCall("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                     "org.freedesktop.Notifications", "Notify")
      << title << 0u << QString() << title << text << QStringList() << QVariantMap() << 3000;
  bus_.asyncCall(notify);
}

void TrayPresence::Withdraw() {
  if (withdrawn_) return;
  withdrawn_ = true;
  // Raising attempt_ makes every reply still on its way return unheard.
  ++attempt_;
  if (qtIcon_) qtIcon_->hide();
  // The object is unexported and the name released without waiting for an answer.
  if (bus_.isConnected() && item_) {
    bus_.unregisterObject(StatusNotifierItem::kPath);
    const QDBusMessage release =
        QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName")
        << serviceName_;
    bus_.asyncCall(release);
  }
}

}  // namespace kzgui
