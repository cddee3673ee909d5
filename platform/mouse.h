// The mouse driver calls the game uses, the button queries, and the title menu's
// hot zones.
#pragma once
#include <cstdint>

#include "machine/mouse.h"

struct HotZone {
    int16_t id;
    int16_t x1, y1, x2, y2;
    int16_t button;       // 0 left, otherwise right
    int16_t wait_release; // clicked by a press inside and reported at the release
    HotZone* prev;
    HotZone* next;
};

struct HotZoneList {
    HotZone anchor;
    HotZone* last;
};
extern HotZoneList hot_zones;

// INT 33h with the function number in ax.
machine::MouseRegisters mouse_call(uint16_t function, uint16_t bx = 0, uint16_t cx = 0,
                                   uint16_t dx = 0);

int mouse_button_down(int button, int16_t* x, int16_t* y);
int mouse_button_up(int button, int16_t* x, int16_t* y);
int mouse_button_pressed(int button, int16_t* x, int16_t* y);
void mouse_menu_setup();
void mouse_show();
void mouse_hide();
void mouse_reset();

void init_hot_zones();
void add_hot_zone(int16_t id, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t button,
                  int16_t wait_release);
void clear_hot_zones();
void define_menu_zones();
