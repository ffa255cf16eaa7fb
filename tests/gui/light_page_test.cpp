// The lighting page as a binding: a click or edit reaches the model for the light being edited,
// and afterwards the controls show that light; the page operations go through the model to a
// test database and a recording device link.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "device/status_report.h"
#include "gui/kit/color_strip.h"
#include "gui/kit/color_swatch.h"
#include "gui/kit/number_edit.h"
#include "gui/kit/skin_button.h"
#include "gui/kit/step_slider.h"
#include "gui/kit/toggle_button.h"
#include "gui/settings/cdlg_light.h"
#include "gui/settings/light_mouse_view.h"
#include "page_fixture.h"

namespace {

namespace ks = kz::settings;
using ks::ColourComponent;
using ks::LightingModel;
using ks::LightSetting;
using ks::MakeRgb;
using kzgui::CDlgLight;

// {-1,-1} means no point was given, and the click then goes to the widget's centre.
void Click(QWidget* widget, QPoint at = {-1, -1}) {
  QTest::mouseClick(widget, Qt::LeftButton, {}, at.x() < 0 ? widget->rect().center() : at);
}

// The track is split into tenths and step n is clicked n tenths of the width from its left edge,
// at mid height; for example, on a 200-pixel track step 7 lands at left + 140.
void ClickStep(kzgui::kit::StepSlider* slider, int step) {
  const QRect track = slider->trackRect();
  QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(track.left() + step * track.width() / 10, slider->height() / 2));
}

// The text is cleared, typed and committed with Return, so each call is one commit of exactly the
// given text; an empty string commits an empty field.
void Type(QLineEdit* edit, const QString& text) {
  edit->setFocus();
  edit->clear();
  QTest::keyClicks(edit, text);
  QTest::keyClick(edit, Qt::Key_Return);
}

QColor ToQColor(ks::Rgb rgb) { return QColor(ks::RedOf(rgb), ks::GreenOf(rgb), ks::BlueOf(rgb)); }

// A status report with the light bytes in the mouse's red, green, blue order.
std::optional<kz::device::StatusReport> LightReport(int breath, QColor light1, QColor light2, int speed) {
  // The array starts zero-filled, and only byte 0 and the light bytes are set.
  std::array<unsigned char, kz::device::StatusReport::kLength> raw{};
  raw[0] = 0x03;
  raw[9] = static_cast<unsigned char>(breath);
  const QColor colours[] = {light1, light2};
  // Light i's red, green and blue go to bytes 10+3i to 12+3i, so light 1 uses 10..12 and light 2
  // uses 13..15.
  for (int i = 0; i < 2; ++i) {
    raw[static_cast<size_t>(10 + 3 * i)] = static_cast<unsigned char>(colours[i].red());
    raw[static_cast<size_t>(11 + 3 * i)] = static_cast<unsigned char>(colours[i].green());
    raw[static_cast<size_t>(12 + 3 * i)] = static_cast<unsigned char>(colours[i].blue());
  }
  raw[17] = static_cast<unsigned char>(speed);
  return kz::device::StatusReport::Decode(raw.data(), static_cast<int>(raw.size()));
}

class LightPageTest : public kztest::PageFixture<CDlgLight> {
 protected:
  // The fixture works on profile 3, which has no stored row until a test saves one.
  LightPageTest() : PageFixture(3) {}

  // The fixture keeps the model, which sits on the test database and the recording link. A later
  // test calls this again to get a second page over the same store.
  std::unique_ptr<CDlgLight> MakePage() override {
    return std::make_unique<CDlgLight>(KeepModel<LightingModel>(db_, link_.Link()), KeySource());
  }
  LightingModel& Model() { return page_->model(); }

