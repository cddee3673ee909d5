// The requirements test: a 386 or better, a colour VGA and a mouse driver. Every test
// runs, so the report names everything that is missing.
#include <cstdint>

#include "machine/dos.h"
#include "machine/probes.h"
#include "machine/video.h"
#include "platform/console_text.h"
#include "platform/mouse.h"
#include "shell/main_flow.h"

namespace {

// Indexed by processor_class, so the order must match the probe's numbers, and the nine names
// match its clamp to 0..8.
const char* const processor_names[] = {"Intel 8088",  "Intel 8086",  "NEC V20",
                                       "NEC V30",     "Intel 80188", "Intel 80186",
                                       "Intel 80286", "Intel 80386", "Intel 80486"};
const char* const coprocessor_names[] = {"No coprocessor", "8087", "80287", "80387/80487"};
const char* const video_names[] = {"EGA MONOCHROME", "EGA COLOR", "VGA MONOCHROME", "VGA COLOR",
                                   "NON EGA/VGA"};

// An index into processor_names that also serves as a rank: class 6 (80286) fails the test, 7 and
// 8 pass.
constexpr int processor_80386 = 7;
constexpr int vga_colour = 3;

int clamp(int v, int lo, int hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

} // namespace

// The clamp keeps the result a valid index. A probe answer above 8 is named as an 80486 and passes
// the test.
int processor_class() {
    return clamp(machine::probe_processor_class(), 0, 8);
}
int coprocessor_class() {
    return clamp(machine::probe_coprocessor_class(), 0, 3);
}

// Returns an index into video_names. The display combination call is asked first; 0x1A back means
// the BIOS supports it. Otherwise the older EGA call decides, and that path yields only 0, 1 or 4,
// so it cannot satisfy the VGA test.
int video_system() {
    uint8_t active = 0;
    if (machine::bios_display_combination(&active) == 0x1A) {
        switch (active) {
        case 4:
            return 1; // EGA colour
        case 5:
            return 0; // EGA monochrome
        case 7:
            return 2; // VGA monochrome
        case 8:
            return 3; // VGA colour
        default:
            return 4;
        }
    }
    uint8_t colour_mono = 0;
    if (machine::bios_ega_information(&colour_mono) == 0x10) return 4; // no EGA answered
    return colour_mono == 0 ? 1 : 0;
}

int mouse_present() {
    bool installed =
        mouse_call(machine::mouse_function::reset).ax == machine::mouse_driver_installed;
    return installed ? 1 : 0;
}

void report_processor() {
    print_stdout("\nProcessor   : %s", processor_names[processor_class()]);
    print_stdout("\nCoprocessor : %s", coprocessor_names[coprocessor_class()]);
}

void report_video_system() {
    print_stdout("\nDetected video system : %s", video_names[video_system()]);
}

// main_flow runs this before it sets the graphics mode or installs the timer, so leaving from here
// has nothing to undo. The coprocessor is reported but never counts as a failure.
void check_requirements() {
    int failures = 0;
    report_processor();
    if (processor_class() < processor_80386) {
        print_stdout("\nSnarlwyrm requires an Intel 80386 or compatible CPU.");
        ++failures;
    }
    report_video_system();
    if (video_system() != vga_colour) {
        print_stdout("\nSnarlwyrm needs a VGA with color monitor.");
        ++failures;
    }
    if (mouse_present()) {
        print_stdout("\nMouse detected.");
    } else {
        print_stdout("\nMouse NOT detected. Snarlwyrm REQUIRES a mouse.");
        ++failures;
    }
    if (failures > 0) {
        print_stdout("\nYour system doesn't meet the requirements to run the game.");
        print_stdout("\nIf you wish to disable this testing to try anyway, use the");
        print_stdout("\n-notest command line option.");
        machine::dos_exit(0);
    }
}
