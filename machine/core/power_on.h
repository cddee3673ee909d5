// The machine's power-on reset, used by the back ends before the program runs.
#pragma once

namespace machine::core {

void power_on();

} // namespace machine::core
