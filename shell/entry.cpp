// The process entry: the machine comes up, then the game's own entry point runs on it.
#include "machine/program.h"
#include "records/data_file.h"
#include "shell/main_flow.h"

int main(int argc, char** argv) {
    return machine::run_program(argc, argv, &main_flow, &table_entries);
}
