// A window that takes the keyboard as a terminal does:
//   zv_keywin <x> <y> <width> <height>
// A managed top-level window named "ZvKeys" that accepts the focus (WM_HINTS input),
// painted white while it has the focus and grey otherwise. It prints its window id once
// mapped, then a line for each key press that reaches it, "key <keysym in hex>" (the
// keysym the key gives with the Shift state it came with), and "focus in" or "focus out"
// as the focus comes and goes (grabs left out: a keyboard grab leaves the focus where it
// is). Runs until killed or its input ends.
#include <xcb/xcb.h>
#include <xcb/xcb_icccm.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

xcb_atom_t keysAtom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : XCB_NONE;
    free(r);
    return a;
}

struct KeyMap
{
    xcb_get_keyboard_mapping_reply_t* reply = nullptr;
    xcb_keycode_t first = 0;
    ~KeyMap() { free(reply); }
    void load(xcb_connection_t* c)
    {
        free(reply);
        const xcb_setup_t* setup = xcb_get_setup(c);
        first = setup->min_keycode;
        reply = xcb_get_keyboard_mapping_reply(
            c, xcb_get_keyboard_mapping(c, first, uint8_t(setup->max_keycode - first + 1)), nullptr);
    }
    uint32_t sym(xcb_keycode_t code, uint16_t state) const
    {
        if (!reply || code < first)
            return 0;
        const int per = reply->keysyms_per_keycode;
        const int index = (code - first) * per;
        if (index + per > xcb_get_keyboard_mapping_keysyms_length(reply))
            return 0;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply) + index;
        const bool shift = (state & XCB_MOD_MASK_SHIFT) != 0;
        return shift && per > 1 && syms[1] ? syms[1] : syms[0];
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        fprintf(stderr, "usage: %s x y width height\n", argv[0]);
        return 2;
    }
    const int x = atoi(argv[1]), y = atoi(argv[2]), w = atoi(argv[3]), h = atoi(argv[4]);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t win = xcb_generate_id(c);
    const uint32_t grey = 0x808080, white = 0xffffff;
    const uint32_t values[] = {grey, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_FOCUS_CHANGE |
                                         XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, win, s->root, int16_t(x), int16_t(y), uint16_t(w), uint16_t(h), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, s->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    const char title[] = "ZvKeys";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, strlen(title), title);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, keysAtom(c, "_NET_WM_NAME"), keysAtom(c, "UTF8_STRING"), 8,
                        strlen(title), title);
    const char cls[] = "zvkeywin\0ZvKeyWin";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof cls, cls);
    const uint32_t pid = uint32_t(getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, keysAtom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    xcb_icccm_wm_hints_t wmHints;
    memset(&wmHints, 0, sizeof wmHints);
    xcb_icccm_wm_hints_set_input(&wmHints, 1);
    xcb_icccm_wm_hints_set_normal(&wmHints);
    xcb_icccm_set_wm_hints(c, win, &wmHints);
    xcb_size_hints_t size;
    memset(&size, 0, sizeof size);
    xcb_icccm_size_hints_set_position(&size, 1, x, y);
    xcb_icccm_size_hints_set_size(&size, 1, w, h);
    xcb_icccm_set_wm_normal_hints(c, win, &size);
    KeyMap keys;
    keys.load(c);
    xcb_map_window(c, win);
    xcb_flush(c);
    printf("%u\n", win);
    fflush(stdout);

    pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {0, POLLIN, 0}};
    for (;;) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            const int type = e->response_type & 0x7f;
            if (type == XCB_KEY_PRESS) {
                const auto* k = reinterpret_cast<xcb_key_press_event_t*>(e);
                printf("key %x\n", keys.sym(k->detail, k->state));
            } else if (type == XCB_FOCUS_IN || type == XCB_FOCUS_OUT) {
                const auto* f = reinterpret_cast<xcb_focus_in_event_t*>(e);
                // Grabs and the pointer's own focus are not the window's focus.
                if (f->mode != XCB_NOTIFY_MODE_GRAB && f->mode != XCB_NOTIFY_MODE_UNGRAB &&
                    f->detail != XCB_NOTIFY_DETAIL_POINTER) {
                    printf(type == XCB_FOCUS_IN ? "focus in\n" : "focus out\n");
                    const uint32_t back = type == XCB_FOCUS_IN ? white : grey;
                    xcb_change_window_attributes(c, win, XCB_CW_BACK_PIXEL, &back);
                    xcb_clear_area(c, 0, win, 0, 0, 0, 0);
                }
            } else if (type == XCB_MAPPING_NOTIFY) {
                keys.load(c);
            }
            fflush(stdout);
            free(e);
        }
        if (xcb_connection_has_error(c) || xcb_flush(c) <= 0)
            return 0;
        if (poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents) {
            char buf[64];
            if (read(0, buf, sizeof buf) <= 0)
                return 0;
        }
    }
}
