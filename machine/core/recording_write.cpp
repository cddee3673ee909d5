// The recording format written as a session goes: the header, then each batch of events
// let in at one machine time, flushed at its end.
#include "machine/core/recording.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "machine/core/dos_clock.h"
#include "machine/core/recording_detail.h"
#include "machine/core/text.h"
#include "machine/timer.h"

namespace machine::core::recording {
namespace {

using detail::after_retraces;
using detail::retrace_start;

// Items on one line of motion: about a second of play.
constexpr int motion_items_per_line = 64;

const char* button_name(int b) {
    return b ? "right" : "left";
}

} // namespace

bool Writer::header(const Header& h) {
    std::string text = first_line_start + std::to_string(format_version) + "\n";
    text += "# replay: snarlwyrm-headless --replay FILE\n";
    text += "game " + h.game_version + "\n";
    for (const std::string& a : h.arguments)
        text += "argument " + core::percent_escaped(a) + "\n";
    text += "calendar " + calendar_text(h.calendar_seconds) + "\n";
    if (h.has_zone) text += "zone " + zone_text(h.zone_seconds) + "\n";
    text += "probes cpu=" + std::to_string(h.probes.cpu) + " fpu=" + std::to_string(h.probes.fpu) +
            " video=" + std::to_string(h.probes.video) + " mouse=" + (h.probes.mouse ? "1" : "0") +
            "\n";
    for (const StoredFile& f : h.files) {
        text += "file " + f.name + " ";
        switch (f.state) {
        case StoredFile::State::absent:
            text += "absent";
            break;
        case StoredFile::State::unreadable:
            text += "unreadable";
            break;
        case StoredFile::State::content:
            text += std::to_string(f.bytes.size()) + " " + pack(f.bytes);
            break;
        }
        text += "\n";
    }
    text += "events\n";
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fflush(out_);
    return !failed();
}

void Writer::event(const InputEvent& e) {
    batch_.push_back(e);
}

void Writer::flush() {
    if (!batch_.empty()) write_batch();
    batch_.clear();
    std::fflush(out_);
}

void Writer::date(uint64_t cycles, const DosDate& d) {
    flush();
    close_motion_line();
    uint64_t t = std::max(cycles, previous_);
    std::string line = time_token(previous_, t);
    char text[32];
    std::snprintf(text, sizeof text, "date %04d-%02d-%02d\n", int(d.year), int(d.month),
                  int(d.day));
    line += (line.empty() ? "" : " ") + std::string(text);
    std::fputs(line.c_str(), out_);
    std::fflush(out_);
    previous_ = t;
}

void Writer::end(uint64_t cycles, int status) {
    flush();
    close_motion_line();
    std::string line = time_token(previous_, std::max(cycles, previous_));
    line += (line.empty() ? "" : " ") + std::string("end ") + std::to_string(status) + "\n";
    std::fputs(line.c_str(), out_);
    std::fflush(out_);
}

bool Writer::failed() const {
    return std::ferror(out_) != 0;
}

std::string Writer::time_token(uint64_t from, uint64_t to) const {
    if (to == from) return "";
    if (retrace_start(to)) {
        uint64_t k = retrace_index_at(to) - retrace_index_at(from);
        return k == 1 ? "r" : "r" + std::to_string(k);
    }
    return "+" + std::to_string(to - from);
}

void Writer::close_motion_line() {
    if (!motion_open_) return;
    std::fputc('\n', out_);
    motion_open_ = false;
    repeating_ = false;
}

void Writer::write_batch() {
    // Times never go back; a batch is at one time.
    uint64_t t = std::max(batch_.front().cycles, previous_);
    auto item_of = [&](size_t from, size_t to) {
        std::string item;
        for (size_t i = from; i < to; ++i) {
            if (i > from) item += '+';
            item += std::to_string(batch_[i].a);
            if (batch_[i].b) item += "," + std::to_string(batch_[i].b);
        }
        return item;
    };
    bool all_motion = true;
    for (const InputEvent& e : batch_)
        all_motion = all_motion && e.kind == InputKind::motion;
    if (all_motion && motion_open_ && motion_items_ < motion_items_per_line && t > previous_ &&
        t - previous_ < pit_input_hz) {
        auto step = [&](uint64_t from) {
            return motion_by_retrace_ ? after_retraces(from, motion_step_) : from + motion_step_;
        };
        std::string item = item_of(0, batch_.size());
        bool again = item == last_item_; // told by '=', one a step
        if (again && repeating_ && step(previous_) == t) {
            std::fputc('=', out_);
            ++motion_items_;
            previous_ = t;
            return;
        }
        // A few steps without motion are told by '.', one a step.
        std::string text = repeating_ ? " " : "";
        uint64_t next = step(previous_);
        for (int gap = 0; gap < 3 && next < t; ++gap)
            next = step(next);
        if (next == t) {
            for (uint64_t at = step(previous_); at < t; at = step(at))
                text += ". ";
        } else {
            // A new step for the items from here on.
            motion_by_retrace_ = retrace_start(t);
            if (motion_by_retrace_) {
                motion_step_ = retrace_index_at(t) - retrace_index_at(previous_);
                text += motion_step_ == 1 ? ":r " : ":r" + std::to_string(motion_step_) + " ";
            } else {
                motion_step_ = t - previous_;
                text += ":" + std::to_string(motion_step_) + " ";
            }
        }
        text += again ? "=" : item + " ";
        repeating_ = again;
        std::fputs(text.c_str(), out_);
        last_item_ = item;
        ++motion_items_;
        previous_ = t;
        return;
    }
    close_motion_line();
    std::string token = time_token(previous_, t);
    std::string text;
    bool first = true;
    for (size_t i = 0; i < batch_.size();) {
        const InputEvent& e = batch_[i];
        std::string line = first && !token.empty() ? token + " " : "";
        first = false;
        if (e.kind == InputKind::motion) {
            size_t j = i;
            while (j < batch_.size() && batch_[j].kind == InputKind::motion)
                ++j;
            line += "m " + item_of(i, j) + " ";
            // The last thing in the batch: later motion may join the line.
            if (j == batch_.size()) {
                last_item_ = item_of(i, j);
                repeating_ = false;
                motion_open_ = true;
                motion_by_retrace_ = true;
                motion_step_ = 1;
                motion_items_ = 1;
            } else {
                line += "\n";
            }
            text += line;
            i = j;
            continue;
        }
        switch (e.kind) {
        case InputKind::move:
            line += "move " + std::to_string(e.a) + " " + std::to_string(e.b);
            break;
        case InputKind::press:
            line += std::string("press ") + button_name(e.a);
            break;
        case InputKind::release:
            line += std::string("release ") + button_name(e.a);
            break;
        case InputKind::key:
        case InputKind::extended_key:
            line += "key " + key_token(e);
            break;
        case InputKind::quit:
            line += "quit";
            break;
        case InputKind::motion:
            break;
        }
        text += line + "\n";
        ++i;
    }
    std::fputs(text.c_str(), out_);
    previous_ = t;
}

} // namespace machine::core::recording
