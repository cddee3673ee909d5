// Puts every device of the machine into its power-on state, and runs the program on it.
#include "machine/core/power_on.h"

#include "machine/core/core.h"
#include "machine/dos.h"

namespace machine::core {

void power_on() {
    reset_clock_state();
    timer_reset();
    speaker_reset();
    vga_reset();
    console_reset();
    keyboard_reset();
    mouse_reset_state();
    dos_reset();
}

int run_entry(ProgramEntry entry, int argc, char** argv) {
    int status = 0;
    try {
        status = entry(argc, argv);
    } catch (const ProgramExit& e) {
        status = e.status;
    } catch (const WindowClosed&) {
        status = 0;
    }
    return status & 0xFF;
}

int run_entry(ProgramEntry entry, std::vector<std::string> args) {
    static char program_name[] = "snarlwyrm";
    std::vector<char*> argv;
    argv.push_back(program_name);
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return run_entry(entry, int(argv.size() - 1), argv.data());
}

} // namespace machine::core
