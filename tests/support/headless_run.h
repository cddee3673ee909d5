// Runs snarlwyrm-headless in a scratch directory of its own, as a player's session.
#pragma once
#include <string>
#include <vector>

namespace testsupport {

struct Run {
    int status = -1;
    std::string out; // standard output
    std::string err; // standard error
    std::string dir; // the scratch directory (the game's current directory)
    std::string read(const std::string& file) const; // a file the run left there
    bool exists(const std::string& file) const;
};

struct RunOptions {
    std::string script;               // the script's text ("" for none)
    std::vector<std::string> options; // runner options, e.g. {"--machine", "cpu=6"}
    std::vector<std::string> game_args;
    bool with_picture = true; // copy the game's SNARL14.PIC into the directory
    bool speaker_log = false; // --speaker-log speaker.log
    // Files to place in the directory before the run: name, contents.
    std::vector<std::pair<std::string, std::string>> files;
};

Run run_headless(const RunOptions& options);

// A scratch directory of its own, removed when the test process ends.
std::string scratch_directory();
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& contents);

// Whether the tests run as root, and a file's owner and permission bits as the system
// gives them ("65534 640"); chown gives a file to another user.
bool run_by_root();
std::string owner_and_mode(const std::string& path);
void chown(const std::string& path, int user);

} // namespace testsupport
