// The watcher's controls and states as the page's script (watch.js) and the module
// (watch.cpp) share them: by name, through the names the build writes (Names.WatchControl,
// Names.WatchState). Neither the browser nor SDL here.
#pragma once
#include <iterator>

#include "machine/front/enum_names.h"

namespace machine::web::watch {

// What the watcher's keys and buttons ask (going back is the page's: it starts afresh).
enum class Control { pause, faster, slower, ahead, end };
constexpr front::Named<Control> control_names[] = {
    {"pause", Control::pause}, {"faster", Control::faster}, {"slower", Control::slower},
    {"ahead", Control::ahead}, {"end", Control::end},
};
static_assert(front::names_in_order(control_names) && std::size(control_names) == 5);

// Where the play is: playing, paused, skipping ahead, or stopped out of step.
enum class State { playing, paused, skipping, stopped };
constexpr front::Named<State> state_names[] = {
    {"playing", State::playing},
    {"paused", State::paused},
    {"skipping", State::skipping},
    {"stopped", State::stopped},
};
static_assert(front::names_in_order(state_names) && std::size(state_names) == 4);

} // namespace machine::web::watch
