// make_page_names OUT.js: the names of the values the page's scripts and the module
// share, written as the script `Names` from the machine's own tables (each beside its
// enum), so that no script holds a number copied by hand.
#include <cstdio>
#include <iterator>

#include "machine/front/enum_names.h"
#include "machine/front/notes.h"
#include "machine/front/pads_and_keys.h"
#include "machine/front/screen.h"
#include "machine/front/settings.h"
#include "machine/waiting.h"
#include "machine/web/watch_codes.h"

namespace {

using namespace machine::front;

template <class E, size_t N>
void write_table(std::FILE* out, const char* name, const Named<E> (&names)[N]) {
    std::fprintf(out, "  %s: {", name);
    for (size_t i = 0; i < N; ++i)
        std::fprintf(out, "%s %s: %d", i ? "," : "", names[i].name, int(names[i].value));
    std::fprintf(out, " },\n");
}

// The words of each note, as a table of strings by the notes' names.
void write_notes(std::FILE* out) {
    std::fprintf(out, "  NoteText: {");
    for (size_t i = 0; i < std::size(note_names); ++i) {
        std::fprintf(out, "%s %s: '", i ? "," : "", note_names[i].name);
        for (const char* c = note_text(note_names[i].value); *c; ++c) {
            if (*c == '\\' || *c == '\'') std::fputc('\\', out);
            std::fputc(*c, out);
        }
        std::fputc('\'', out);
    }
    std::fprintf(out, " },\n");
}

// machine/waiting.h is the game's, below the machine's tables: its names are here, each
// beside the value it names, and counted.
constexpr Named<machine::Waiting> waiting_names[] = {
    {"nothing", machine::Waiting::nothing}, {"key", machine::Waiting::key},
    {"name", machine::Waiting::name},       {"date", machine::Waiting::date},
    {"pause", machine::Waiting::pause},
};
static_assert(names_in_order(waiting_names) &&
              std::size(waiting_names) == size_t(machine::Waiting::pause) + 1);

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_page_names OUT.js\n");
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out,
                 "// The values the page's scripts share with the module, by name: made by the "
                 "build\n// (machine/pagegen/make_page_names.cpp) from the module's own "
                 "tables. Do not edit.\n'use strict';\n\nvar Names = {\n");
    write_table(out, "Screen", screen_names);
    write_table(out, "PadButton", pad_button_names);
    write_table(out, "PictureScale", picture_scale_names);
    write_table(out, "NotesShown", notes_shown_names);
    write_table(out, "Note", note_names);
    write_notes(out);
    write_table(out, "Waiting", waiting_names);
    write_table(out, "WatchControl", machine::web::watch::control_names);
    write_table(out, "WatchState", machine::web::watch::state_names);
    std::fprintf(out, "  // The name of a value in one of the tables above ('' for none).\n"
                      "  nameOf: function (table, value) {\n"
                      "    for (var name in table) if (table[name] === value) return name;\n"
                      "    return '';\n"
                      "  },\n};\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
