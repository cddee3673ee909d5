// The calendar clock. It starts where the back end says and runs with machine time.
#include "machine/core/dos_clock.h"

#include <cstdio>
#include <ctime>
#include <utility>
#include <vector>

#include "machine/core/core.h"
#include "machine/core/host_system.h"
#include "machine/timer.h"

namespace machine::core {
namespace {
// Works out the date DOS sees from a start moment plus elapsed machine time. date_now asks the
// installed source if there is one and otherwise uses calendar_today, which picks plain,
// fixed-zone or host-zone counting from the flags below. Recorded dates are such a source, handed
// out one per call until they run out.
int64_t start_seconds = 668347200; // 1991-03-07 12:00:00
bool local_calendar = false;
DateSource date_source = nullptr;
bool fixed_zone = false;
int zone_seconds = 0;
} // namespace

int64_t calendar_seconds() {
    return start_seconds + int64_t(now() / pit_input_hz);
}
void set_calendar_start(int64_t seconds) {
    start_seconds = seconds;
}
void set_calendar_local(bool local) {
    local_calendar = local;
    // Clears a fixed zone even when local is false, so the later of the two setters decides.
    fixed_zone = false;
}
void set_calendar_zone(int seconds_east) {
    local_calendar = true;
    fixed_zone = true;
    zone_seconds = seconds_east;
}

DosDate calendar_date(int64_t seconds) {
    // Civil date from days since 1970 (Howard Hinnant's algorithm).
    int64_t z = (seconds >= 0 ? seconds : seconds - 86399) / 86400 + 719468;
    // Years are counted from 1 March here, which puts the leap day last. For 1991-03-07, z 727203
    // gives era 4, doe 142815, yoe 391, doy 6 and mp 0, hence day 7, month 3 and year 1600 + 391.
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    int64_t day = doy - (153 * mp + 2) / 5 + 1;
    int64_t month = mp < 10 ? mp + 3 : mp - 9;
    int64_t year = yoe + era * 400 + (month <= 2);
    return DosDate{uint16_t(year), uint8_t(month), uint8_t(day)};
}

DosDate local_date(int64_t seconds) {
    host_system::LocalDate date{};
    if (!host_system::local_date(seconds, date)) return calendar_date(seconds);
    return DosDate{uint16_t(date.year), uint8_t(date.month), uint8_t(date.day)};
}

DosDate calendar_today() {
    int64_t now = calendar_seconds();
    // Tested first because set_calendar_zone sets both flags. With 3600 seconds east, 23:30
    // becomes 00:30 and the date is the next day's.
    if (fixed_zone) return calendar_date(now + zone_seconds);
    return local_calendar ? local_date(now) : calendar_date(now);
}

std::string calendar_text(int64_t seconds) {
    DosDate d = calendar_date(seconds);
    int64_t in_day = seconds % 86400;
    if (in_day < 0) in_day += 86400;
    char text[40];
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02d:%02d:%02d", unsigned(d.year),
                  unsigned(d.month), unsigned(d.day), int(in_day / 3600), int(in_day / 60 % 60),
                  int(in_day % 60));
    return text;
}

bool parse_calendar_text(const std::string& text, int64_t& seconds) {
    int y, mo, d, h, mi, s;
    char tail;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) !=
        6)
        return false;
    if (y < 0 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 ||
        s < 0 || s > 59)
        return false;
    // Days from the civil date (the inverse of calendar_date).
    int yy = y - (mo <= 2);
    int era = (yy >= 0 ? yy : yy - 399) / 400;
    int yoe = yy - era * 400;
    int doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    int64_t days = int64_t(era) * 146097 + doe - 719468;
    seconds = days * 86400 + h * 3600 + mi * 60 + s;
    return true;
}

std::string zone_text(int seconds) {
    int a = seconds < 0 ? -seconds : seconds;
    char text[24];
    if (a % 60)
        std::snprintf(text, sizeof text, "%c%02d:%02d:%02d", seconds < 0 ? '-' : '+', a / 3600,
                      a / 60 % 60, a % 60);
    else
        std::snprintf(text, sizeof text, "%c%02d:%02d", seconds < 0 ? '-' : '+', a / 3600,
                      a / 60 % 60);
    return text;
}

} // namespace machine::core

namespace machine::core {

void set_date_source(DateSource source) {
    date_source = source;
}

DosDate date_now() {
    return date_source ? date_source() : calendar_today();
}

DosDate host_date_now() {
    return local_date(int64_t(std::time(nullptr)));
}

namespace {
std::vector<DosDate> recorded_dates;
size_t next_date = 0;
DosDate recorded_date() {
    if (next_date < recorded_dates.size()) return recorded_dates[next_date++];
    return calendar_today();
}
} // namespace

void use_recorded_dates(std::vector<DosDate> dates) {
    recorded_dates = std::move(dates);
    next_date = 0;
    set_date_source(recorded_date);
}

} // namespace machine::core
