/*
 * Builds a shell command, runs the headless game with it in a fresh temporary directory and
 * gathers the exit status and output in a Run. Input files and the script are written first,
 * because the command starts by changing into that directory. Each directory is recorded in one
 * static list whose destructor removes it at process exit, so a Run can read its files until then.
 */
#include "tests/support/headless_run.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace testsupport {
namespace {

// Within single quotes the shell takes everything literally except the quote itself, so that one
// closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

} // namespace

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& contents) {
    std::ofstream out(path, std::ios::binary);
    out << contents;
}

bool run_by_root() {
    // The static keeps the first answer, so the shell is started once per process.
    static const bool root = std::system("test \"$(id -u)\" = 0") == 0;
    return root;
}

std::string owner_and_mode(const std::string& path) {
    std::string text;
    if (FILE* stat = popen(("stat -c '%u %a' " + quote(path)).c_str(), "r")) {
        char line[64];
        if (std::fgets(line, sizeof line, stat)) text = line;
        pclose(stat);
    }
    // Without a newline find gives npos and the whole text is kept, so a failed stat yields an
    // empty string.
    return text.substr(0, text.find('\n'));
}

void chown(const std::string& path, int user) {
    std::string id = std::to_string(user);
    std::system(("chown -h " + id + ":" + id + " " + quote(path)).c_str());
}

namespace {
// Every scratch directory of this test process, removed when the process ends.
struct ScratchDirectories {
    std::vector<fs::path> made;
    ~ScratchDirectories() {
        std::error_code ignored;
        fs::current_path(fs::temp_directory_path(), ignored);
        for (auto& dir : made) {
            // Permissions are added before the iterator steps into a directory, so one a test has
            // locked can still be listed and emptied.
            for (auto& entry : fs::recursive_directory_iterator(dir, ignored))
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
            fs::remove_all(dir, ignored);
        }
    }
} scratch_directories;
} // namespace

std::string scratch_directory() {
    static std::mt19937_64 rng(std::random_device{}());
    fs::path dir = fs::temp_directory_path() / ("snarlwyrm-test-" + std::to_string(rng()));
    fs::create_directories(dir);
    scratch_directories.made.push_back(dir);
    return dir.string();
}

std::string Run::read(const std::string& file) const {
    return read_file(dir + "/" + file);
}
bool Run::exists(const std::string& file) const {
    return fs::exists(dir + "/" + file);
}

Run run_headless(const RunOptions& o) {
    Run run;
    run.dir = scratch_directory();
    if (o.with_picture) fs::copy_file(PICTURE_FILE, run.dir + "/SNARL14.PIC");
    for (auto& [name, contents] : o.files)
        write_file(run.dir + "/" + name, contents);
    std::string command = "cd " + quote(run.dir) + " && " + quote(HEADLESS_EXE);
    if (!o.script.empty()) {
        write_file(run.dir + "/script.txt", o.script);
        command += " --script script.txt";
    }
    if (o.speaker_log) command += " --speaker-log speaker.log";
    for (auto& opt : o.options)
        command += " " + quote(opt);
    if (!o.game_args.empty()) {
        command += " --";
        for (auto& a : o.game_args)
            command += " " + quote(a);
    }
    // The names are relative, so both files land in the scratch directory, and the game reads end
    // of file at once instead of waiting on a terminal.
    command += " >stdout.txt 2>stderr.txt </dev/null";
    int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = run.read("stdout.txt");
    run.err = run.read("stderr.txt");
    return run;
}

} // namespace testsupport
