/*
 * Marshals the tray item's pixmap and tool-tip structures for D-Bus, turns an icon into the
 * picture list hosts read, and implements the item's changing parts. The setters emit NewTitle or
 * NewToolTip only on a real change, so hosts read the properties again only then. The host's
 * activate, secondary activate and context-menu calls go to the activated and contextMenuRequested
 * callbacks, and nothing happens while a callback is unset.
 */
#include "gui/app/status_notifier_item.h"

#include <QDBusMetaType>
#include <QImage>
#include <QtEndian>

namespace kzgui {

// Width, height, then the bytes: the D-Bus structure (iiay); the reader below must keep the same
// order.
QDBusArgument& operator<<(QDBusArgument& argument, const SniPixmap& pixmap) {
  argument.beginStructure();
  argument << pixmap.width << pixmap.height << pixmap.argb;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SniPixmap& pixmap) {
  argument.beginStructure();
  argument >> pixmap.width >> pixmap.height >> pixmap.argb;
  argument.endStructure();
  return argument;
}

// The tool tip goes out as (sa(iiay)ss) in field order.
QDBusArgument& operator<<(QDBusArgument& argument, const SniToolTip& toolTip) {
  argument.beginStructure();
  argument << toolTip.iconName << toolTip.pixmaps << toolTip.title << toolTip.description;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SniToolTip& toolTip) {
  argument.beginStructure();
  argument >> toolTip.iconName >> toolTip.pixmaps >> toolTip.title >> toolTip.description;
  argument.endStructure();
  return argument;
}

// Each of the five sizes gives at most one picture and a null image is skipped, so the list may be
// empty; width and height come from the image, which may be smaller than the size asked.
SniPixmaps SniPixmapsOf(const QIcon& icon) {
  SniPixmaps pixmaps;
  for (int size : {16, 22, 32, 48, 64}) {
    const QImage image = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) continue;
    SniPixmap pixmap{image.width(), image.height(), QByteArray()};
    pixmap.argb.resize(image.width() * image.height() * 4);
    auto* out = reinterpret_cast<quint32*>(pixmap.argb.data());
    for (int y = 0; y < image.height(); ++y) {
      const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
      // ARGB32 pixels are host-order words; on a little-endian machine 0xFF102030 is stored as 30
      // 20 10 FF and written as FF 10 20 30.
      for (int x = 0; x < image.width(); ++x) *out++ = qToBigEndian(line[x]);
    }
    pixmaps.push_back(std::move(pixmap));
  }
  return pixmaps;
}

StatusNotifierItem::StatusNotifierItem(QObject* host, const QString& id, const QIcon& icon)
    : QDBusAbstractAdaptor(host), id_(id), title_(id), toolTip_(id), icon_(icon), pixmaps_(SniPixmapsOf(icon)) {
  RegisterTypes();
}

void StatusNotifierItem::RegisterTypes() {
  // A function-local static is initialised once, even when items are made on several threads, so
  // the types are registered once.
  static const bool registered = [] {
    qDBusRegisterMetaType<SniPixmap>();
    qDBusRegisterMetaType<SniPixmaps>();
    qDBusRegisterMetaType<SniToolTip>();
    return true;
  }();
  (void)registered;
}

QString StatusNotifierItem::IconName() const { return icon_.name(); }

// The tool tip carries the icon's name, no pictures, the tool-tip text as its title and an empty
// description.
SniToolTip StatusNotifierItem::ToolTip() const { return SniToolTip{icon_.name(), {}, toolTip_, QString()}; }

void StatusNotifierItem::SetTitle(const QString& title) {
  if (title == title_) return;
  title_ = title;
  emit NewTitle();
}

void StatusNotifierItem::SetToolTip(const QString& toolTip) {
  if (toolTip == toolTip_) return;
  toolTip_ = toolTip;
  emit NewToolTip();
}

// The host's coordinates are ignored: activation only opens the window.
void StatusNotifierItem::Activate(int, int) {
  if (activated) activated();
}
// The middle button opens the window too: there is nothing else the icon could stand for.
void StatusNotifierItem::SecondaryActivate(int x, int y) { Activate(x, y); }
void StatusNotifierItem::ContextMenu(int x, int y) {
  if (contextMenuRequested) contextMenuRequested(QPoint(x, y));
}
// Scrolling over the icon does nothing.
void StatusNotifierItem::Scroll(int, const QString&) {}

}  // namespace kzgui
