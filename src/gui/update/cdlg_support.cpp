/*
 * Builds the support page's widgets, binds them to a SupportModel, and turns the model's callbacks
 * into label texts, a status area, an optional tip box and a progress bar. The constructor first
 * fills any empty Options hook with a real dialog. It then builds the model's options from the
 * services and creates the buttons and labels. Only after that does it install the observer,
 * refresh, and possibly start a silent check. Clicks reach RunCommand: flashing and checks go to
 * the model, while help and mail go to openUrl and fall back to the status area. On a language
 * change every text is passed through Tr again, starting from the model's own stored strings.
 */
#include "gui/update/cdlg_support.h"
#include "gui/kit/tr.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QTimer>
#include <QUrl>

#include "app/handoff.h"
#include "app/services.h"
#include "device/channel.h"
#include "device/presence.h"
#include "gui/kit/cdlg_tip.h"
#include "gui/kit/label.h"
#include "gui/kit/skin_button.h"
#include "gui/kit/theme.h"
#include "update/downloader.h"
#include "update/firmware_record.h"
#include "update/support_model.h"
#include "update/update_files.h"
#include "update/update_texts.h"

namespace kzgui {
namespace {

// A text of the update flows in the user's language: the flows' own texts as they are, and the
// version labels by their format ("软件版本号: %s" with the version after it).
QString Shown(const std::string& text) {
  // Each version-label format is tried in turn; its prefix is the format up to "%s". For a format
  // "V: %s" and a text "V: 1.2", the prefix is "V: " and the result is the translated format with
  // "1.2" put in place of "%s". A text equal to the bare prefix is not treated as a label.
  for (const char* format : {kz::update::text::kSoftwareVersionLabel, kz::update::text::kFirmwareVersionLabel}) {
    const std::string prefix = std::string(format).substr(0, std::string(format).find("%s"));
    if (text.rfind(prefix, 0) == 0 && text != prefix)
      return Tr(format).replace(QStringLiteral("%s"), QString::fromStdString(text.substr(prefix.size())));
  }
  // Any other text is translated as a whole.
  return Tr(text);
}

// The status lines as the status area shows them, one text.
QString Joined(const std::vector<std::string>& lines) {
  // Every line is translated on its own before joining.
  QStringList texts;
  for (const std::string& line : lines) texts << Shown(line);
  // ShowStatusArea and the tip box split on this same "\r\n", so the two separators must stay
  // equal.
  return texts.join("\r\n");
}


namespace text = kz::update::text;

// Right and bottom are exclusive edges here, for example Ltrb(10, 20, 30, 50) gives a 20 by 30
// rect at (10, 20).
QRect Ltrb(int left, int top, int right, int bottom) { return QRect(left, top, right - left, bottom - top); }

// One button of the page: its command id, its place and its untranslated caption.
struct ButtonPlace {
  int id;
  QRect rect;
  const char* caption;
};
// buttons_ is indexed by id minus kFlashFromFile, so these ids must stay contiguous and number
// four, matching buttons_[4].
const ButtonPlace kButtons[] = {
    {CDlgSupport::kFlashFromFile, Ltrb(135, 284, 277, 324), "固件升级"},
    {CDlgSupport::kCheck, Ltrb(132, 395, 278, 437), "检查更新"},
    {CDlgSupport::kHelp, Ltrb(544, 263, 685, 308), "使用帮助"},
    {CDlgSupport::kMail, Ltrb(542, 356, 686, 398), "联系客服"},
};

// The status text and the progress bar share one horizontal span, with the bar just below the
// text.
const QRect kStatusArea = Ltrb(300, 476, 800, 496);
const QRect kProgressArea = Ltrb(300, 498, 800, 516);

}  // namespace

CDlgSupport::CDlgSupport(Options options, QWidget* parent)
    : kit::CDlgBase(parent, Qt::Widget), options_(std::move(options)), downloader_(options_.downloader) {
  kz::app::Services& services = *options_.services;
  if (!downloader_) downloader_ = std::shared_ptr<kz::update::Downloader>(kz::update::MakeHttpDownloader());
  // Each hook is filled only when the caller left it empty, so injected hooks are kept.
  if (!options_.askPlugIn)
    options_.askPlugIn = [this] {
      return QMessageBox::warning(this, Tr(text::kPlugInTitle), Tr(text::kPlugInText),
                                  QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
    };
  if (!options_.chooseImage)
    options_.chooseImage = [this] {
      return QFileDialog::getOpenFileName(this, QString(), QString(), QString::fromUtf8(text::kImageFilter));
    };
  if (!options_.openUrl) options_.openUrl = [](const QString& url) { return QDesktopServices::openUrl(QUrl(url)); };
  // The default hand-off closes the database and the device channel before calling the updater. It
  // holds a reference to the Services object, which must outlive the page.
  if (!options_.handOff)
    options_.handOff = [&services] {
      services.db.Close();
      kz::device::CloseConnection(services.Hidm());
      kz::app::HandOverToUpdater(services.values.programDir, services.Messages());
    };

  kz::update::SupportModel::Options model;
  model.dispatcher = &services.dispatcher;
  model.writer = &services.Writer();
  model.downloader = downloader_.get();
  model.dataDir = services.values.dataDir;
  model.softwareVersion = services.values.softwareVersion;
  // An empty manifest URL is derived from the services' update host.
  model.manifestUrl = options_.manifestUrl.empty() ? kz::update::ManifestUrlFor(services.options.updateHost)
                                                   : options_.manifestUrl;
  model.updateKeys = options_.updateKeys.value_or(services.options.updateKeys);
  model.firmwareVersion = [&services] { return services.session.FirmwareVersion(); };
  // After the flashed version is recorded, the version labels are redrawn from the model.
  model.firmwareFlashed = [this, &services](const std::string& version) {
    kz::update::RecordFlashedFirmware(services.db, services.session, version);
    Refresh();
  };
  // The model reaches options_.handOff at call time, so it uses whichever hook was settled above.
  model.handOff = [this] { options_.handOff(); };
  model.startDelayMs = options_.checkDelayMs;
  model_ = std::make_unique<kz::update::SupportModel>(std::move(model));

  // The buttons are children of the page, so Qt deletes them with it. Each click lambda holds its
  // own copy of the id.
  for (const ButtonPlace& place : kButtons) {
    auto* button = new kit::SkinButton(QString(), kit::SkinButton::Look::Action, this);
    button->setObjectName(QString("button%1").arg(place.id));
    button->setGeometry(place.rect);
    const int id = place.id;
    connect(button, &kit::SkinButton::clicked, this, [this, id] { RunCommand(id); });
    buttons_[place.id - kFlashFromFile] = button;
  }
  software_ = new kit::Label(QString(), kit::Label::Style::Normal, this);
  software_->setObjectName("softwareVersion");
  software_->setGeometry(Ltrb(135, 190, 420, 216));
  firmware_ = new kit::Label(QString(), kit::Label::Style::Normal, this);
  firmware_->setObjectName("firmwareVersion");
  firmware_->setGeometry(Ltrb(135, 222, 420, 248));
  newVersion_ = new kit::Label(QString(), kit::Label::Style::Title, this);
  newVersion_->setObjectName("newVersion");
  newVersion_->setGeometry(Ltrb(290, 400, 440, 432));
  status_ = new kit::Label(QString(), kit::Label::Style::Dim, this);
  status_->setObjectName("statusText");
  status_->setGeometry(kStatusArea);
  status_->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
  progress_ = new QProgressBar(this);
  progress_->setObjectName("progress");
  progress_->setGeometry(kProgressArea);
  progress_->setTextVisible(true);
  progress_->setStyleSheet(QString("QProgressBar { color: %1; background: %2; border: 1px solid %3; border-radius: 3px;"
                                   " text-align: center; } QProgressBar::chunk { background: %4; }")
                               .arg(kit::Theme::Text().name(), kit::Theme::EditBackground().name(),
                                    kit::Theme::Border().name(), kit::Theme::Accent().name()));
  // The bar stays hidden until ShowProgress receives a total of zero or more.
  progress_->hide();
  // ShowCaptions dereferences every button without a null check, so it must run after the loop has
  // filled buttons_.
  ShowCaptions();

  // The observer is installed only after all widgets exist, because each callback writes to them.
  kz::update::SupportModel::Observer observer;
  observer.statusLines = [this](const std::vector<std::string>& lines) { ShowStatusLines(Joined(lines)); };
  observer.progress = [this](long long done, long long total) { ShowProgress(done, total); };
  observer.newVersionLabel = [this](const std::string& label) { newVersion_->setText(Shown(label)); };
  observer.versionsChanged = [this] { Refresh(); };
  model_->SetObserver(std::move(observer));

  Refresh();
  // The silent check starts last, once the labels and the observer are in place.
  if (options_.silentCheck) model_->StartSilentCheck();
}

// The model is stopped before the members go, since its observer and hooks capture this.
CDlgSupport::~CDlgSupport() { model_->Stop(); }

kit::SkinButton* CDlgSupport::Button(int id) const {
  // For example, 5002 maps to index 2; ids outside 5000 to 5003 give nullptr.
  return id >= kFlashFromFile && id <= kMail ? buttons_[id - kFlashFromFile] : nullptr;
}

void CDlgSupport::ShowCaptions() {
  for (const ButtonPlace& place : kButtons) Button(place.id)->setText(Tr(place.caption));
}

void CDlgSupport::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    ShowCaptions();
    Refresh();
    // An empty label from the model leaves the new-version label as it is.
    if (!model_->NewVersionLabel().empty()) newVersion_->setText(Shown(model_->NewVersionLabel()));
    // ShowStatusArea, not ShowStatusLines, is used here, so a language change never opens the tip
    // box.
    ShowStatusArea(Joined(model_->StatusLines()));
  }
  kit::CDlgBase::changeEvent(event);
}

