// The program's spine: the one argument, start-up in its fixed order, the title menu
// loop with the offer of the high-score table after a game, and shutdown in its fixed
// order before the closing notice.
#include "shell/main_flow.h"

#include <cstring>

#include "game/game_run.h"
#include "game/game_state.h"
#include "machine/console.h"
#include "machine/dos.h"
#include "machine/video.h"
#include "platform/console_text.h"
#include "platform/mouse.h"
#include "platform/picture.h"
#include "platform/sound.h"
#include "platform/timer.h"
#include "platform/video.h"
#include "records/data_file.h"
#include "records/high_scores.h"
#include "records/options.h"

namespace {

enum MenuChoice {
    choice_escape = 0,
    choice_options = 1,
    choice_play = 2,
    choice_quit = 3,
    choice_scores = 4
};

constexpr uint8_t default_text_colour = 7;

// A shutdown step runs to its end even when the window is closed during it: the close
// is reported once, so the step simply runs again.
template <class Step> void run_step(Step step) {
    try {
        step();
    } catch (const machine::WindowClosed&) {
        step();
    }
}

void menu_loop() {
    for (;;) {
        int choice = title_menu();
        if (choice == choice_quit || choice == choice_escape) return;
        switch (choice) {
        case choice_options:
            options_screen();
            break;
        case choice_play:
            play_game_and_offer();
            break;
        case choice_scores:
            show_high_scores();
            break;
        default:
            break; // nothing else can come back; the menu is simply shown again
        }
    }
}

} // namespace

void play_game_and_offer() {
    play_game(high_scores.scores[0]);
    if (start_level == 1 && player_can_die != 0 && men_option == 8)
        enter_high_score(find_high_score_place());
    // The status line's colour ends with the game: the screens after it start from the
    // console's default.
    machine::console_text_colour(default_text_colour);
}

int main_flow(int argc, char** argv) {
    if (!frame_buffers_ready()) {
        print_stderr("\nNot enough memory for the screen buffers.\n");
        machine::dos_exit(1);
    }
    bool test_requirements = true;
    if (argc > 1) {
        if (std::strcmp(argv[1], "-notest") == 0) {
            test_requirements = false;
        } else {
            print_stdout("\nUnknown argument: \"%s\"\n", argv[1]);
            machine::dos_exit(1);
        }
    }
    machine::console_clear_screen();
    if (test_requirements) check_requirements();
    mouse_call(machine::mouse_function::enable);
    load_picture();
    init_hot_zones();
    seed_random();
    set_video_mode(machine::mode_vga_256);
    load_high_scores();
    alloc_sound_queues();
    install_timer();

    try {
        menu_loop();
    } catch (const machine::WindowClosed&) {
        // The player closed the window: shut down in the usual order from here.
    }

    run_step([] { set_video_mode(machine::mode_text_80); });
    free_frame_buffers();
    run_step([] { mouse_reset(); });
    run_step([] { restore_timer(); });
    free_sound_queues();
    run_step([] { closing_screen(); });
    return 0;
}
