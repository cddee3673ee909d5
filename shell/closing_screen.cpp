// The notice left on the text screen on the way back to DOS.
#include <cstdint>

#include "machine/console.h"
#include "machine/dos.h"
#include "platform/console_text.h"
#include "platform/video.h"
#include "shell/main_flow.h"

namespace {

// The credit's two texts are kept scrambled: each byte is the character plus a key,
// the terminating zero as it is.
constexpr uint8_t long_key = 0x2A;
// The length counts the ending zero, and closing_screen allocates the plain copy by the sizeof of
// this array, so the buffer follows when the text changes.
constexpr uint8_t long_text[17] = {0x7D, 0x98, 0x8B, 0x9C, 0x96, 0xA1, 0xA3, 0x9C, 0x97,
                                   0x4A, 0x77, 0x8B, 0x95, 0x8F, 0x9C, 0x9D, 0x00};
constexpr uint8_t short_key = 0x13;
constexpr uint8_t short_text[8] = {0x60, 0x74, 0x77, 0x78, 0x33, 0x75, 0x8C, 0x00};

const char* const address[2] = {"1 Toadstool Row, Mushroom Field", "The Garden, 00000"};

enum TextColour : uint8_t { blue = 1, magenta = 5, light_grey = 7, dark_grey = 8, white = 15 };

// The stored zero ends the loop before the key is taken off, so no character may scramble to 0x00.
// The buffer at out needs as many bytes as the stored array, ending zero included.
void restore(const uint8_t* stored, uint8_t key, char* out) {
    int i = 0;
    for (; stored[i]; ++i)
        out[i] = char(uint8_t(stored[i] - key));
    out[i] = 0;
}

} // namespace

// Needs the 80-column text mode that main_flow sets first: the line on row 5 runs to column 51. If
// the window closes part way, run_step calls this again from the top, so it must draw everything
// afresh.
void closing_screen() {
    machine::console_text_background(light_grey);
    char* long_plain = static_cast<char*>(machine::dos_allocate(sizeof long_text));
    char* short_plain = static_cast<char*>(machine::dos_allocate(sizeof short_text));
    if (!long_plain || !short_plain) { // no memory left for two lines: leave quietly
        machine::dos_free(long_plain);
        machine::dos_free(short_plain);
        return;
    }
    restore(long_text, long_key, long_plain);
    restore(short_text, short_key, short_plain);
    for (int row = 1; row <= 10; ++row) {
        machine::console_goto(1, row);
        machine::console_clear_to_end_of_row();
    }
    screen_off();
    machine::console_text_colour(white);
    machine::console_text_background(blue);
    machine::console_goto(31, 2);
    console_printf("S n a r l w y r m");
    machine::console_text_background(light_grey);
    machine::console_text_colour(dark_grey);
    machine::console_goto(28, 3);
    console_printf("%s %s", short_plain, long_plain);
    machine::console_text_colour(magenta);
    machine::console_goto(5, 5);
    console_printf("Send comments, suggestions, and *donations* to:");
    machine::console_text_colour(blue);
    machine::console_goto(10, 7);
    console_printf("%s", long_plain);
    machine::console_goto(10, 8);
    console_printf("%s", address[0]);
    machine::console_goto(10, 9);
    console_printf("%s", address[1]);
    // Leaves the cursor below the cleared rows 1 to 10, so that text printed there later does not
    // run over the notice.
    machine::console_goto(1, 12);
    screen_on();
    machine::dos_free(long_plain);
    machine::dos_free(short_plain);
}
