// A plain coloured top-level window for capture tests:
//   zv_colorwin <title> <rrggbb>[,<rrggbb>...] <x> <y> <width> <height> [class]
// A title or class of "-" leaves that property unset.
// The server paints the background itself, so the window stays correct
// without any drawing code. Given several colours, the window takes the next
// one every 150 ms, round and round, as a clock or a video changes. Runs until
// killed.
#include <xcb/xcb.h>
#include <xcb/xcb_icccm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

static xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen(name), name), nullptr);
    xcb_atom_t a = r ? r->atom : XCB_NONE;
    free(r);
    return a;
}

int main(int argc, char** argv)
{
    if (argc < 7) {
        fprintf(stderr, "usage: %s title rrggbb[,rrggbb...] x y w h [class]\n", argv[0]);
        return 2;
    }
    const char* title = argv[1];
    uint32_t colors[16];
    int ncolors = 0;
    for (const char* p = argv[2]; ncolors < 16;) {
        char* end = nullptr;
        colors[ncolors++] = (uint32_t)strtoul(p, &end, 16);
        if (*end != ',')
            break;
        p = end + 1;
    }
    const uint32_t color = colors[0];
    const int x = atoi(argv[3]), y = atoi(argv[4]), w = atoi(argv[5]), h = atoi(argv[6]);
    const char* cls = argc > 7 ? argv[7] : "ZvColorWin";
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_window_t win = xcb_generate_id(c);
    const uint32_t values[] = {color, XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, win, s->root, x, y, w, h, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      s->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    if (strcmp(title, "-") != 0) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, strlen(title), title);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, atom(c, "_NET_WM_NAME"), atom(c, "UTF8_STRING"), 8,
                            strlen(title), title);
    }
    if (strcmp(cls, "-") != 0) {
        // WM_CLASS: instance and class, each zero-terminated.
        char buf[256];
        const int n = snprintf(buf, sizeof buf, "%s%c%s", "zvcolorwin", 0, cls) + 1;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, n, buf);
    }
    const uint32_t pid = (uint32_t)getpid();
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    xcb_size_hints_t hints;
    memset(&hints, 0, sizeof hints);
    xcb_icccm_size_hints_set_position(&hints, 1, x, y);
    xcb_icccm_size_hints_set_size(&hints, 1, w, h);
    xcb_icccm_set_wm_normal_hints(c, win, &hints);
    xcb_map_window(c, win);
    xcb_flush(c);
    printf("%u\n", win);
    fflush(stdout);
    if (ncolors > 1) {
        for (int i = 1;; ++i) {
            usleep(150000);
            const uint32_t next = colors[i % ncolors];
            xcb_change_window_attributes(c, win, XCB_CW_BACK_PIXEL, &next);
            xcb_clear_area(c, 0, win, 0, 0, 0, 0);
            xcb_flush(c);
            while (xcb_generic_event_t* e = xcb_poll_for_event(c))
                free(e);
            if (xcb_connection_has_error(c))
                break;
        }
    }
    while (xcb_generic_event_t* e = xcb_wait_for_event(c))
        free(e);
    xcb_disconnect(c);
    return 0;
}
