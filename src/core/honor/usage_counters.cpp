/*
 * Keeps the current user's click, wheel and distance counters in 32-bit fields, saturating at the
 * int32 range as status reports or hook messages grow them. LoadFromStore reads the counters from
 * the user's kz_user row. SaveToStore writes them back and records what it wrote in pending_. Only
 * a later Stored() call moves that into stored_, which Changed() compares against.
 */
#include "honor/usage_counters.h"

#include <algorithm>
#include <limits>

#include "device/status_report.h"
#include "honor/user_counters.h"

namespace kz::honor {
namespace {

// The int32 limits are held as long long so a sum can be formed and clamped without overflowing
// first.
constexpr long long kMax = std::numeric_limits<std::int32_t>::max();
constexpr long long kMin = std::numeric_limits<std::int32_t>::min();

// The counters are 32-bit; a sum past the top stays at the top instead of turning negative (and
// taking every honor's comparison with it).
std::int32_t Clamped(long long value) { return static_cast<std::int32_t>(std::clamp(value, kMin, kMax)); }
// A counter at 2147483640 plus 24 stays at 2147483647.
void Add(std::int32_t& counter, long long amount) { counter = Clamped(static_cast<long long>(counter) + amount); }

// The click and wheel columns of kz_user, in the order of CounterValues.
constexpr const char* kClickColumns[5] = {"mouse_left", "mouse_right", "mouse_middle", "wheel_up", "wheel_down"};

}  // namespace

// Every figure is an integer division. 50 wheel-up counts give 2 turns at 24 per turn, and 250 cm
// give 2 m.
CounterFigures FiguresOf(long long left, long long right, long long middle, long long wheelUp, long long wheelDown,
                         long long distance) {
  CounterFigures f;
  f.left = left;
  f.right = right;
  f.middle = middle;
  f.clicksTotal = left + right + middle;
  f.wheelTurnsUp = wheelUp / UsageCounters::kCountPerFlag;
  f.wheelTurnsDown = wheelDown / UsageCounters::kCountPerFlag;
  f.wheelTurnsTotal = (wheelUp + wheelDown) / UsageCounters::kCountPerFlag;
  f.distanceMetres = distance / 100;
  return f;
}

CounterFigures FiguresOf(const CounterValues& v) {
  return FiguresOf(v.left, v.right, v.middle, v.wheelUp, v.wheelDown, v.distance);
}

// Non-positive counts also give 0, so movement never lowers the distance. 800 counts at 400 dpi
// are 2 inches, or 5.08 cm, returned as 5.
std::int32_t DistanceOfCounts(int counts, int dpi) {
  if (dpi <= 0 || counts <= 0) return 0;
  const float inches = static_cast<float>(counts) / static_cast<float>(dpi);
  return static_cast<std::int32_t>(inches * 2.54f);
}

void UsageCounters::SetValues(const CounterValues& values) {
  owner_.Check("usage counters");
  values_ = values;
}

void UsageCounters::ApplyStatusReport(const device::StatusReport& report, int activeDpi) {
  owner_.Check("usage counters");
  using R = device::StatusReport;
  const int flags = report.clickFlags;
  // Each set flag adds kCountPerFlag on its own, so a report with both the left and wheel-up flags
  // adds 24 to each.
  if (flags & R::kClickLeft) Add(values_.left, kCountPerFlag);
  if (flags & R::kClickRight) Add(values_.right, kCountPerFlag);
  if (flags & R::kClickMiddle) Add(values_.middle, kCountPerFlag);
  if (flags & R::kWheelUp) Add(values_.wheelUp, kCountPerFlag);
  if (flags & R::kWheelDown) Add(values_.wheelDown, kCountPerFlag);
  Add(values_.distance, DistanceOfCounts(report.movement, activeDpi));
}

void UsageCounters::AddMouseMessage(int message, int wheelDelta) {
  owner_.Check("usage counters");
  switch (message) {
    // Hook messages add 1 per message rather than kCountPerFlag.
    case 0x201: Add(values_.left, 1); break;
    case 0x204: Add(values_.right, 1); break;
    case 0x207: Add(values_.middle, 1); break;
    case 0x20A: Add(wheelDelta > 0 ? values_.wheelUp : values_.wheelDown, 1); break;
    default: break;
  }
}

void UsageCounters::LoadFromStore(store::Database& db, const std::string& user) {
  owner_.Check("usage counters");
  store::UserRow row(db);
  if (!row.Load(user) || !row.Found()) return;
  long long v[5] = {};
  for (int i = 0; i < 5; ++i) v[i] = row.Integer(kClickColumns[i]);
  const long long distance = row.Integer("move_distance");
  // Row values wider than 32 bits are clamped rather than wrapped. stored_ and pending_ take the
  // loaded values, so Changed() is false right after loading.
  values_ = {Clamped(v[0]), Clamped(v[1]), Clamped(v[2]), Clamped(v[3]), Clamped(v[4]), Clamped(distance)};
  stored_ = pending_ = values_;
}

bool UsageCounters::SaveToStore(store::Database& db, const std::string& user) {
  owner_.Check("usage counters");
  store::UserRow row(db);
  if (!row.Load(user)) return false;
  // A missing row counts as success and leaves pending_ untouched.
  if (!row.Found()) return true;  // nobody to count for
  if (!row.Edit()) return false;
  const std::int32_t clicks[5] = {values_.left, values_.right, values_.middle, values_.wheelUp, values_.wheelDown};
  for (int i = 0; i < 5; ++i) row.Set(kClickColumns[i], static_cast<long long>(clicks[i]));
  row.Set("move_distance", static_cast<long long>(values_.distance));
  if (!row.Update()) return false;
  // stored_ is left as it was, so Changed() stays true until Stored() is called.
  pending_ = values_;
  return true;
}

void UsageCounters::Stored() { stored_ = pending_; }

void UsageCounters::ResetToDefaults() {
  owner_.Check("usage counters");
  // stored_ is untouched, so any counter that was non-zero makes Changed() true.
  values_.left = values_.right = values_.middle = values_.wheelUp = values_.wheelDown = 0;
}

}  // namespace kz::honor
