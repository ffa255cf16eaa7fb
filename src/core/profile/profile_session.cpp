/*
 * Keeps the mouse settings, button and lighting pages of the active profile together with the
 * user's own slot models, and runs every load, save, reset and write over them. stored_ holds what
 * the profile row held as of the last load or save, so Unsaved compares values. held_ holds, part
 * by part, the commands the mouse is believed to have. PageWrite builds one slot's write and
 * records the parts it carries in `carried`. Submit marks those parts held before the writer runs
 * and clears them if the writer refuses, so WriteChanges and status reports send only parts not
 * already held.
 */
#include "profile/profile_session.h"

#include "base/log.h"
#include "device/status_report.h"
#include "store/users.h"

namespace kz::profile {

ProfileSession::ProfileSession(store::Database& db, Session& session,
                               std::shared_ptr<settings::PointerSettings> pointer, device::SequenceWriter& writer,
                               Options options)
    : db_(db),
      session_(session),
      writer_(writer),
      options_(options),
      mouse_(db, std::move(pointer)),
      buttons_(db),
      lights_(db) {
  // Whatever the models hold once built counts as stored, so Unsaved is false until a page
  // changes.
  for (int slot : {kMouseSettingsSlot, kButtonSlot, kLightingSlot}) NoteStored(slot);
}

void ProfileSession::SetActiveProfile(int profile) {
  owner_.Check("profile session");
  // A profile outside 1..kProfileCount falls back to 1 instead of being refused.
  activeProfile_ = profile >= 1 && profile <= store::kProfileCount ? profile : 1;
}

void ProfileSession::SetSlotModel(int slot, SlotModel* model) {
  owner_.Check("profile session");
  if (slot >= 0 && slot < kSlotCount) slotModels_[static_cast<size_t>(slot)] = model;
}

SlotModel* ProfileSession::SlotModelAt(int slot) const {
  return slot >= 0 && slot < kSlotCount ? slotModels_[static_cast<size_t>(slot)] : nullptr;
}

settings::ProfileKey ProfileSession::Key() const { return {session_.UserName(), activeProfile_}; }

bool ProfileSession::SelectProfile(int profile) {
  if (profile < 1 || profile > store::kProfileCount) return false;
  SetActiveProfile(profile);
  // The load's result is dropped: true only says the profile is now active, even if its row could
  // not be read.
  LoadAll();
  return true;
}

settings::LoadResult ProfileSession::LoadAll() {
  owner_.Check("profile session");
  using settings::LoadResult;
  const settings::ProfileKey key = Key();
  // The result only moves from kLoaded toward kNoRow and then kFailed, so one failed page makes
  // the whole load kFailed and one missing row makes it kNoRow.
  LoadResult result = LoadResult::kLoaded;
  std::string reason;
  // Each page reads the same row, so they agree on whether it is there; a page whose read failed
  // keeps what it shows rather than pass factory values off as the stored ones.
  auto take = [&](int slot, LoadResult page, auto reset) {
    if (page == LoadResult::kNoRow) {
      reset();
      if (result == LoadResult::kLoaded) result = LoadResult::kNoRow;
    } else if (page == LoadResult::kFailed && result != LoadResult::kFailed) {
      reason = db_.GetLastErrorString();  // the first failure's; later reads may overwrite it
      result = LoadResult::kFailed;
    }
    // A page without a row shows the factory values a save would store; one whose read failed
    // still differs from the row in whatever way it did.
    if (page != LoadResult::kFailed) NoteStored(slot);
  };
  take(kMouseSettingsSlot, mouse_.Load(key), [this] { mouse_.ResetToDefaults(); });
  // Without a button page that model is neither loaded nor reset, and its stored copy stays as it
  // was.
  if (options_.buttonPage) take(kButtonSlot, buttons_.Load(key), [this] { buttons_.ResetToDefaults(); });
  take(kLightingSlot, lights_.Load(key), [this] { lights_.ResetToDefaults(); });
  // Slot models load from the user's rows, not the profile's, and their outcome does not change
  // the returned result.
  for (SlotModel* model : slotModels_)
    if (model) model->LoadFromStore(db_, key.user);
  if (result == LoadResult::kFailed) {
    Log("load profile %d of %s failed: %s", key.profile, key.user.c_str(), reason.c_str());
    // Callers reading the database's last error thus see the reason that was logged, not a later
    // read's.
    db_.SetLastError(reason);
  }
  return result;
}

bool ProfileSession::SaveAll() {
  std::vector<int> slots = {kMouseSettingsSlot, kButtonSlot, kLightingSlot};
  for (int slot = 0; slot < kSlotCount; ++slot)
    if (SlotModelAt(slot)) slots.push_back(slot);
  return Save(slots);
}

bool ProfileSession::Save(const std::vector<int>& slots) {
  owner_.Check("profile session");
  const settings::ProfileKey key = Key();
  store::Transaction transaction(db_);
  bool ok = transaction.Active();
  for (int slot : slots) {
    // The first failing page stops the loop, and the commit below is then skipped.
    if (!ok) break;
    if (slot == kMouseSettingsSlot) ok = mouse_.SaveToStore(key);
    if (slot == kButtonSlot && options_.buttonPage) ok = buttons_.SaveToStore(key);
    if (slot == kLightingSlot) ok = lights_.SaveToStore(key);
    // A slot's user model is saved inside the same transaction as the pages.
    if (SlotModel* model = SlotModelAt(slot)) ok = model->SaveToStore(db_, key.user);
  }
  ok = ok && transaction.Commit();
  // Stored copies and the models' Stored calls wait for the commit, so after a failure the pages
  // still count as unsaved.
  if (ok)
    for (int slot : slots) {
      NoteStored(slot);
      if (SlotModel* model = SlotModelAt(slot)) model->Stored();
    }
  if (!ok) Log("save profile %d of %s failed: %s", key.profile, key.user.c_str(), db_.GetLastErrorString().c_str());
  return ok;
}

void ProfileSession::ResetAll() {
  owner_.Check("profile session");
  // stored_ is left alone, so Unsaved reports whatever the factory values changed until a save
  // runs.
  mouse_.ResetToDefaults();
  if (options_.buttonPage) buttons_.ResetToDefaults();
  lights_.ResetToDefaults();
  for (SlotModel* model : slotModels_)
    if (model) model->ResetToDefaults();
}

void ProfileSession::NoteStored(int slot) {
  if (slot == kMouseSettingsSlot) stored_.mouse = mouse_.Settings();
  if (slot == kButtonSlot) stored_.buttons = buttons_.Slots();
  if (slot == kLightingSlot) stored_.lights = lights_.Lights();
}

bool ProfileSession::Unsaved(int slot) const {
  if (slot == kMouseSettingsSlot) return stored_.mouse != mouse_.Settings();
  if (slot == kButtonSlot) return options_.buttonPage && stored_.buttons != buttons_.Slots();
  if (slot == kLightingSlot) return stored_.lights != lights_.Lights();
  return false;
}

bool ProfileSession::Unsaved() const {
  return Unsaved(kMouseSettingsSlot) || Unsaved(kButtonSlot) || Unsaved(kLightingSlot);
}

device::WriteSequence ProfileSession::SlotWrite(int slot) const {
  // The carried parts go into a local that is dropped, so building this write marks nothing as
  // held on the mouse.
  PartCommands carried;
  return PageWrite(slot, carried, false);
}

namespace {

size_t PartIndex(DevicePart part) { return static_cast<size_t>(part); }

}  // namespace

void ProfileSession::Write(const std::vector<int>& slots, Done done) {
  device::WriteSequence write;
  PartCommands carried;
  for (int slot : slots)
    if (HasPage(slot)) write.Append(PageWrite(slot, carried, false));
  Submit(std::move(write), carried, std::move(done));
}

void ProfileSession::WriteProfile(Done done) {
  device::WriteSequence write;
  PartCommands carried;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (!HasPage(slot)) continue;
    device::WriteSequence page = PageWrite(slot, carried, false);
    if (!page.HasCommands()) continue;
    // The pause goes only between two pages that both send commands, never before the first or
    // after the last.
    if (write.HasCommands()) write.Pause(settings::kCommandPauseMs);
    write.Append(page);
  }
  Submit(std::move(write), carried, std::move(done));
}

