// The speaker's two note queues: one-shot effects with priority, and a looping tune
// that pauses under them. The timer tick plays them, one step per tick.
#include "platform/sound.h"

#include "machine/dos.h"
#include "machine/speaker.h"
#include "machine/timer.h"
#include "platform/console_text.h"
#include "platform/timer.h"

namespace {

// The speaker channel's divisor for a tone; 19 Hz is the lowest that fits 16 bits.
constexpr uint32_t speaker_clock_hz = 1193180;
constexpr uint16_t lowest_tone_hz = 19;

} // namespace

Note* effect_queue = nullptr;
Note* loop_queue = nullptr;
int16_t effect_count = 0, effect_pos = 0, effect_wait = 0, effect_active = 0;
int16_t loop_count = 0, loop_pos = 0, loop_wait = 0, loop_active = 0;
int16_t sound_busy = 0;
int16_t sound_enabled = 0;

// Called before the timer is hooked, so a failure has nothing to undo but the first queue.
void alloc_sound_queues() {
    effect_queue = static_cast<Note*>(machine::dos_allocate(sizeof(Note) * queue_notes));
    loop_queue = static_cast<Note*>(machine::dos_allocate(sizeof(Note) * queue_notes));
    if (effect_queue == nullptr || loop_queue == nullptr) {
        machine::dos_free(effect_queue);
        machine::dos_free(loop_queue);
        effect_queue = loop_queue = nullptr;
        print_stderr("\nNot enough memory for the sound queues.\n");
        machine::dos_exit(1);
    }
}

void free_sound_queues() {
    machine::dos_free(loop_queue);
    loop_queue = nullptr;
    machine::dos_free(effect_queue);
    effect_queue = nullptr;
    free_counters();
}

// Both fields are written before the count grows and the queue is marked active last,
// so the tick never plays a half-written note.
int play_note(uint16_t frequency, int16_t duration) {
    if (effect_count >= queue_notes) return -1;
    effect_queue[effect_count].duration = duration;
    effect_queue[effect_count].frequency = frequency;
    ++effect_count;
    effect_active = 1;
    return 0;
}

int loop_note(uint16_t frequency, int16_t duration) {
    if (loop_count >= queue_notes) return -1;
    loop_queue[loop_count].duration = duration;
    loop_queue[loop_count].frequency = frequency;
    ++loop_count;
    return 0;
}

void stop_loop() {
    loop_active = 0;
}

void speaker_tone(uint16_t frequency) {
    if (frequency < lowest_tone_hz) {
        speaker_off();
        return;
    }
    uint32_t divisor = speaker_clock_hz / frequency;
    machine::cpu_disable_interrupts();
    machine::timer_port_out(machine::pit_channel2_port, uint8_t(divisor & 0xFF));
    machine::timer_port_out(machine::pit_channel2_port, uint8_t((divisor >> 8) & 0xFF));
    machine::speaker_port_out(machine::speaker_port_in() | machine::speaker_gate_bits);
    machine::cpu_enable_interrupts();
}

void speaker_off() {
    machine::speaker_port_out(uint8_t(machine::speaker_port_in() & ~machine::speaker_gate_bits));
}

void sound_step() {
    if (effect_wait > 0) {
        --effect_wait; // an effect note is sounding: the loop waits too
        return;
    }
    if (effect_active != 0) {
        if (effect_pos < effect_count) {
            effect_wait = effect_queue[effect_pos].duration;
            speaker_tone(effect_queue[effect_pos].frequency);
            ++effect_pos;
        } else {
            // The loop takes up the note it was sounding, with the wait it had left.
            if (loop_active != 0) speaker_tone(loop_queue[loop_pos].frequency);
            effect_active = 0;
            effect_count = 0;
            effect_pos = 0;
        }
        return;
    }
    if (loop_active == 0) {
        speaker_off();
        return;
    }
    if (loop_wait > 0) {
        --loop_wait;
        return;
    }
    ++loop_pos;
    if (loop_pos >= loop_count) loop_pos = 0;
    loop_wait = loop_queue[loop_pos].duration;
    speaker_tone(loop_queue[loop_pos].frequency);
}
