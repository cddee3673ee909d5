// Scripted input and captures, carried out when the game next looks at its input.
#include <cstdio>
#include <fstream>

#include "machine/core/core.h"
#include "machine/core/input_event.h"
#include "machine/core/png.h"
#include "machine/core/render.h"
#include "machine/core/terminal.h"
#include "machine/headless/headless.h"

namespace machine::headless {

// The one state that the whole back end shares, constructed at the first call.
State& state() {
    static State s;
    return s;
}

bool write_text(const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    out << core::text_dump();
    return bool(out);
}

// Input is delivered with the cycle count written in the event, not the clock's reading when it is
// carried out. a and b are passed on as they are for each kind of input.
void apply(const Event& e) {
    using core::InputKind;
    auto input = [&](InputKind kind) { core::deliver({e.cycles, kind, e.a, e.b}); };
    switch (e.command) {
    case Command::move:
        input(InputKind::move);
        break;
    case Command::motion:
        input(InputKind::motion);
        break;
    case Command::press:
        input(InputKind::press);
        break;
    case Command::release:
        input(InputKind::release);
        break;
    case Command::key:
        input(InputKind::key);
        break;
    case Command::extended_key:
        input(InputKind::extended_key);
        break;
    case Command::quit:
        input(InputKind::quit);
        break;
    case Command::shot:
        // A capture that cannot be written is reported and the run goes on; neither the exit
        // status nor the events that follow are affected.
        if (!core::write_screen_png(e.file))
            core::terminal_message("shot: cannot write %s\n", e.file.c_str());
        break;
    case Command::text:
        if (!write_text(e.file)) core::terminal_message("text: cannot write %s\n", e.file.c_str());
        break;
    }
}

} // namespace machine::headless
