// The standard streams and the terminal's line.
#include "machine/core/terminal.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "machine/core/host_system.h"
#include "machine/core/render.h"

namespace machine::core {

// Text for standard output and standard error passes through a session that tracks the cursor
// column of each terminal line, so that one stream's text does not run on from the other's. write
// and notice decide whether a begun line must be ended first, then call send, which updates the
// line and its last writer before the sink gets the bytes. Two streams on one terminal share a
// line's state. Off a terminal nothing is tracked or changed.
void TerminalLine::wrote(std::string_view bytes) {
    for (char ch : bytes) {
        auto c = static_cast<unsigned char>(ch);
        // escape_ outlives the call, so a sequence split between two writes is still skipped
        // whole.
        if (escape_ == Escape::started) { // ESC [ begins a control sequence
            escape_ = c == '[' ? Escape::sequence : Escape::none;
            continue;
        }
        if (escape_ == Escape::sequence) {
            // In ESC [ 3 1 m the digits lie below 0x40 and the m (0x6D) ends the sequence, leaving
            // column_ as it was.
            if (c >= 0x40 && c <= 0x7E) escape_ = Escape::none; // its final byte
            continue;
        }
        if (c == 0x1B)
            escape_ = Escape::started;
        else if (c == '\n' || c == '\r') // the terminal turns a line feed into both
            column_ = 0;
        else if (c == '\b')
            column_ = column_ > 0 ? column_ - 1 : 0;
        else if (c == '\t')
            column_ = (column_ / 8 + 1) * 8;
        else if (c >= 0x20 && c != 0x7F && (c & 0xC0) != 0x80) // not a UTF-8 continuation
            ++column_;
    }
}

TerminalSession::TerminalSession(bool out_is_terminal, bool error_is_terminal, bool same_terminal,
                                 Sink sink)
    : sink_(std::move(sink)) {
    streams_[0] = {out_is_terminal, 0};
    streams_[1] = {error_is_terminal, same_terminal && out_is_terminal ? 0 : 1};
}

void TerminalSession::send(int stream, std::string_view bytes) {
    const Stream& s = streams_[index(stream)];
    if (s.terminal) {
        lines_[s.line].wrote(bytes);
        last_writer_[s.line] = stream;
    }
    sink_(stream, bytes);
}

namespace {
// A control byte the PC's screen would have shown as a character, but a terminal would
// obey (ESC above all): text quoted from a recording or an argument must not drive it.
bool obeyed_by_terminals(uint8_t c) {
    return (c < ' ' && c != '\n' && c != '\r' && c != '\t' && c != '\b' && c != '\a') || c == 0x7F;
}
} // namespace

void TerminalSession::write(int stream, std::string_view bytes) {
    const Stream& s = streams_[index(stream)];
    // Declared outside the block because bytes may end up viewing it until the last send.
    std::string escaped;
    if (s.terminal) {
        for (char c : bytes) {
            if (!obeyed_by_terminals(uint8_t(c))) {
                escaped += c;
                continue;
            }
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", uint8_t(c));
            escaped += hex;
        }
        bytes = escaped;
    }
    // A stream may continue its own line; the empty test must come before front().
    if (s.terminal && lines_[s.line].mid_line() && last_writer_[s.line] != stream &&
        !bytes.empty() && bytes.front() != '\n')
        send(stream, "\n");
    send(stream, bytes);
}

void TerminalSession::notice(std::string_view text) {
    const Stream& s = streams_[0];
    // Any begun line is ended here, even one that stream 1 wrote itself. The text goes through
    // send, not write, so its colour sequences are not turned into \xHH.
    if (s.terminal && lines_[s.line].mid_line()) send(1, "\n");
    send(1, text);
}

void TerminalSession::finish() {
    // On a shared line the first pass's break returns the column to 0, so the second pass adds
    // none.
    for (int stream : {1, 2}) {
        const Stream& s = streams_[index(stream)];
        if (s.terminal && lines_[s.line].mid_line()) send(last_writer_[s.line], "\n");
    }
}

namespace {

void to_standard_stream(int stream, std::string_view bytes) {
    std::FILE* f = stream == 2 ? stderr : stdout;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    // Flushing each time keeps the two streams' output in the order of the calls, despite stdio's
    // buffering.
    std::fflush(f);
}

} // namespace

TerminalSession& terminal() {
    static TerminalSession session = [] {
        host_system::StandardStreams s = host_system::standard_streams();
        return TerminalSession(s.out_is_terminal, s.error_is_terminal, s.same_terminal,
                               to_standard_stream);
    }();
    return session;
}

void terminal_message(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    // n is the full length the message needed: at 1500 only the 1023 bytes that fit are written.
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0) return;
    terminal().write(2,
                     std::string_view(text, size_t(n) < sizeof text ? size_t(n) : sizeof text - 1));
}

void terminal_notice() {
    TerminalSession& t = terminal();
    bool ansi = t.is_terminal(1) && host_system::terminal_obeys_escapes();
    t.notice(terminal_text(ansi, t.is_terminal(1) ? host_system::terminal_columns() : 80));
}

} // namespace machine::core
