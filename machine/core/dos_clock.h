// The calendar clock: where the back end starts it, and the date of a moment.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "machine/dos.h"

namespace machine::core {

// Seconds since 1970 now: the back end's start time plus the machine's time.
int64_t calendar_seconds();
void set_calendar_start(int64_t seconds_since_1970);
// The date of a moment as the calendar counts it (no time zone: the headless runner's
// --date is the day as given), and in the player's time zone (TZ, as read at each call).
DosDate calendar_date(int64_t seconds_since_1970);
DosDate local_date(int64_t seconds_since_1970);
// Whether DOS's date is the local one: the window's calendar runs on the computer's
// clock, whose seconds count in UTC. Off at power-on.
void set_calendar_local(bool local);
// DOS's date is that of a zone this far east of UTC, whatever the computer's own (a
// recording played where the host's zone cannot be set).
void set_calendar_zone(int seconds_east);
DosDate calendar_today();
// Calendar seconds as YYYY-MM-DDTHH:MM:SS (the runner's --date, a recording's calendar)
// and back.
std::string calendar_text(int64_t seconds);
bool parse_calendar_text(const std::string& text, int64_t& seconds);
// A zone's distance from UTC as +HH:MM (or +HH:MM:SS), as a recording's header writes it.
std::string zone_text(int seconds_east);
// Where DOS's date comes from when the game asks for it: the calendar clock, unless the
// back end gives a source of its own (the window and the page read the computer's clock
// at that moment; a replay gives the dates its recording holds). nullptr: the calendar.
using DateSource = DosDate (*)();
void set_date_source(DateSource source);
DosDate date_now();
// The player's date from the computer's clock, now.
DosDate host_date_now();
// A replay's (or a watched recording's) dates: those its recording holds, in the order
// the game reads them; after them, and for a recording without any, the calendar's.
void use_recorded_dates(std::vector<DosDate> dates);
void fail_allocation_in(int nth);
// The next sync of a folder fails, as on a disk that reports an error.
void fail_next_folder_sync();
// Every lock of a file fails with this error number from now on (0: locks work again).
void fail_locks_with(int error);
// Where a save of a file is held still, for a test to end the program there from outside:
// `writing` halfway through the first write to a file being written, `written` with the
// new file whole beside the old one, `naming` with it synced too, at the rename that gives
// it the old one's name, `aside` there where the old one stepped aside first (Windows,
// where another program holds the old file open), `placed` just after it took the old
// one's place. The program says so on standard error ("paused in the save: STEP") and
// waits for its end.
enum class SavePause { none, writing, written, naming, aside, placed };
void pause_saves_at(SavePause step);

} // namespace machine::core