void CDlgSupport::Refresh() {
  software_->setText(Shown(model_->SoftwareLabel()));
  firmware_->setText(Shown(model_->FirmwareLabel()));
}

void CDlgSupport::showEvent(QShowEvent* event) {
  kit::CDlgBase::showEvent(event);
  // The labels are refreshed on every show, picking up versions that changed while the page was
  // hidden.
  Refresh();
}

void CDlgSupport::RunCommand(int id) {
  switch (id) {
    case kFlashFromFile: FlashFromFile(); break;
    case kCheck: model_->StartManualCheck(); break;
    case kHelp: OpenHelp(); break;
    case kMail: SendMail(); break;
    // Unknown ids are ignored.
    default: break;
  }
}

void CDlgSupport::Stop() {
  // The open tip box is closed before the model's check is stopped.
  CloseTip();
  model_->Stop();
}

void CDlgSupport::FlashFromFile() {
  if (model_->Flashing()) return;  // one image at a time
  // With no mouse present the user is asked; Cancel aborts, while OK goes on even if the mouse is
  // still absent.
  if (!kz::device::IsMousePresent(options_.services->Hidm()) && !options_.askPlugIn()) return;
  const QString path = options_.chooseImage();
  // An empty path means the file dialog was cancelled.
  if (path.isEmpty()) return;
  model_->FlashFromFile(path.toStdString());
}