device::WriteSequence ProfileSession::ProfileWalk(PartCommands& carried, bool onlyChanged) const {
  device::WriteSequence write;
  write.Log("Start Write Data ");
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (!HasPage(slot)) continue;
    device::WriteSequence page = PageWrite(slot, carried, onlyChanged);
    // Without onlyChanged every page is appended even when empty, and the pause follows each page,
    // the last one too.
    if (onlyChanged && !page.HasCommands()) continue;
    write.Append(page);
    write.Pause(settings::kCommandPauseMs);
  }
  write.Log("Write Data Complete");
  return write;
}

void ProfileSession::WriteAll(Done done) {
  PartCommands carried;
  device::WriteSequence write = ProfileWalk(carried, false);
  Submit(std::move(write), carried, std::move(done));
}

void ProfileSession::WriteChanges(Done done, std::function<void()> sent) {
  PartCommands carried;
  device::WriteSequence write = ProfileWalk(carried, true);
  // The callback is appended after "Write Data Complete", so it comes after every command of the
  // walk.
  if (sent) write.Call(std::move(sent));
  Submit(std::move(write), carried, std::move(done));
}

bool ProfileSession::FactoryReset(Done done) {
  ResetAll();
  // When storing fails nothing is written and `done` is never called; the pages keep their factory
  // values.
  if (!SaveAll()) return false;
  WriteAll(std::move(done));
  return true;
}

