// The calendar clock: where the back end starts it, and the date of a moment.
#pragma once
#include <cstdint>

#include "machine/dos.h"

namespace machine::core {

// Seconds since 1970 now: the back end's start time plus the machine's time.
int64_t calendar_seconds();
void set_calendar_start(int64_t seconds_since_1970);
DosDate calendar_date(int64_t seconds_since_1970);
void fail_allocation_in(int nth);

} // namespace machine::core