void CDlgSupport::SendMail() {
  const QString address = QString::fromUtf8(kSupportMail);
  // When no program takes the mailto URL, the status area shows the fallback text followed by the
  // address.
  if (options_.openUrl("mailto:" + address)) return;
  OfferAddress(Tr(text::kNoMailProgram) + address, address);
}

void CDlgSupport::OpenHelp() {
  if (options_.openUrl(QString::fromUtf8(kHelpUrl))) return;
  const QString command = QString::fromUtf8(kHelpCommand);
  // When help cannot be opened, the terminal command is offered instead.
  OfferAddress(Tr("无法打开帮助，请在终端中运行：") + command, command);
}

void CDlgSupport::OfferAddress(const QString& text, const QString& address) {
  status_->setText(text);
  status_->setToolTip(text);
  // The tip box with its copy button appears only when useTipBox is set.
  if (options_.useTipBox) kit::CDlgTIp::ShowAddress(this, text, address);
}

void CDlgSupport::ShowStatusArea(const QString& joined) {
  // section(-1) keeps the last line, so "a\r\nb" shows "b"; the tool tip keeps all the lines.
  status_->setText(joined.section("\r\n", -1));
  status_->setToolTip(joined);
}

void CDlgSupport::ShowStatusLines(const QString& joined) {
  ShowStatusArea(joined);
  if (!options_.useTipBox) return;
  // An already open tip box just receives the new text.
  if (kit::CDlgTIp* open = kit::CDlgTIp::Current()) {
    open->setText(joined);
    return;
  }
  // The tip box is modal: it opens after the task that brought the line has returned, with the
  // lines as they stand by then.
  if (tipPending_) return;
  tipPending_ = true;
  // The zero-delay timer runs after the current event-loop task returns.
  QTimer::singleShot(0, this, [this] {
    tipPending_ = false;
    MessageTip(status_->toolTip());
  });
}

void CDlgSupport::ShowProgress(long long done, long long total) {
  // A negative total hides the bar.
  if (total < 0) {
    progress_->hide();
    return;
  }
  progress_->show();
  // Range 0 to 0 is Qt's busy indicator.
  if (total == 0) {  // size unknown: a busy bar with the bytes so far
    progress_->setRange(0, 0);
    progress_->setFormat(QString("%1").arg(done));
    return;
  }
  // The value is in per mille, so done 512 of total 2048 gives 250, a quarter of the bar.
  progress_->setRange(0, 1000);
  progress_->setValue(static_cast<int>(done * 1000 / total));
  progress_->setFormat(QString("%1 / %2").arg(done).arg(total));
}

void CDlgSupport::PaintBackground(QPainter& painter) {
  using kit::Theme;
  painter.fillRect(rect(), Theme::Window());
  // The half-pixel offsets put the panels' one-pixel edges on pixel centres.
  Theme::PaintPanel(painter, QRectF(100.5, 150.5, 360, 320));
  Theme::PaintPanel(painter, QRectF(500.5, 200.5, 230, 220));
  painter.setPen(Theme::Text());
  painter.setFont(Theme::Font(18, true));
  painter.drawText(QRect(135, 158, 300, 28), Qt::AlignLeft | Qt::AlignVCenter, Tr("版本与更新"));
  painter.drawText(QRect(530, 212, 190, 24), Qt::AlignLeft | Qt::AlignVCenter, Tr("帮助与支持"));
}

}  // namespace kzgui
