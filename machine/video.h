// The VGA and its video BIOS: mode 0x13 memory, the text modes, the DAC, the retrace.
// Called by platform/video and shell/requirements; implemented in machine/core/vga.cpp.
#pragma once
#include <cstdint>

namespace machine {

constexpr int vga_width = 320;
constexpr int vga_height = 200;
constexpr uint32_t vga_memory_bytes = 64000;
// Mode 0x13 refreshes 70.086 times a second (25.175 MHz / 800 / 449).
constexpr double retrace_hz = 70.086;
constexpr uint8_t mode_text_40 = 1;
constexpr uint8_t mode_text_80 = 3;
constexpr uint8_t mode_vga_256 = 0x13;

// Mode 0x13 display memory at A000:0000, pixel (x, y) at y * 320 + x.
uint8_t* vga_memory();

// INT 10h AH=00h: sets a video mode and clears its memory, as the BIOS does.
void bios_set_video_mode(uint8_t mode);
uint8_t bios_video_mode();

// INT 10h AX=1012h: loads `count` DAC registers from `first`, three 6-bit levels each.
void bios_set_dac_block(uint16_t first, uint16_t count, const uint8_t* rgb);
// Reads the DAC back (for captures and tests): 768 bytes.
const uint8_t* vga_dac();

// INT 10h AH=12h BL=36h: display refresh on or off; memory stays writable while off.
void bios_display_refresh(bool on);
bool vga_display_on();

// INT 10h AX=1A00h: returns AL (0x1A when the service exists) and the active display code.
uint8_t bios_display_combination(uint8_t* active_code);
// INT 10h AH=12h BL=10h: returns BL (0x10 unchanged when there is no EGA) and BH (0 colour).
uint8_t bios_ega_information(uint8_t* colour_mono);

// Port 0x3DA bit 3: true while a vertical retrace is in progress.
bool vga_in_vertical_retrace();
// Sleeps until the next vertical retrace begins; the frame drawn so far is shown then.
void vga_wait_retrace_start();
// Retraces begun since the machine started (for measurements and tests).
uint64_t vga_retrace_count();

} // namespace machine