  // The controls against the light being edited (and the picture against both lights).
  static void ExpectControlsShowModel(CDlgLight& page) {
    LightingModel& model = page.model();
    const LightSetting& light = model.Edited();
    const int edited = model.EditedLight();
    for (int i = 0; i < ks::kLightCount; ++i) {
      EXPECT_EQ(page.lightButton(i)->isHighlighted(), i == edited) << "light " << i + 1;
      // The picture shows both lights with ShownColour, the colour each one actually shows, preset
      // or free.
      EXPECT_EQ(page.mouseView()->lightColour(i), ToQColor(ks::ShownColour(model.Light(i)))) << "light " << i + 1;
      EXPECT_EQ(page.mouseView()->lightOn(i), model.Light(i).on) << "light " << i + 1;
    }
    EXPECT_EQ(page.mouseView()->edited(), edited);
    const bool preset = light.colourType == ks::kPresetColour;
    EXPECT_EQ(page.presetColourButton()->isHighlighted(), preset);
    EXPECT_EQ(page.freeColourButton()->isHighlighted(), !preset);
    // At most one preset button is checked, and none while the free colour is in use.
    for (int p = 0; p < ks::kPresetCount; ++p)
      EXPECT_EQ(page.presetButton(p)->isChecked(), preset && p == light.preset) << "preset " << p;
    // The fields show the colour the light shows, and edit it only while it is the free colour.
    const ks::Rgb shown = ks::ShownColour(light);
    EXPECT_EQ(page.componentEdit(ColourComponent::Red)->text(), QString::number(ks::RedOf(shown)));
    EXPECT_EQ(page.componentEdit(ColourComponent::Green)->text(), QString::number(ks::GreenOf(shown)));
    EXPECT_EQ(page.componentEdit(ColourComponent::Blue)->text(), QString::number(ks::BlueOf(shown)));
    for (ColourComponent c : {ColourComponent::Red, ColourComponent::Green, ColourComponent::Blue}) {
      EXPECT_EQ(page.componentEdit(c)->isEnabled(), !preset);
      EXPECT_EQ(page.componentPlusButton(c)->isEnabled(), !preset);
      EXPECT_EQ(page.componentMinusButton(c)->isEnabled(), !preset);
    }
    EXPECT_EQ(page.preview()->color(), ToQColor(ks::ShownColour(light)));
    EXPECT_EQ(page.onToggle()->isChecked(), light.on);
    EXPECT_EQ(page.steadyButton()->isHighlighted(), !light.breath);
    EXPECT_EQ(page.breathingButton()->isHighlighted(), light.breath);
    // The slider follows light 1's speed (index 0), whichever light is being edited.
    EXPECT_EQ(page.speedSlider()->value(), model.Light(0).speed);
  }

};

TEST_F(LightPageTest, EveryControlHasANameTheMainWindowCanFind) {
  const char* names[] = {"light1",   "light2",    "mouseView", "presetColour", "freeColour", "preset0",
                         "preset15", "redMinus",  "redEdit",   "greenPlus",    "blueEdit",   "colourPreview",
                         "lightOn",  "steady",    "breathing", "colourStrip",  "speedSlider"};
  // The list samples the named children, including the first and last preset buttons and parts of
  // each colour field.
  for (const char* name : names) EXPECT_NE(page_->findChild<QWidget*>(name), nullptr) << name;
  EXPECT_EQ(page_->size(), QSize(834, 520));
}

TEST_F(LightPageTest, TheSpeedSliderIsLightOnesWhicheverLightIsEdited) {
  Click(page_->lightButton(1));
  EXPECT_EQ(Model().EditedLight(), 1);
  // With light 2 selected, step 7 still sets light 1's speed to 7, and light 2 keeps 0.
  ClickStep(page_->speedSlider(), 7);
  EXPECT_EQ(Model().Light(0).speed, 7);
  EXPECT_EQ(Model().Light(1).speed, 0);
  ExpectControlsShowModel(*page_);
  // Light 2 is still the one the other controls edit.
  Click(page_->steadyButton());
  // The steady button changed light 2 only; light 1 keeps its breathing default.
  EXPECT_FALSE(Model().Light(1).breath);
  EXPECT_TRUE(Model().Light(0).breath);
  ASSERT_TRUE(page_->WriteToDevice());
  // The link records each frame as hex text, and the whole frame is compared.
  EXPECT_EQ(link_.sent, std::vector<std::string>{"03 09 10 00 FF 91 00 FF 91 07 07"});

  // The picture chooses too.
  Click(page_->mouseView(), page_->mouseView()->lightRect(0).center().toPoint());
  EXPECT_EQ(Model().EditedLight(), 0);
  ExpectControlsShowModel(*page_);
}

