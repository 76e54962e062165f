/* A pointer for a compositor without input devices (a headless one), driven from standard
   input, one command a line: "move X Y" (output pixels), "click" (the left button down and
   up), "sync" (answers "ok" once the compositor has taken all before). Ends with its input. */
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <wayland-client.h>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#define LEFT_BUTTON 0x110 /* BTN_LEFT */

/* Both are filled in by global during the first roundtrip in main. seat may stay NULL, which the
   protocol allows when a pointer is created. */
static struct zwlr_virtual_pointer_manager_v1* manager;
static struct wl_seat* seat;

/* Called for each global the compositor announces; the first seat is kept and later ones are
   ignored. */
static void global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version) {
    (void)data, (void)version;
    if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        manager = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
    else if (strcmp(interface, wl_seat_interface.name) == 0 && !seat)
        seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
}

static void global_remove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registry_listener = {global, global_remove};

/* Event timestamps are 32 bits wide and wrap after about 49.7 days. */
static uint32_t now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint32_t)(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

int main(int argc, char** argv) {
    /* Positions are sent relative to this size: with the defaults, "move 640 512" goes to the
       middle of the output. */
    unsigned width = 1280, height = 1024; /* the output's size, for absolute motion */
    if (argc == 3) sscanf(argv[1], "%u", &width), sscanf(argv[2], "%u", &height);
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "virtual-pointer: no Wayland display\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    /* The globals arrive while this waits; without it, manager would still be NULL at the check
       below. */
    wl_display_roundtrip(display);
    if (!manager) {
        fprintf(stderr, "virtual-pointer: the compositor has no virtual pointers\n");
        return 1;
    }
    struct zwlr_virtual_pointer_v1* pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
    wl_display_roundtrip(display);
    char line[128];
    while (fgets(line, sizeof line, stdin)) {
        unsigned x, y;
        if (sscanf(line, "move %u %u", &x, &y) == 2) {
            zwlr_virtual_pointer_v1_motion_absolute(pointer, now_ms(), x, y, width, height);
            zwlr_virtual_pointer_v1_frame(pointer);
        } else if (strncmp(line, "click", 5) == 0) {
            /* Press and release go in frames of their own, so that the compositor sees two
               separate events in order. */
            zwlr_virtual_pointer_v1_button(pointer, now_ms(), LEFT_BUTTON, 1);
            zwlr_virtual_pointer_v1_frame(pointer);
            zwlr_virtual_pointer_v1_button(pointer, now_ms(), LEFT_BUTTON, 0);
            zwlr_virtual_pointer_v1_frame(pointer);
        } else if (strncmp(line, "sync", 4) != 0) {
            fprintf(stderr, "virtual-pointer: unknown command %s", line);
            continue;
        }
        /* Sends the requests and waits until the compositor has handled them. Every known command
           passes here, so "sync" needs no request of its own; a negative result means the
           connection failed. */
        if (wl_display_roundtrip(display) < 0) return 1;
        if (strncmp(line, "sync", 4) == 0) printf("ok\n"), fflush(stdout);
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    /* Gets the destroy request to the compositor before the connection is closed. */
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