bool ProfileSession::ApplyStatusReport(const device::StatusReport& report) { return ApplyStatusReports({{report, true}}); }

bool ProfileSession::ApplyStatusReports(const std::vector<ReceivedReport>& reports) {
  owner_.Check("profile session");
  if (reports.empty()) return true;
  bool anyCurrent = false;
  for (const ReceivedReport& received : reports) {
    const device::StatusReport& report = received.report;
    session_.SetFirmwareVersion(report.FirmwareText());
    settings::MouseSettings described;
    if (received.current) {
      mouse_.ApplyDeviceStatus(report);
      lights_.ApplyDeviceStatus(report);
      NoteMouseState(report);
      anyCurrent = true;
      described = mouse_.Settings();
    } else {
      // A stale report changes neither the mouse nor the lighting page; WithDeviceStatus gives the
      // settings the report describes, so the slot models can still get its DPI.
      described = settings::MouseSettingsModel::WithDeviceStatus(mouse_.Settings(), report);
    }
    // The value passed on is the active level's DPI, or 0 when that level is disabled.
    const settings::DpiLevel& active = described.levels[static_cast<size_t>(described.activeLevel)];
    for (SlotModel* model : slotModels_)
      if (model) model->ApplyStatusReport(report, active.enabled ? active.value : 0);
  }
  std::vector<int> userSlots;
  for (int slot = 0; slot < kSlotCount; ++slot)
    if (SlotModelAt(slot)) userSlots.push_back(slot);
  // With no current report the mouse and lighting pages were not touched, so only the user's slot
  // models are stored.
  const bool saved = anyCurrent ? SaveAll() : Save(userSlots);
  if (options_.buttonPage) {
    PartCommands carried;
    // Every report would otherwise send the whole map and every macro again, seconds of traffic
    // for nothing; the mouse keeps what it was sent.
    device::WriteSequence write = PageWrite(kButtonSlot, carried, true);
    // No `done` is passed: a refused write only clears the parts it carried, so a later write
    // sends them again.
    if (write.HasCommands()) Submit(std::move(write), carried, {});
  }
  return saved;
}

