/*
 * Works out a user's sign-in counters from the stored ones and a new login time, and writes them
 * back to the user's kz_user row. NextSignin only computes; it compares days through the dateOf
 * passed in, so the caller picks the time zone, and LocalCalendarDate is the one that uses the
 * process's local time. RecordSignin reads the row, computes, then saves in Load, Edit, Set,
 * Update order, and reports kDone only when every step succeeds.
 */
#include "cloud/signin_days.h"

#include <chrono>
#include <limits>

#include "store/users.h"

namespace kz::cloud {

std::optional<CalendarDate> LocalCalendarDate(long long seconds) {
  // A value that time_t cannot hold would otherwise wrap in the cast below.
  if (seconds < std::numeric_limits<std::time_t>::min() || seconds > std::numeric_limits<std::time_t>::max())
    return std::nullopt;
  const std::time_t when = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (::localtime_r(&when, &local) == nullptr) return std::nullopt;
  // tm counts years from 1900 and months from 0, so both are shifted to plain calendar numbers.
  return CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

bool IsNextDay(const CalendarDate& earlier, const CalendarDate& later) {
  using namespace std::chrono;
  const year_month_day a{year{earlier.year}, month{static_cast<unsigned>(earlier.month)},
                         day{static_cast<unsigned>(earlier.day)}};
  const year_month_day b{year{later.year}, month{static_cast<unsigned>(later.month)},
                         day{static_cast<unsigned>(later.day)}};
  // An impossible date such as day 31 of month 4 gives false rather than a day count.
  if (!a.ok() || !b.ok()) return false;
  // Counting through sys_days crosses month and year ends: the last day of month 12 and day 1 of
  // the next year are one day apart.
  return sys_days{b} - sys_days{a} == days{1};
}

SigninValues NextSignin(const SigninValues& stored, long long newLoginTime, const LocalDateOf& dateOf) {
  SigninValues next = stored;
  // A login_time of 0 marks a user who never signed in: every counter starts at 1.
  if (stored.loginTime == 0) {
    next.signinCount = 1;
    next.myScore = 1;
    next.myLevel = 1;
    next.loginDays = 1;
    next.loginTime = newLoginTime;
    return next;
  }
  next.loginTime = newLoginTime;
  const std::optional<CalendarDate> oldDate = dateOf(stored.loginTime);
  const std::optional<CalendarDate> newDate = dateOf(newLoginTime);
  // When neither date can be read, only the login time moves on.
  if (!oldDate && !newDate) return next;
  // When only one date can be read, the run of days is broken.
  if (!oldDate || !newDate) {
    next.loginDays = 0;
    return next;
  }
  // On the next day score and run grow by one, and signin_count follows score: stored score 4 and
  // days 4 become 5 and 5. A second login on the same day changes only the time; a gap of two or
  // more days sets loginDays to 0 and leaves score alone.
  if (IsNextDay(*oldDate, *newDate)) {
    next.myScore = stored.myScore + 1;
    next.signinCount = next.myScore;
    next.loginDays = stored.loginDays + 1;
  } else if (!(*oldDate == *newDate)) {
    next.loginDays = 0;
  }
  return next;
}

SigninResult RecordSignin(store::Database& db, const std::string& userName, long long loginTime,
                          const LocalDateOf& dateOf) {
  SigninResult result;
  store::UserRow row(db);
  // A failed read returns the result as default-constructed, unlike a missing row, which is
  // kNoRow.
  if (!row.Load(userName)) return result;
  if (!row.Found()) {
    result.kind = SigninResult::Kind::kNoRow;
    return result;
  }
  SigninValues stored;
  stored.myScore = row.Integer("my_score");
  stored.myLevel = row.Integer("my_level");
  stored.loginTime = row.Integer("login_time");
  stored.loginDays = row.Integer("login_days");
  stored.signinCount = row.Integer("signin_count");
  const SigninValues next = NextSignin(stored, loginTime, dateOf);
  if (!row.Edit()) return result;
  row.Set("my_score", next.myScore);
  row.Set("my_level", next.myLevel);
  row.Set("login_time", next.loginTime);
  row.Set("login_days", next.loginDays);
  row.Set("signin_count", next.signinCount);
  if (!row.Update()) return result;
  result.kind = SigninResult::Kind::kDone;
  result.values = next;
  return result;
}

}  // namespace kz::cloud