TEST_F(LightPageTest, ColourControlsChangeTheEditedLightOnly) {
  Click(page_->lightButton(1));
  // The cases run in order on light 2, each one from the state the previous case left. The free
  // colour starts at 255,255,0; red plus stays at 255; green minus goes to 254; blue minus stays
  // at 0; typing 56 sets blue; 300 is refused so green stays 254; "007" reads as 7; and an emptied
  // field keeps 7.
  struct Case {
    const char* what;
    std::function<void()> act;
    int colourType, preset;
    ks::Rgb rgb;
  } cases[] = {
      {"free colour", [&] { Click(page_->freeColourButton()); }, ks::kFreeColour, 0, MakeRgb(255, 255, 0)},
      {"red plus at the top", [&] { Click(page_->componentPlusButton(ColourComponent::Red)); }, ks::kFreeColour, 0,
       MakeRgb(255, 255, 0)},
      {"green minus", [&] { Click(page_->componentMinusButton(ColourComponent::Green)); }, ks::kFreeColour, 0,
       MakeRgb(255, 254, 0)},
      {"blue minus at the bottom", [&] { Click(page_->componentMinusButton(ColourComponent::Blue)); },
       ks::kFreeColour, 0, MakeRgb(255, 254, 0)},
      {"blue edit", [&] { Type(page_->componentEdit(ColourComponent::Blue), "56"); }, ks::kFreeColour, 0,
       MakeRgb(255, 254, 56)},
      {"green edit above the range is refused", [&] { Type(page_->componentEdit(ColourComponent::Green), "300"); },
       ks::kFreeColour, 0, MakeRgb(255, 254, 56)},
      {"red edit with leading zeros", [&] { Type(page_->componentEdit(ColourComponent::Red), "007"); },
       ks::kFreeColour, 0, MakeRgb(7, 254, 56)},
      {"red edit emptied", [&] { Type(page_->componentEdit(ColourComponent::Red), ""); }, ks::kFreeColour, 0,
       MakeRgb(7, 254, 56)},
      {"a preset", [&] { Click(page_->presetButton(7)); }, ks::kPresetColour, 7, MakeRgb(7, 254, 56)},
      {"the fields show the preset and take no click",
       [&] { Click(page_->componentPlusButton(ColourComponent::Green)); }, ks::kPresetColour, 7, MakeRgb(7, 254, 56)},
      {"free colour type", [&] { Click(page_->freeColourButton()); }, ks::kFreeColour, 7, MakeRgb(7, 254, 56)},
      {"preset colour type back", [&] { Click(page_->presetColourButton()); }, ks::kPresetColour, 7,
       MakeRgb(7, 254, 56)},
      {"free colour again", [&] { Click(page_->freeColourButton()); }, ks::kFreeColour, 7, MakeRgb(7, 254, 56)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.act();
    EXPECT_EQ(Model().Light(1).colourType, c.colourType);
    EXPECT_EQ(Model().Light(1).preset, c.preset);
    EXPECT_EQ(Model().Light(1).rgb, c.rgb);
    ExpectControlsShowModel(*page_);
  }
  // Light 1 was never touched and still equals a default LightSetting.
  EXPECT_EQ(Model().Light(0), LightSetting{});
}

TEST_F(LightPageTest, AClickOnTheStripTakesThatPixelAsTheFreeColour) {
  kzgui::kit::ColorStrip* strip = page_->colourStrip();
  // The strip's shownImage is the image each click is compared against, pixel by pixel.
  const QImage shown = strip->shownImage();
  ASSERT_FALSE(shown.isNull());
  Click(page_->freeColourButton());
  for (QPoint at : {QPoint(3, strip->height() / 2), QPoint(strip->width() / 3, 5),
                    QPoint(strip->width() - 2, strip->height() - 3)}) {
    Click(strip, at);
    const QColor pixel = shown.pixelColor(at);
    EXPECT_EQ(Model().Edited().rgb, MakeRgb(pixel.red(), pixel.green(), pixel.blue())) << at.x() << "," << at.y();
    EXPECT_EQ(page_->preview()->color(), pixel);
    ExpectControlsShowModel(*page_);
  }
  // With a preset in use the strip still sets the free colour, and the preset stays in use.
  Click(page_->presetColourButton());
  const QPoint at(strip->width() / 2, strip->height() / 2);
  Click(strip, at);
  const QColor pixel = shown.pixelColor(at);
  EXPECT_EQ(Model().Edited().rgb, MakeRgb(pixel.red(), pixel.green(), pixel.blue()));
  EXPECT_EQ(Model().Edited().colourType, ks::kPresetColour);
  ExpectControlsShowModel(*page_);
}

TEST_F(LightPageTest, OnAndEffectButtons) {
  // A light starts on, so the first click turns it off.
  Click(page_->onToggle());
  EXPECT_FALSE(Model().Edited().on);
  ExpectControlsShowModel(*page_);
  Click(page_->steadyButton());  // choosing an effect lights the light
  EXPECT_TRUE(Model().Edited().on);
  EXPECT_FALSE(Model().Edited().breath);
  ExpectControlsShowModel(*page_);
  Click(page_->breathingButton());
  EXPECT_TRUE(Model().Edited().breath);
  ExpectControlsShowModel(*page_);
}

TEST_F(LightPageTest, DeviceStatusShowsInTheControls) {
  Click(page_->lightButton(1));
  auto report = LightReport(0x10, QColor(0xFF, 0x00, 0x00), QColor(12, 34, 56), 4);
  ASSERT_TRUE(report);
  // The report gives pure red to light 1 and 12,34,56 to light 2. Light 1 ends as preset 7, and
  // light 2 as a free colour that is not breathing.
  page_->ApplyDeviceStatus(*report);
  EXPECT_EQ(Model().Light(0).colourType, ks::kPresetColour);
  EXPECT_EQ(Model().Light(0).preset, 7);
  EXPECT_EQ(Model().Light(1).colourType, ks::kFreeColour);
  EXPECT_EQ(Model().Light(1).rgb, MakeRgb(12, 34, 56));
  EXPECT_FALSE(Model().Light(1).breath);
  EXPECT_EQ(Model().Light(0).speed, 4);
  ExpectControlsShowModel(*page_);

  // From the reader thread the report waits for the page's thread.
  auto later = LightReport(0x11, QColor(0, 0, 0), QColor(0, 0, 0), 9);
  ASSERT_TRUE(later);
  // A call from another thread does not change the model yet: after join the speed is still 4. The
  // call waits as a posted meta-call, which sendPostedEvents then delivers on this thread.
  std::thread reader([&] { page_->ApplyDeviceStatus(*later); });
  reader.join();
  EXPECT_EQ(Model().Light(0).speed, 4);
  QCoreApplication::sendPostedEvents(page_.get(), QEvent::MetaCall);
  EXPECT_EQ(Model().Light(0).speed, 9);
  EXPECT_EQ(Model().Light(1).rgb, MakeRgb(0, 0, 0));
  EXPECT_TRUE(Model().Light(1).on);  // black is a colour, not off
  ExpectControlsShowModel(*page_);
}

TEST_F(LightPageTest, PageOperationsGoThroughStoreAndDevice) {
  EXPECT_FALSE(page_->LoadFromStore());  // profile 3 has no row yet
  Click(page_->lightButton(1));
  // The reset also makes light 1 the edited light again.
  page_->ResetToDefaults();
  EXPECT_EQ(Model().EditedLight(), 0);
  ExpectControlsShowModel(*page_);

  Click(page_->freeColourButton());
  Type(page_->componentEdit(ColourComponent::Red), "12");
  Type(page_->componentEdit(ColourComponent::Green), "34");
  Type(page_->componentEdit(ColourComponent::Blue), "56");
  Click(page_->lightButton(1));
  Click(page_->presetButton(7));
  Click(page_->steadyButton());
  ClickStep(page_->speedSlider(), 3);
  page_->SaveToStore();
  // The save writes exactly one row for the profile.
  EXPECT_EQ(Main2RowCount(), 1);

  // A second page over the same store must load the saved lights and show them in its controls
  // without any click.
  auto reloaded = MakePage();
  ASSERT_TRUE(reloaded->LoadFromStore());
  EXPECT_EQ(reloaded->model().Lights(), Model().Lights());
  ExpectControlsShowModel(*reloaded);
  ASSERT_TRUE(reloaded->WriteToDevice());
  EXPECT_EQ(link_.sent, std::vector<std::string>{"03 09 10 0C 38 22 FF 00 00 03 03"});
  // Once refuseFrom is set on the recording link, the same write must report failure.
  link_.refuseFrom = 1;
  EXPECT_FALSE(reloaded->WriteToDevice());
}

}  // namespace
