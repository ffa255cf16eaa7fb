/*
 * Reads the kz_user columns that the honor rules and statistics need into UserCounters, through a
 * table of column names and member pointers, so CountersOfRow needs no per-field code.
 */
#include "honor/user_counters.h"

namespace kz::honor {

const CounterColumn kCounterColumns[] = {
    {"mouse_left", &UserCounters::mouseLeft},
    {"mouse_right", &UserCounters::mouseRight},
    {"mouse_middle", &UserCounters::mouseMiddle},
    {"wheel_up", &UserCounters::wheelUp},
    {"wheel_down", &UserCounters::wheelDown},
    {"move_distance", &UserCounters::moveDistance},
    {"online_time_min", &UserCounters::onlineTimeMin},
    {"login_time", &UserCounters::loginTime},
    {"login_days", &UserCounters::loginDays},
    {"signin_count", &UserCounters::signinCount},
    {"my_score", &UserCounters::myScore},
    {"my_level", &UserCounters::myLevel},
    {"share_count", &UserCounters::shareCount},
    {"invite_count", &UserCounters::inviteCount},
};
// Counted from the array (14 entries), so adding a row to the table keeps the count right.
const int kCounterColumnCount = sizeof kCounterColumns / sizeof kCounterColumns[0];

UserCounters CountersOfRow(const store::UserRow& row) {
  UserCounters counters;
  // Writes each column's integer through its member pointer.
  for (const CounterColumn& column : kCounterColumns) counters.*column.member = row.Integer(column.name);
  return counters;
}

}  // namespace kz::honor