// With every part unknown, Holds is false for each part and the next WriteChanges sends them all.
void ProfileSession::ForgetMouseState() { *held_ = PartCommands(); }

void ProfileSession::NoteMouseState(const device::StatusReport& report) {
  PartCommands& held = *held_;
  const settings::MouseSettings& settings = mouse_.Settings();
  // What the page could not take from the report stays unknown rather than pass for the mouse's.
  held[PartIndex(DevicePart::kDpi)].reset();
  held[PartIndex(DevicePart::kReport)].reset();
  held[PartIndex(DevicePart::kLights)].reset();
  // The commands recorded are those the page would build from the settings just taken from the
  // report; the button part is left as last sent.
  if (settings::MouseSettingsModel::ReportNamesLevels(report))
    held[PartIndex(DevicePart::kDpi)] = {settings::DpiCommand(settings)};
  if (settings::ReportRateOfCode(report.reportRateCode) >= 0)
    held[PartIndex(DevicePart::kReport)] = {settings::ReportCommand(settings)};
  if (lights_.ShowsDeviceStatus(report)) held[PartIndex(DevicePart::kLights)] = {settings::LightCommand(lights_.Lights())};
}

bool ProfileSession::Holds(DevicePart part, const std::vector<std::string>& commands) const {
  const auto& held = (*held_)[PartIndex(part)];
  // A part with no known state is never held, so onlyChanged always sends it.
  return held && *held == commands;
}

device::WriteSequence ProfileSession::PageWrite(int slot, PartCommands& carried, bool onlyChanged) const {
  auto carries = [&](DevicePart part, std::vector<std::string> commands) {
    // A part left out does not enter `carried`, so Submit neither marks nor clears it.
    if (onlyChanged && Holds(part, commands)) return false;
    carried[PartIndex(part)] = std::move(commands);
    return true;
  };
  if (slot == kMouseSettingsSlot) {
    const settings::MouseSettings& settings = mouse_.Settings();
    const bool dpi = carries(DevicePart::kDpi, {settings::DpiCommand(settings)});
    const bool report = carries(DevicePart::kReport, {settings::ReportCommand(settings)});
    return dpi || report ? mouse_.BuildWrite(dpi, report) : device::WriteSequence();
  }
  if (slot == kLightingSlot)
    return carries(DevicePart::kLights, {settings::LightCommand(lights_.Lights())}) ? lights_.BuildWrite()
                                                                                    : device::WriteSequence();
  if (slot == kButtonSlot && options_.buttonPage) {
    // The map and every macro block: the macros are read to build them, so the page is built once.
    device::WriteSequence page = buttons_.BuildWrite();
    return carries(DevicePart::kButtons, page.Commands()) ? page : device::WriteSequence();
  }
  // Slots 3 and up, and slot 1 without a button page, have no device settings and build an empty
  // sequence.
  return {};
}

void ProfileSession::Submit(device::WriteSequence sequence, const PartCommands& carried, Done done) {
  // Taken as held at once, so that reports arriving while the write is under way do not queue
  // copies of it; a refusal makes the next write send the parts again.
  bool carries = false;
  for (size_t part = 0; part < carried.size(); ++part) {
    if (!carried[part]) continue;
    (*held_)[part] = carried[part];
    carries = true;
  }
  // When no part is carried no callback wrapper is needed, and `done` goes to the writer as it is.
  if (!carries) {
    writer_.Submit(std::move(sequence), std::move(done));
    return;
  }
  // The callback holds only a weak pointer, so a result arriving after the session is gone touches
  // no freed state.
  std::weak_ptr<PartCommands> held = held_;
  writer_.Submit(std::move(sequence), [held, carried, done = std::move(done)](bool ok) {
    // On refusal only the parts this write carried become unknown; on success they stay held as
    // marked above.
    if (auto parts = held.lock(); parts && !ok)
      for (size_t part = 0; part < carried.size(); ++part)
        if (carried[part]) (*parts)[part].reset();
    if (done) done(ok);
  });
}

}  // namespace kz::profile
