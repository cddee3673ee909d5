// The mouse driver calls behind INT 33h, the button queries in screen pixels, and the
// title menu's list of hot zones.
#include "platform/mouse.h"

#include "machine/dos.h"

namespace {

namespace fn = machine::mouse_function;

uint16_t button_mask(int button) {
    return button == 0 ? 1 : 2;
}

// In mode 0x13 the driver counts half pixels across and whole pixels down.
int16_t screen_column(uint16_t driver_x) {
    return int16_t(int16_t(driver_x) >> 1);
}

bool query_position(int button, int16_t* x, int16_t* y) {
    machine::MouseRegisters r = mouse_call(fn::position);
    *x = screen_column(r.cx);
    *y = int16_t(r.dx);
    return (r.bx & button_mask(button)) != 0;
}

} // namespace

// The empty list from the start: the anchor linked to itself.
HotZoneList hot_zones = {{0, 0, 0, 0, 0, 0, 0, &hot_zones.anchor, &hot_zones.anchor},
                         &hot_zones.anchor};

machine::MouseRegisters mouse_call(uint16_t function, uint16_t bx, uint16_t cx, uint16_t dx) {
    machine::MouseRegisters registers;
    registers.ax = function;
    registers.bx = bx;
    registers.cx = cx;
    registers.dx = dx;
    machine::mouse_interrupt(registers);
    return registers;
}

int mouse_button_down(int button, int16_t* x, int16_t* y) {
    return query_position(button, x, y) ? 1 : 0;
}

int mouse_button_up(int button, int16_t* x, int16_t* y) {
    return query_position(button, x, y) ? 0 : 1;
}

// Where the button was last pressed, and whether it is held now: a press already let
// go reports 0. The driver's press count is cleared by the call and not used.
int mouse_button_pressed(int button, int16_t* x, int16_t* y) {
    machine::MouseRegisters r = mouse_call(fn::press_record, button == 0 ? 0 : 1);
    *x = screen_column(r.cx);
    *y = int16_t(r.dx);
    return (r.ax & button_mask(button)) != 0 ? 1 : 0;
}

void mouse_menu_setup() {
    mouse_call(fn::reset);
}
void mouse_show() {
    mouse_call(fn::show);
}
void mouse_hide() {
    mouse_call(fn::hide);
}

void mouse_reset() {
    mouse_call(fn::reset);
    clear_hot_zones();
}

void init_hot_zones() {
    hot_zones.anchor.prev = &hot_zones.anchor;
    hot_zones.anchor.next = &hot_zones.anchor;
    hot_zones.last = &hot_zones.anchor;
}

void add_hot_zone(int16_t id, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t button,
                  int16_t wait_release) {
    auto* zone = static_cast<HotZone*>(machine::dos_allocate(sizeof(HotZone)));
    if (zone == nullptr) return; // without memory the zone simply cannot be clicked
    zone->id = id;
    zone->x1 = x1;
    zone->y1 = y1;
    zone->x2 = x2;
    zone->y2 = y2;
    zone->button = button;
    zone->wait_release = wait_release;
    zone->prev = hot_zones.last;
    zone->next = &hot_zones.anchor;
    hot_zones.last->next = zone;
    hot_zones.anchor.prev = zone;
    hot_zones.last = zone;
}

void clear_hot_zones() {
    HotZone* zone = hot_zones.anchor.next;
    while (zone != &hot_zones.anchor) {
        HotZone* next = zone->next;
        machine::dos_free(zone);
        zone = next;
    }
    init_hot_zones();
}

// The bottom band of the title picture in four quarters.
void define_menu_zones() {
    clear_hot_zones();
    add_hot_zone(1, 0, 176, 79, 199, 0, 1);
    add_hot_zone(2, 80, 176, 159, 199, 0, 1);
    add_hot_zone(3, 240, 176, 319, 199, 0, 1);
    add_hot_zone(4, 160, 176, 239, 199, 0, 1);
}
