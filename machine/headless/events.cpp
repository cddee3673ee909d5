// Scripted input and captures, carried out when the game next looks at its input.
#include <cstdio>
#include <fstream>

#include "machine/core/core.h"
#include "machine/core/png.h"
#include "machine/core/render.h"
#include "machine/core/terminal.h"
#include "machine/headless/headless.h"

namespace machine::headless {

State& state() {
    static State s;
    return s;
}

bool write_text(const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    out << core::text_dump();
    return bool(out);
}

void apply(const Event& e) {
    switch (e.command) {
    case Command::move:
        core::mouse_absolute(e.a, e.b);
        break;
    case Command::press:
        core::mouse_button(e.a, true);
        break;
    case Command::release:
        core::mouse_button(e.a, false);
        break;
    case Command::key:
        core::keyboard_push(uint8_t(e.a), 0);
        break;
    case Command::extended_key:
        core::keyboard_push(0, uint8_t(e.a));
        break;
    case Command::shot:
        if (!core::write_screen_png(e.file))
            core::terminal_message("shot: cannot write %s\n", e.file.c_str());
        break;
    case Command::text:
        if (!write_text(e.file)) core::terminal_message("text: cannot write %s\n", e.file.c_str());
        break;
    case Command::quit:
        core::request_close();
        break;
    }
}

} // namespace machine::headless
