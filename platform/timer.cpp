// The timer tick at 500.08 Hz: the interval timer reprogrammed, our handler on vector 8
// chaining the machine's own clock every 28th tick, and the user counters it advances.
#include "platform/timer.h"

#include "machine/dos.h"
#include "platform/console_text.h"
#include "platform/sound.h"

namespace {

// Channel 0, low byte then high byte, mode 2 (rate generator), binary count.
constexpr uint8_t channel0_rate_generator = 0x34;
// Channel 2, low byte then high byte, mode 3 (square wave), binary count: the speaker.
constexpr uint8_t channel2_square_wave = 0xB6;
// DOS reports the status -47 as 209.
constexpr int counter_failure_status = -47;

bool hooked = false;

void load_channel0(uint16_t divisor) {
    machine::timer_port_out(machine::pit_command_port, channel0_rate_generator);
    machine::timer_port_out(machine::pit_channel0_port, uint8_t(divisor & 0xFF));
    machine::timer_port_out(machine::pit_channel0_port, uint8_t(divisor >> 8));
}

} // namespace

UserCounter counter_list = {0, nullptr};
int16_t chain_count = 0;
machine::InterruptHandler previous_timer_handler = nullptr;

void install_timer() {
    loop_count = 0;
    loop_pos = 0;
    effect_count = 0;
    effect_pos = 0;
    sound_busy = 0;
    loop_active = 0;
    previous_timer_handler = machine::dos_get_vector(machine::timer_vector);
    machine::cpu_disable_interrupts();
    load_channel0(tick_divisor);
    // The speaker's channel is put in square-wave mode once; notes only load its divisor.
    machine::timer_port_out(machine::pit_command_port, channel2_square_wave);
    machine::dos_set_vector(machine::timer_vector, &timer_tick);
    hooked = true;
    machine::cpu_enable_interrupts();
    sound_enabled = 1;
}

void restore_timer() {
    speaker_off();
    machine::cpu_disable_interrupts();
    load_channel0(0); // 0 stands for 65536: the standard 18.2 Hz
    machine::dos_set_vector(machine::timer_vector, previous_timer_handler);
    hooked = false;
    machine::cpu_enable_interrupts();
    sound_enabled = 0;
}

bool timer_installed() {
    return hooked;
}

void timer_tick() {
    // Acknowledged first, so that a tick can come in while the sound step has
    // interrupts enabled.
    machine::timer_port_out(machine::pic_command_port, machine::pic_end_of_interrupt);
    for (UserCounter* counter = counter_list.next; counter != nullptr; counter = counter->next) {
        ++counter->value;
    }
    if (sound_busy == 0 && sound_enabled != 0) {
        sound_busy = 1;
        sound_step();
        sound_busy = 0;
    }
    ++chain_count;
    if (chain_count > chain_every - 1) {
        chain_count = 0;
        // The machine's own clock handler acknowledges the interrupt controller itself.
        previous_timer_handler();
    }
}

UserCounter* new_counter() {
    auto* counter = static_cast<UserCounter*>(machine::dos_allocate(sizeof(UserCounter)));
    if (counter == nullptr) {
        print_stderr("\nError allocating a user counter in new_counter()");
        // Never leave the process with our handler still on the timer interrupt.
        if (hooked) restore_timer();
        machine::dos_exit(counter_failure_status);
    }
    // Complete before it is linked: the tick may be walking the list.
    counter->value = 0;
    counter->next = nullptr;
    UserCounter* last = &counter_list;
    while (last->next != nullptr)
        last = last->next;
    last->next = counter;
    return counter;
}

void free_counters() {
    UserCounter* counter = counter_list.next;
    counter_list.next = nullptr;
    while (counter != nullptr) {
        UserCounter* next = counter->next;
        machine::dos_free(counter);
        counter = next;
    }
}
