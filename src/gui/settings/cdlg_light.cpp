// Layout and bindings of the lighting page. Positions are fixed pixels of the 834 x 520 page area,
// like every page of the main window.
#include "gui/settings/cdlg_light.h"
#include "gui/kit/tr.h"

#include <QMetaObject>
#include <QPainter>
#include <QThread>
#include <string>

#include "device/status_report.h"
#include "gui/kit/color_strip.h"
#include "gui/kit/color_swatch.h"
#include "gui/kit/label.h"
#include "gui/kit/number_edit.h"
#include "gui/kit/radio_group.h"
#include "gui/kit/skin_button.h"
#include "gui/kit/step_slider.h"
#include "gui/kit/theme.h"
#include "gui/kit/toggle_button.h"
#include "gui/settings/light_mouse_view.h"

namespace kzgui {
namespace {

using kit::Label;
using kit::SkinButton;
namespace ks = kz::settings;

// All three sections keep a 12-pixel margin. The colour section ends at 12 + 300 = 312, the effect
// section starts 12 below it at 324, and it ends at 324 + 184 = 508, which is 12 above the page's
// height of 520. Each Build method lays out its controls relative to its own rectangle, and
// PaintBackground draws these same rectangles as panels.
constexpr QSize kPageSize(834, 520);
constexpr QRect kLightSection(12, 12, 260, 496);
constexpr QRect kColourSection(284, 12, 538, 300);
constexpr QRect kEffectSection(284, 324, 538, 184);

// Any number the edit fields can hold; the model decides which ones it takes.
constexpr int kAnyNumber = 999999999;

// The packed Rgb value is split into its three channels.
QColor ToQColor(ks::Rgb rgb) { return QColor(ks::RedOf(rgb), ks::GreenOf(rgb), ks::BlueOf(rgb)); }

Label* AddLabel(QWidget* page, const QString& text, const QRect& rect, Label::Style style = Label::Style::Normal) {
  auto* label = new Label(text, style, page);
  label->setGeometry(rect);
  return label;
}

// A title sits 16 pixels in from the section's left edge and 8 pixels below its top.
Label* AddTitle(QWidget* page, const QString& text, const QRect& section) {
  return AddLabel(page, text, QRect(section.left() + 16, section.top() + 8, 200, 24), Label::Style::Title);
}

}  // namespace

// Refresh() runs last because it sets up every control that the three Build methods create.
CDlgLight::CDlgLight(ks::LightingModel& model, ProfileKeySource key, QWidget* parent)
    : ModelPage(model, std::move(key), parent) {
  setFixedSize(kPageSize);
  BuildLightSection();
  BuildColourSection();
  BuildEffectSection();
  Refresh();
}

CDlgLight::~CDlgLight() = default;

void CDlgLight::BuildLightSection() {
  const QRect& s = kLightSection;
  AddTitle(this, Tr("灯光"), s);
  lightGroup_ = new kit::RadioGroup(this);
  for (int light = 0; light < ks::kLightCount; ++light) {
    auto* button = new SkinButton(Tr("灯光 %1").arg(light + 1), SkinButton::Look::Action, this);
    // The light buttons sit 118 pixels apart. For example, light index 1 is placed at x = 12 + 16
    // + 118 = 146.
    button->setGeometry(s.left() + 16 + light * 118, s.top() + 40, 110, 30);
    button->setObjectName("light" + QString::number(light + 1));
    lightGroup_->add(button);
    lightButtons_[static_cast<size_t>(light)] = button;
  }
  // The buttons are added to the group in light order, so the group's index is passed on as the
  // light number.
  connect(lightGroup_, &kit::RadioGroup::clicked, this, [this](int light) { Act([&] { model_.SelectLight(light); }); });

  mouseView_ = new LightMouseView(this);
  // The view fills the section below the buttons with 16 pixels left on every side. Its height is
  // 496 - 100 = 396, so it ends at 96 + 396 = 492, which is 16 above the section's bottom at 508.
  mouseView_->setGeometry(s.left() + 16, s.top() + 84, s.width() - 32, s.height() - 100);
  mouseView_->setObjectName("mouseView");
  connect(mouseView_, &LightMouseView::lightClicked, this,
          [this](int light) { Act([&] { model_.SelectLight(light); }); });
}

void CDlgLight::BuildColourSection() {
  const QRect& s = kColourSection;
  const int left = s.left() + 16;
  AddTitle(this, Tr("颜色"), s);

  typeGroup_ = new kit::RadioGroup(this);
  presetType_ = new SkinButton(Tr("预设颜色"), SkinButton::Look::Action, this);
  presetType_->setGeometry(left, s.top() + 40, 110, 30);
  presetType_->setObjectName("presetColour");
  freeType_ = new SkinButton(Tr("自定义颜色"), SkinButton::Look::Action, this);
  freeType_->setGeometry(left + 118, s.top() + 40, 110, 30);
  freeType_->setObjectName("freeColour");
  // The lambda compares against the index that add() returned for the preset button.
  const int presetIndex = typeGroup_->add(presetType_);
  typeGroup_->add(freeType_);
  connect(typeGroup_, &kit::RadioGroup::clicked, this, [this, presetIndex](int index) {
    Act([&] { index == presetIndex ? model_.UsePresetColour() : model_.UseFreeColour(); });
  });

  presetGroup_ = new kit::RadioGroup(this);
  for (int preset = 0; preset < ks::kPresetCount; ++preset) {
    auto* swatch = new kit::ColorSwatch(ToQColor(ks::kPresetColours[preset]), this);
    // The swatches sit in rows of 8, 40 pixels apart across and 38 pixels apart down. For example,
    // preset 10 is in column 2 of row 1, at left + 80 and top + 122.
    swatch->setGeometry(left + (preset % 8) * 40, s.top() + 84 + (preset / 8) * 38, 32, 32);
    swatch->setObjectName("preset" + QString::number(preset));
    presetGroup_->add(swatch);
    presets_[static_cast<size_t>(preset)] = swatch;
  }
  connect(presetGroup_, &kit::RadioGroup::clicked, this,
          [this](int preset) { Act([&] { model_.ChoosePreset(preset); }); });

  preview_ = new kit::ColorSwatch(Qt::black, this);
  preview_->setClickable(false);
  // QRect::right() is left + width - 1, which is 821 here. The preview therefore spans x = 736 to
  // 805, leaving 16 pixels to the section's right edge at 822.
  preview_->setGeometry(s.right() - 15 - 70, s.top() + 84, 70, 70);
  preview_->setObjectName("colourPreview");

  // Each row pairs a component with its caption and its object-name stem. The row's column follows
  // from i at 170 pixels per step, while its slot in components_ follows from the component's own
  // value.
  const struct {
    ColourComponent component;
    const char* caption;
    const char* name;
  } rows[kComponents] = {{ColourComponent::Red, "红", "red"},
                         {ColourComponent::Green, "绿", "green"},
                         {ColourComponent::Blue, "蓝", "blue"}};
  const int y = s.top() + 170;
  for (int i = 0; i < kComponents; ++i) {
    const ColourComponent component = rows[i].component;
    const QString name = QString::fromLatin1(rows[i].name);
    ComponentRow& row = components_[static_cast<size_t>(component)];
    const int x = left + i * 170;
    AddLabel(this, Tr(rows[i].caption), QRect(x, y, 22, 24));
    row.minus = new SkinButton(QStringLiteral("−"), SkinButton::Look::Small, this);
    row.minus->setGeometry(x + 26, y + 1, 22, 22);
    row.minus->setObjectName(name + "Minus");
    // Holding − or + down keeps stepping the component.
    row.minus->setAutoRepeat(true);
    connect(row.minus, &QAbstractButton::clicked, this,
            [this, component] { Act([&] { model_.StepComponent(component, -1); }); });
    // The field only keeps the typing to digits; the model decides which numbers are a colour
    // component, and Refresh() shows the component again when it refused one.
    row.edit = new kit::NumberEdit(0, kAnyNumber, this);
    row.edit->setGeometry(x + 54, y, 56, 24);
    row.edit->setObjectName(name + "Edit");
    // The number goes to the model as decimal text, so the model applies its own range and the
    // field does not.
    connect(row.edit, &kit::NumberEdit::valueEdited, this, [this, component](int value) {
      Act([&] { model_.SetComponentText(component, std::to_string(value)); });
    });
    row.plus = new SkinButton(QStringLiteral("+"), SkinButton::Look::Small, this);
    row.plus->setGeometry(x + 116, y + 1, 22, 22);
    row.plus->setObjectName(name + "Plus");
    row.plus->setAutoRepeat(true);
    connect(row.plus, &QAbstractButton::clicked, this,
            [this, component] { Act([&] { model_.StepComponent(component, +1); }); });
  }

  strip_ = new kit::ColorStrip(this);
  strip_->setGeometry(left, s.top() + 210, s.width() - 32, 74);
  strip_->setObjectName("colourStrip");
  // The picked colour becomes the packed Rgb value of the free colour.
  connect(strip_, &kit::ColorStrip::colorPicked, this, [this](const QColor& colour) {
    Act([&] { model_.SetFreeColour(ks::MakeRgb(colour.red(), colour.green(), colour.blue())); });
  });
}

void CDlgLight::BuildEffectSection() {
  const QRect& s = kEffectSection;
  const int left = s.left() + 16;
  AddTitle(this, Tr("效果"), s);

  onToggle_ = new kit::ToggleButton(Tr("开启"), this);
  onToggle_->setGeometry(left, s.top() + 48, 90, 22);
  onToggle_->setObjectName("lightOn");
  // The checked state the click reports is ignored. The model flips the on state, and Refresh()
  // shows the result.
  connect(onToggle_, &QAbstractButton::clicked, this, [this] { Act([&] { model_.ToggleOn(); }); });

  effectGroup_ = new kit::RadioGroup(this);
  steady_ = new SkinButton(Tr("常亮"), SkinButton::Look::Action, this);
  steady_->setGeometry(left + 118, s.top() + 44, 100, 30);
  steady_->setObjectName("steady");
  breathing_ = new SkinButton(Tr("呼吸"), SkinButton::Look::Action, this);
  breathing_->setGeometry(left + 226, s.top() + 44, 100, 30);
  breathing_->setObjectName("breathing");
  const int steadyIndex = effectGroup_->add(steady_);
  effectGroup_->add(breathing_);
  connect(effectGroup_, &kit::RadioGroup::clicked, this, [this, steadyIndex](int index) {
    Act([&] { index == steadyIndex ? model_.SetSteady() : model_.SetBreathing(); });
  });

  AddLabel(this, Tr("速度"), QRect(left, s.top() + 104, 50, 24));
  speed_ = new kit::StepSlider(this);
  speed_->setGeometry(left + 56, s.top() + 104, 400, 24);
  speed_->setObjectName("speedSlider");
  // valueChanged also fires when Refresh() moves the slider to the model's speed, not only when
  // the user drags it.
  connect(speed_, &QAbstractSlider::valueChanged, this, [this](int speed) { Act([&] { model_.SetSpeed(speed); }); });
  speedValue_ = AddLabel(this, QString(), QRect(left + 464, s.top() + 104, 40, 24), Label::Style::Dim);
}

void CDlgLight::Refresh() {
  refreshing_ = true;
  // refreshing_ stays true while the controls are set from the model, and goes back to false at
  // the end.
  const int edited = model_.EditedLight();
  const ks::LightSetting& light = model_.Edited();
  lightGroup_->setSelected(edited);
  for (int i = 0; i < ks::kLightCount; ++i)
    mouseView_->setLight(i, ToQColor(ks::ShownColour(model_.Light(i))), model_.Light(i).on);
  mouseView_->setEdited(edited);

  const bool preset = light.colourType == ks::kPresetColour;
  // Index 0 is the preset button and index 1 the free-colour button, which is the order they were
  // added in.
  typeGroup_->setSelected(preset ? 0 : 1);
  // Without a preset colour in use no preset looks chosen; the stored one returns with the type.
  presetGroup_->setSelected(preset ? light.preset : -1);
  // Red, green and blue show the colour the light will show. They edit the free colour, so while a
  // preset is in use they only show it and take no edit, rather than change a colour not shown.
  const ks::Rgb shown = ks::ShownColour(light);
  const int values[kComponents] = {ks::RedOf(shown), ks::GreenOf(shown), ks::BlueOf(shown)};
  for (ColourComponent component : {ColourComponent::Red, ColourComponent::Green, ColourComponent::Blue}) {
    ComponentRow& row = components_[static_cast<size_t>(component)];
    // values is in red, green, blue order and is indexed by the component's value, the same way
    // components_ is.
    row.edit->setValue(values[static_cast<size_t>(component)]);
    for (QWidget* control : {static_cast<QWidget*>(row.minus), static_cast<QWidget*>(row.edit),
                             static_cast<QWidget*>(row.plus)})
      control->setEnabled(!preset);
  }
  preview_->setColor(ToQColor(shown));

  onToggle_->setChecked(light.on);
  // Breathing was added to the group second, so breathing is index 1 and steady is index 0.
  effectGroup_->setSelected(light.breath ? 1 : 0);
  speed_->setValue(model_.Speed());
  speedValue_->setText(QString::number(model_.Speed()));
  refreshing_ = false;
}

// The base background is painted first, then a panel for each of the three sections on top of it.
void CDlgLight::PaintBackground(QPainter& painter) {
  kit::CDlgBase::PaintBackground(painter);
  for (const QRect& section : {kLightSection, kColourSection, kEffectSection})
    kit::Theme::PaintPanel(painter, section, true);
}

}  // namespace kzgui
