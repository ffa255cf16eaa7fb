/*
 * Tests DesktopPointerSettings, which keeps double-click time, wheel lines and pointer speed
 * either in a key=value file or, when a GNOME session with the mouse schema is found, in the
 * desktop's GSettings. The GnomeDesktop fixture compiles a two-key schema into a temporary folder
 * and opens it through GIO's in-memory backend, so each write can be checked on the desktop side
 * without touching the real one. The tests cover which values go where, several ways of missing
 * the desktop that fall back to the file, the file's defaults, range checks and bad lines, and the
 * linear mapping between the program's speed steps and GNOME's speed.
 */
#include <gtest/gtest.h>

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

#include <string>
#include <sys/stat.h>

#include "settings/desktop_pointer_settings.h"
#include "support/test_support.h"

namespace kz::settings {
namespace {

// The mouse keys this program uses, as the desktop declares them; `speedType` lets a test make
// a schema whose key has another type than the one written.
std::string MouseSchemaXml(const char* speedType = "d") {
  return std::string("<schemalist>\n"
                     "  <schema id=\"org.gnome.desktop.peripherals.mouse\" path=\"/org/gnome/desktop/peripherals/mouse/\">\n"
                     "    <key name=\"double-click\" type=\"i\"><default>400</default></key>\n"
                     "    <key name=\"speed\" type=\"") +
         speedType + "\"><default>0</default></key>\n  </schema>\n</schemalist>\n";
}

// A GNOME session whose settings live in memory only: the schema is compiled into the test's
// folder and the settings backend is GIO's memory one, so nothing reaches the real desktop.
class GnomeDesktop : public ::testing::Test {
 protected:
  // SetUp first checks that the default backend is the memory one, then compiles the schema and
  // opens it from that folder alone. Any failed ASSERT ends SetUp early and leaves desktop_ null,
  // which TearDown allows for.
  void SetUp() override {
    GSettingsBackend* backend = g_settings_backend_get_default();
    const std::string backendType = G_OBJECT_TYPE_NAME(backend);
    // g_settings_backend_get_default returns a new reference, so it is released once the type name
    // has been copied.
    g_object_unref(backend);
    // GIO picks the default backend once per process, so this catches a backend chosen before
    // memory_ could take effect; any other backend would write into the user's real desktop
    // settings.
    ASSERT_EQ(backendType, "GMemorySettingsBackend") << "the tests must run with GSETTINGS_BACKEND=memory";
    ASSERT_TRUE(CompileSchema(schemas_.folder, MouseSchemaXml()));
    GSettingsSchemaSource* source =
        g_settings_schema_source_new_from_directory(schemas_.folder.c_str(), nullptr, FALSE, nullptr);
    ASSERT_NE(source, nullptr);
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, kGnomeMouseSchema, FALSE);
    // A null backend and a null path mean the default (memory) backend and the path declared in
    // the schema.
    desktop_ = g_settings_new_full(schema, nullptr, nullptr);
    g_settings_schema_unref(schema);
    g_settings_schema_source_unref(source);
    // The memory backend lives as long as the process: each test starts from known values.
    g_settings_set_int(desktop_, "double-click", 400);
    g_settings_set_double(desktop_, "speed", 0.0);
  }
  void TearDown() override {
    if (desktop_) g_object_unref(desktop_);
  }

  // Writes the XML under the .gschema.xml suffix that glib-compile-schemas reads, then runs the
  // tool on the folder, which leaves the compiled file beside it. Returns false when the tool is
  // not on PATH, does not start, or does not exit with 0 within the Wait limit.
  static bool CompileSchema(const std::string& folder, const std::string& xml) {
    kztest::WriteAll(folder + "/org.gnome.desktop.peripherals.gschema.xml", xml);
    gchar* compiler = g_find_program_in_path("glib-compile-schemas");
    if (!compiler) return false;
    kztest::ChildProcess run({compiler, folder});
    g_free(compiler);
    return run.started() && run.Wait(30) == 0;
  }
  int DesktopDoubleClick() const { return g_settings_get_int(desktop_, "double-click"); }
  double DesktopSpeed() const { return g_settings_get_double(desktop_, "speed"); }

