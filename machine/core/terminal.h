// The terminal that started the program, and what reaches it: standard output's text
// before the window opens, the closing notice once it has closed, and every message on
// standard error. On a terminal each of them begins on a fresh line, as it would have
// on the PC's own screen, and the notice never wraps; off a terminal (a pipe, a file)
// the bytes pass exactly as they are.
#pragma once
#include <cstddef>
#include <functional>
#include <string_view>

namespace machine::core {

// Where a terminal's cursor stands after the bytes written to it: only whether a line
// has been begun matters. Escape sequences take no room; UTF-8 takes one column a
// character.
class TerminalLine {
  public:
    void wrote(std::string_view bytes);
    bool mid_line() const { return column_ > 0; }
    int column() const { return column_; }

  private:
    enum class Escape { none, started, sequence };
    Escape escape_ = Escape::none;
    int column_ = 0;
};

// Standard output (stream 1) and standard error (stream 2), each a terminal or not,
// both on the same terminal or on two.
class TerminalSession {
  public:
    using Sink = std::function<void(int stream, std::string_view bytes)>;
    TerminalSession(bool out_is_terminal, bool error_is_terminal, bool same_terminal, Sink sink);

    // Bytes on stream 1 or 2. On a terminal, a line that the other stream left begun is
    // ended first, unless the bytes begin with a line break of their own, and a control
    // byte a terminal would obey (ESC, say, but not a line break, tab, backspace or bell)
    // is shown as \xHH.
    void write(int stream, std::string_view bytes);
    // The text left on the screen at the end, on standard output; on a terminal it
    // starts on a line of its own.
    void notice(std::string_view text);
    // The program ends: on a terminal a line left begun is ended, so that what comes
    // next (the shell's prompt) starts on its own line.
    void finish();
    bool is_terminal(int stream) const { return streams_[index(stream)].terminal; }

  private:
    struct Stream {
        bool terminal = false;
        int line = 0; // which of lines_
    };
    static int index(int stream) { return stream == 2 ? 1 : 0; }
    void send(int stream, std::string_view bytes);

    Stream streams_[2];
    TerminalLine lines_[2];
    int last_writer_[2] = {0, 0}; // the stream that wrote last on each line
    Sink sink_;
};

// The process's own session, over its standard streams as they are at the first use
// (each back end makes that use before anything can redirect them).
TerminalSession& terminal();
// A message of the machine's own (printf-style) on standard error.
void terminal_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The text screen as it stays on standard output once the window has closed: in its
// colours and cut to the terminal's width on a terminal, plain text elsewhere.
void terminal_notice();

} // namespace machine::core
