#pragma once
// The tray icon as a StatusNotifierItem on the session bus (org.kde.StatusNotifierItem at
// /StatusNotifierItem), for desktops whose tray is a StatusNotifierWatcher. Qt's own tray icon
// decides once, when it is made, whether such a watcher exists; this item serves a watcher that
// starts later or restarts. The item only publishes the icon and reports what the host asks for.
// User-interface thread only.
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QIcon>
#include <QList>
#include <QPoint>
#include <QString>
#include <functional>

namespace kzgui {

// One picture of the icon: width, height and ARGB32 pixels in network byte order.
struct SniPixmap {
  int width = 0;
  int height = 0;
  QByteArray argb;
};
using SniPixmaps = QList<SniPixmap>;
// The tool tip: icon name, icon pictures, title, description.
struct SniToolTip {
  QString iconName;
  SniPixmaps pixmaps;
  QString title;
  QString description;
};

QDBusArgument& operator<<(QDBusArgument& argument, const SniPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& argument, SniPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& argument, const SniToolTip& toolTip);
const QDBusArgument& operator>>(const QDBusArgument& argument, SniToolTip& toolTip);

// The pictures of `icon` in the sizes trays ask for.
SniPixmaps SniPixmapsOf(const QIcon& icon);

class StatusNotifierItem : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
  Q_PROPERTY(QString Category READ Category)
  Q_PROPERTY(QString Id READ Id)
  Q_PROPERTY(QString Title READ Title)
  Q_PROPERTY(QString Status READ Status)
  Q_PROPERTY(int WindowId READ WindowId)
  Q_PROPERTY(QString IconName READ IconName)
  Q_PROPERTY(kzgui::SniPixmaps IconPixmap READ IconPixmap)
  Q_PROPERTY(QString OverlayIconName READ Empty)
  Q_PROPERTY(kzgui::SniPixmaps OverlayIconPixmap READ NoPixmaps)
  Q_PROPERTY(QString AttentionIconName READ Empty)
  Q_PROPERTY(kzgui::SniPixmaps AttentionIconPixmap READ NoPixmaps)
  Q_PROPERTY(QString AttentionMovieName READ Empty)
  Q_PROPERTY(kzgui::SniToolTip ToolTip READ ToolTip)
  Q_PROPERTY(bool ItemIsMenu READ ItemIsMenu)
  Q_PROPERTY(QDBusObjectPath Menu READ Menu)

 public:
  static constexpr const char* kPath = "/StatusNotifierItem";
  static constexpr const char* kInterface = "org.kde.StatusNotifierItem";

  // `host` is the object exported at kPath; the adaptor lives as its child.
  StatusNotifierItem(QObject* host, const QString& id, const QIcon& icon);
  // Registers the D-Bus types the item's properties use (once per process).
  static void RegisterTypes();

  QString Category() const { return QStringLiteral("ApplicationStatus"); }
  QString Id() const { return id_; }
  QString Title() const { return title_; }
  QString Status() const { return QStringLiteral("Active"); }
  int WindowId() const { return 0; }
  QString IconName() const;
  SniPixmaps IconPixmap() const { return pixmaps_; }
  SniToolTip ToolTip() const;
  // The host calls ContextMenu for the menu: the program's own menu pops up where it asks.
  bool ItemIsMenu() const { return false; }
  QDBusObjectPath Menu() const { return QDBusObjectPath(QStringLiteral("/NO_DBUSMENU")); }
  QString Empty() const { return {}; }
  SniPixmaps NoPixmaps() const { return {}; }

  void SetTitle(const QString& title);
  void SetToolTip(const QString& toolTip);

 public slots:
  void Activate(int x, int y);
  void SecondaryActivate(int x, int y);
  void ContextMenu(int x, int y);
  void Scroll(int delta, const QString& orientation);

 signals:
  // D-Bus signals: the host reads the changed properties again.
  void NewTitle();
  void NewIcon();
  void NewToolTip();
  void NewStatus(const QString& status);

 public:
  // What the user did with the icon in the host (kept off the bus, unlike the signals above).
  std::function<void()> activated;
  std::function<void(const QPoint& at)> contextMenuRequested;

 private:
  QString id_;
  QString title_;
  QString toolTip_;
  QIcon icon_;
  SniPixmaps pixmaps_;
};

}  // namespace kzgui

Q_DECLARE_METATYPE(kzgui::SniPixmap)
Q_DECLARE_METATYPE(kzgui::SniToolTip)
