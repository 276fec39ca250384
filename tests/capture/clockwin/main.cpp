// A window that shows the monotonic clock as the code of ZvClockCode.h:
//   zv_clockwin <x> <y> [below]
// An override-redirect window (no frame, kept where it is put), raised above the
// others (unless "below": then windows mapped later stay over it) and painted again every 4 ms with one image request, so a grab never sees half
// of a paint. Prints its window id once mapped; runs until killed.
// A line "key <keysym in hex>" on its input presses and releases that key (XTEST) and
// prints "sent <ms>", the clock's milliseconds as the press went to the server. The
// windows other programs map and unmap on the root are told as "map <id> <w> <h> <ms>"
// and "unmap <id> <ms>".
#include "ZvClockCode.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// The first key code that gives `sym` unshifted; 0 when none does.
xcb_keycode_t keycodeOf(xcb_connection_t* c, uint32_t sym)
{
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* r = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, uint8_t(count)), nullptr);
    if (!r)
        return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r);
    xcb_keycode_t found = 0;
    for (int i = 0; i < count && !found; ++i)
        if (syms[i * r->keysyms_per_keycode] == sym)
            found = xcb_keycode_t(setup->min_keycode + i);
    free(r);
    return found;
}

void pressKey(xcb_connection_t* c, xcb_window_t root, uint32_t sym)
{
    const xcb_keycode_t code = keycodeOf(c, sym);
    if (code) {
        xcb_test_fake_input(c, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, root, 0, 0, 0);
        xcb_flush(c);
    }
    printf("sent %lld\n", (long long)zvclock::monotonicMs());
    fflush(stdout);
    if (code) {
        xcb_test_fake_input(c, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, root, 0, 0, 0);
        xcb_flush(c);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: %s x y\n", argv[0]);
        return 2;
    }
    const int x = atoi(argv[1]), y = atoi(argv[2]);
    const bool raise = argc < 4 || strcmp(argv[3], "below") != 0;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (s->root_depth != 24)
        return 1;
    const xcb_window_t win = xcb_generate_id(c);
    const uint32_t values[] = {s->black_pixel, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, win, s->root, int16_t(x), int16_t(y), zvclock::kWidth,
                      zvclock::kHeight, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, s->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    const char title[] = "ZvClock";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, strlen(title), title);
    xcb_map_window(c, win);
    const uint32_t rootEvents[] = {XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
    xcb_change_window_attributes(c, s->root, XCB_CW_EVENT_MASK, rootEvents);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, win, 0, nullptr);
    xcb_get_input_focus_reply_t* sync = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    free(sync);
    printf("%u\n", win);
    fflush(stdout);

    fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK);
    char input[256];
    size_t inputUsed = 0;
    std::vector<uint32_t> pixels(size_t(zvclock::kWidth) * zvclock::kHeight);
    const uint32_t stackAbove[] = {XCB_STACK_MODE_ABOVE};
    for (unsigned n = 0;; ++n) {
        const uint32_t value = zvclock::code(zvclock::monotonicMs());
        for (int row = 0; row < 2; ++row)
            for (int bit = 0; bit < zvclock::kBits; ++bit) {
                const uint32_t colour = zvclock::white(value, bit, row) ? 0xffffffu : 0u;
                for (int dy = 0; dy < zvclock::kBlock; ++dy) {
                    uint32_t* line = &pixels[size_t(row * zvclock::kBlock + dy) * zvclock::kWidth + bit * zvclock::kBlock];
                    for (int dx = 0; dx < zvclock::kBlock; ++dx)
                        line[dx] = colour;
                }
            }
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, win, gc, zvclock::kWidth, zvclock::kHeight, 0, 0, 0, 24,
                      uint32_t(pixels.size() * 4), reinterpret_cast<const uint8_t*>(pixels.data()));
        // Over whatever was mapped since, now and then.
        if (raise && n % 64 == 0)
            xcb_configure_window(c, win, XCB_CONFIG_WINDOW_STACK_MODE, stackAbove);
        if (xcb_connection_has_error(c) || xcb_flush(c) <= 0)
            return 0;
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            const long long at = (long long)zvclock::monotonicMs();
            const int type = e->response_type & 0x7f;
            if (type == XCB_MAP_NOTIFY) {
                const xcb_window_t w = reinterpret_cast<xcb_map_notify_event_t*>(e)->window;
                xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
                if (w != win)
                    printf("map %u %d %d %lld\n", w, g ? g->width : 0, g ? g->height : 0, at);
                free(g);
            } else if (type == XCB_UNMAP_NOTIFY) {
                printf("unmap %u %lld\n", reinterpret_cast<xcb_unmap_notify_event_t*>(e)->window, at);
            }
            fflush(stdout);
            free(e);
        }
        const ssize_t got = read(0, input + inputUsed, sizeof input - 1 - inputUsed);
        if (got > 0)
            inputUsed += size_t(got);
        while (char* end = static_cast<char*>(memchr(input, '\n', inputUsed))) {
            *end = 0;
            unsigned sym = 0;
            if (sscanf(input, "key %x", &sym) == 1)
                pressKey(c, s->root, sym);
            const size_t line = size_t(end - input) + 1;
            memmove(input, end + 1, inputUsed - line);
            inputUsed -= line;
        }
        if (inputUsed == sizeof input - 1)
            inputUsed = 0;
        const timespec wait{0, 4000000};
        nanosleep(&wait, nullptr);
    }
}