  // Declared first, so the variable is set before the other members are built and before SetUp
  // runs, and it stays set for the fixture's lifetime.
  kztest::ScopedEnv memory_{"GSETTINGS_BACKEND", "memory"};
  kztest::TempDir schemaDir_;
  // With "ubuntu:GNOME" as the session the first test expects the desktop to be used, so GNOME
  // need not be the first name in the list.
  DesktopSchemas schemas_{true, schemaDir_ / "", "ubuntu:GNOME"};
  kztest::TempDir data_;
  GSettings* desktop_ = nullptr;
};

TEST_F(GnomeDesktop, UsesTheDesktopWhereItHasTheSetting) {
  DesktopPointerSettings pointer(data_ / kPointerSettingsFileName, schemas_);
  ASSERT_TRUE(pointer.UsesDesktop());
  EXPECT_EQ(pointer.DoubleClickTime(), 400);
  EXPECT_EQ(pointer.MouseSpeed(), 10);

  EXPECT_TRUE(pointer.SetDoubleClickTime(690));
  EXPECT_TRUE(pointer.SetMouseSpeed(1));
  EXPECT_TRUE(pointer.SetWheelScrollLines(kWheelPageScroll));  // no such desktop setting: kept in the file
  EXPECT_EQ(DesktopDoubleClick(), 690);
  // Step 1 is written as (1 − 10) / 10 = −0.9 on GNOME's −1..1 scale.
  EXPECT_DOUBLE_EQ(DesktopSpeed(), -0.9);
  EXPECT_EQ(pointer.DoubleClickTime(), 690);
  EXPECT_EQ(pointer.MouseSpeed(), 1);
  EXPECT_EQ(pointer.WheelScrollLines(), kWheelPageScroll);
  // Only the wheel lines went to the file; the desktop's values are read from the desktop.
  EXPECT_EQ(kztest::ReadAll(data_ / kPointerSettingsFileName), "double_click=500\nwheel_lines=-1\nmouse_speed=10\n");

  // Changing the desktop behind the object shows that reads are not cached: 0.35 maps to 10 + 3.5
  // = 13.5, which comes back as 14.
  g_settings_set_double(desktop_, "speed", 0.35);
  EXPECT_EQ(pointer.MouseSpeed(), 14);
}

// Wherever the desktop's setting cannot be had, the values live in the file and the desktop's
// stay as they were.
TEST_F(GnomeDesktop, WithoutTheDesktopsSettingTheFileKeepsTheValues) {
  kztest::TempDir other;
  ASSERT_TRUE(::mkdir((other / "empty").c_str(), 0700) == 0);
  ASSERT_TRUE(::mkdir((other / "typed").c_str(), 0700) == 0);
  // This schema's speed key is an int, so the key is present but not with the double type this
  // code reads.
  ASSERT_TRUE(CompileSchema(other / "typed", MouseSchemaXml("i")));
  const struct {
    const char* name;
    const char* session;
    DesktopSchemas schemas;
  } cases[] = {
      {"another desktop", "KDE", schemas_},
      {"no session named", nullptr, schemas_},
      {"no schema installed", "GNOME", {true, other / "empty"}},
      {"a schema with another key type", "GNOME", {true, other / "typed"}},
      {"the desktop turned off", "GNOME", {false, schemas_.folder}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kztest::TempDir data;
    DesktopSchemas schemas = c.schemas;
    // A null session becomes the empty string, and each case writes to its own fresh file.
    schemas.currentDesktop = c.session ? c.session : "";
    DesktopPointerSettings pointer(data / kPointerSettingsFileName, schemas);
    EXPECT_FALSE(pointer.UsesDesktop());
    EXPECT_TRUE(pointer.SetDoubleClickTime(760));
    EXPECT_TRUE(pointer.SetMouseSpeed(5));
    EXPECT_EQ(pointer.DoubleClickTime(), 760);
    EXPECT_EQ(pointer.MouseSpeed(), 5);
    // SetUp's values are still on the desktop, so none of these cases reached it.
    EXPECT_EQ(DesktopDoubleClick(), 400);
    EXPECT_DOUBLE_EQ(DesktopSpeed(), 0.0);
    // Values never set keep the file defaults, here 3 wheel lines.
    EXPECT_EQ(kztest::ReadAll(data / kPointerSettingsFileName), "double_click=760\nwheel_lines=3\nmouse_speed=5\n");
  }
}

// The file sits in a sub folder that does not exist yet; the reload below shows that the writes
// still reach it.
TEST(DesktopPointerSettings, KeepsEverythingInTheFileWithoutTheDesktop) {
  kztest::TempDir data;
  std::string file = data / ("sub/" + std::string(kPointerSettingsFileName));
  {
    DesktopPointerSettings pointer(file, DesktopSchemas{.use = false});
    EXPECT_FALSE(pointer.UsesDesktop());
    EXPECT_EQ(pointer.DoubleClickTime(), 500);
    EXPECT_EQ(pointer.WheelScrollLines(), 3);
    EXPECT_EQ(pointer.MouseSpeed(), 10);
    EXPECT_TRUE(pointer.SetDoubleClickTime(830));
    EXPECT_TRUE(pointer.SetWheelScrollLines(11));
    EXPECT_TRUE(pointer.SetMouseSpeed(20));
    // Speed 20 is accepted and 21 refused, as are 0 wheel lines and a negative double-click time;
    // the reload shows that refused values leave the file as it was.
    EXPECT_FALSE(pointer.SetMouseSpeed(21));
    EXPECT_FALSE(pointer.SetWheelScrollLines(0));
    EXPECT_FALSE(pointer.SetDoubleClickTime(-5));
  }
  DesktopPointerSettings again(file, DesktopSchemas{.use = false});
  EXPECT_EQ(again.DoubleClickTime(), 830);
  EXPECT_EQ(again.WheelScrollLines(), 11);
  EXPECT_EQ(again.MouseSpeed(), 20);

  // Replacing the file under the object shows that each read goes to the file: 7 and x fall back
  // to the defaults 500 and 3, 15 is kept, and the line without = is skipped.
  kztest::WriteAll(file, "double_click=7\nwheel_lines=x\nmouse_speed=15\nnonsense\n");
  EXPECT_EQ(again.DoubleClickTime(), 500);
  EXPECT_EQ(again.WheelScrollLines(), 3);
  EXPECT_EQ(again.MouseSpeed(), 15);
}

// Steps 10 and 20 sit at 0.0 and 1.0, every step survives the trip to GNOME's scale and back, and
// −1.0, the bottom of that scale, gives the lowest step.
TEST(DesktopPointerSettings, GnomeSpeedMapping) {
  EXPECT_DOUBLE_EQ(DesktopPointerSettings::GnomeSpeedOf(10), 0.0);
  EXPECT_DOUBLE_EQ(DesktopPointerSettings::GnomeSpeedOf(20), 1.0);
  for (int speed = kMinPointerSpeed; speed <= kMaxPointerSpeed; ++speed)
    EXPECT_EQ(DesktopPointerSettings::SpeedOfGnome(DesktopPointerSettings::GnomeSpeedOf(speed)), speed);
  EXPECT_EQ(DesktopPointerSettings::SpeedOfGnome(-1.0), kMinPointerSpeed);
}

}  // namespace
}  // namespace kz::settings
