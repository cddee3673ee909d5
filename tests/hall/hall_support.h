// What the hall's tests start for real: snarlwyrm-hall processes on ports of their own,
// a PostgreSQL server in a scratch folder on a private socket, scratch folders.
#pragma once
#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace hallsupport {

// A scratch folder (mkdtemp), removed with everything in it at the end.
class Scratch {
  public:
    Scratch();
    ~Scratch();
    const std::string& path() const { return path_; }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

  private:
    std::string path_;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
std::string golden(const std::string& name); // tests/golden/NAME.rec
// A recording with its file NAME (SNARL14.PIC, snarl.dat) replaced by these bytes.
std::string with_file(const std::string& recording, const std::string& name,
                      const std::string& bytes);
// A golden session with the title picture this build makes, as a player of this version's
// recording holds (the goldens keep the picture they were played with).
std::string golden_of_this_build(const std::string& name);

// A PostgreSQL server of the test's own (initdb, pg_ctl), reached through a socket in its
// folder. As root, it runs as the package's postgres user.
class Postgres {
  public:
    Postgres(); // check available() first
    ~Postgres();
    static bool available(std::string& why);
    // A new, empty database on it.
    std::string database(const std::string& name);
    const std::string& url() const { return url_; }

  private:
    std::string run(const std::string& command) const; // as the server's user
    std::string bin_, folder_, url_, as_user_;
    Scratch scratch_;
    bool started_ = false;
};

// A fresh database for a test run on each kind (`kind` "sqlite" or "postgres"): a file in
// `scratch`, or a new database NAME_N on the one PostgreSQL server the test program
// starts for all its tests; "" with `why` where no PostgreSQL can be started.
std::string fresh_database(const std::string& kind, const Scratch& scratch,
                           const std::string& name, std::string& why);

// One snarlwyrm-hall process, started with these arguments on a free port, ended by
// SIGTERM (or killed) at the end.
class HallProcess {
  public:
    explicit HallProcess(std::vector<std::string> args, bool worker_only = false,
                         std::vector<std::pair<std::string, std::string>> env = {});
    ~HallProcess();
    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    void kill(int signal);
    int wait(); // its exit status, or 128 + the signal
    std::string err() const;

  private:
    pid_t pid_ = -1;
    int port_ = 0;
    Scratch scratch_;
};

struct Response {
    int status = 0;
    std::string body;
    std::map<std::string, std::string> headers;
};
Response get(int port, const std::string& path);
// Polls a recording until it is decided (or `seconds` pass): its state's JSON text.
std::string wait_for_verdict(int port, int64_t id, double seconds = 60);
Response post(int port, const std::string& path, const std::string& body,
              const std::map<std::string, std::string>& headers = {});

std::string hall_exe();
std::string runner_exe();

} // namespace hallsupport
