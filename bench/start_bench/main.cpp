// start_bench [runs]
// Under an X display (Xvfb with a window manager; bench/desktop makes one), starts the application
// `runs` times (default 5), each with a fresh temporary HOME, and prints the
// median and worst time from exec to the first paint of its 900 x 284 main
// window; then the same for a bare Qt program that shows one frameless
// 900 x 284 window (this binary started with --bare). First paint is seen
// from outside: the window is viewable and the pixel at its centre is no
// longer black. Figures only; nothing fails on them.
#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <xcb/xcb.h>
#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

double nowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

class BareWindow : public QWidget
{
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x1E, 0x1E, 0x1E));
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignHCenter | Qt::AlignTop, "Bare Window");
    }
};

int runBare(int argc, char** argv)
{
    QApplication app(argc, argv);
    BareWindow w;
    w.setWindowFlags(Qt::FramelessWindowHint);
    w.setWindowTitle("Bare Window");
    w.resize(900, 284);
    w.show();
    return app.exec();
}

std::string windowName(xcb_connection_t* c, xcb_window_t w)
{
    xcb_icccm_get_text_property_reply_t prop;
    std::string name;
    if (xcb_icccm_get_wm_name_reply(c, xcb_icccm_get_wm_name(c, w), &prop, nullptr)) {
        name.assign(prop.name, prop.name_len);
        xcb_icccm_get_text_property_reply_wipe(&prop);
    }
    return name;
}

// A viewable window below `parent` (one level of reparenting) with the name and size.
xcb_window_t findWindow(xcb_connection_t* c, xcb_window_t parent, const std::string& name, int depth = 0)
{
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, parent), nullptr);
    if (!tree)
        return 0;
    xcb_window_t found = 0;
    xcb_window_t* kids = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, kids[i]), nullptr);
        const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        free(a);
        if (!viewable)
            continue;
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, kids[i]), nullptr);
        const bool size = g && g->width == 900 && g->height == 284;
        free(g);
        if (size && windowName(c, kids[i]) == name)
            found = kids[i];
        else if (depth < 2)
            found = findWindow(c, kids[i], name, depth + 1);
    }
    free(tree);
    return found;
}

bool painted(xcb_connection_t* c, xcb_window_t w)
{
    xcb_get_image_reply_t* img = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 450, 142, 1, 1, ~0u), nullptr);
    if (!img)
        return false;
    uint32_t px = 0;
    memcpy(&px, xcb_get_image_data(img), std::min<int>(4, xcb_get_image_data_length(img)));
    free(img);
    return (px & 0xFFFFFF) != 0;
}

// Processes of this user that carry `entry` ("HOME=<run's home>") in their
// environment: what a run started and left behind (the scheduler the program starts).
std::vector<pid_t> processesWith(const std::string& entry)
{
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (!proc)
        return found;
    while (dirent* d = readdir(proc)) {
        char* end = nullptr;
        const long pid = strtol(d->d_name, &end, 10);
        if (!end || *end || pid <= 0 || pid == getpid())
            continue;
        std::ifstream f(std::string("/proc/") + d->d_name + "/environ", std::ios::binary);
        const std::string env((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        size_t at = 0;
        while (at < env.size()) {
            const size_t stop = env.find('\0', at);
            const std::string var = env.substr(at, stop == std::string::npos ? std::string::npos : stop - at);
            if (var == entry) {
                found.push_back(pid_t(pid));
                break;
            }
            if (stop == std::string::npos)
                break;
            at = stop + 1;
        }
    }
    closedir(proc);
    return found;
}

// Ends whatever a run left running, so runs do not pile up.
void endLeftovers(const std::string& home)
{
    const std::string entry = "HOME=" + home;
    for (pid_t p : processesWith(entry))
        kill(p, SIGTERM);
    const double t0 = nowMs();
    while (!processesWith(entry).empty() && nowMs() - t0 < 5000)
        usleep(20000);
    for (pid_t p : processesWith(entry))
        kill(p, SIGKILL);
}

// Starts `program` with `args`, returns ms to first paint, or -1 after 20 s.
double timeStart(xcb_connection_t* c, const std::string& program, const std::vector<std::string>& args,
                 const std::string& name)
{
    char tmpl[] = "/tmp/zv_start_bench_XXXXXX";
    const char* home = mkdtemp(tmpl);
    if (!home)
        return -1;
    const double t0 = nowMs();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("HOME", home, 1);
        setenv("TMPDIR", home, 1);
        setenv("XDG_RUNTIME_DIR", home, 1);
        unsetenv("QT_QPA_PLATFORM");
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    double ms = -1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // Every look costs the X server (and so the program starting) some work:
    // the window is searched for every 5 ms until found, then only its pixel
    // is read.
    xcb_window_t w = 0;
    while (nowMs() - t0 < 20000) {
        if (!w)
            w = findWindow(c, root, name);
        if (w && painted(c, w)) {
            ms = nowMs() - t0;
            break;
        }
        usleep(5000);
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    endLeftovers(home);
    const std::string cleanup = std::string(home);
    if (cleanup.rfind("/tmp/zv_start_bench_", 0) == 0) {
        pid_t rm = fork();
        if (rm == 0) {
            execl("/bin/rm", "rm", "-rf", "--", cleanup.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        waitpid(rm, &status, 0);
    }
    return ms;
}

void report(const char* what, std::vector<double> times)
{
    std::vector<double> ok;
    for (double t : times)
        if (t >= 0)
            ok.push_back(t);
    if (ok.empty()) {
        printf("%-28s no window painted\n", what);
        return;
    }
    std::sort(ok.begin(), ok.end());
    printf("%-28s median %7.1f ms   worst %7.1f ms   (%zu of %zu runs painted)\n", what, ok[ok.size() / 2],
           ok.back(), ok.size(), times.size());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--bare")
        return runBare(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "start_bench: no X display\n");
        return 1;
    }
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0)
        return 1;
    std::string dir(self);
    dir = dir.substr(0, dir.rfind('/'));
    const std::string app = dir + "/zenvora-screen-recorder";

    std::vector<double> appTimes, bareTimes;
    for (int i = 0; i < runs; ++i) {
        appTimes.push_back(timeStart(c, app, {}, "Zenvora Screen Recorder"));
        bareTimes.push_back(timeStart(c, self, {"--bare"}, "Bare Window"));
    }
    printf("exec to first paint of a 900 x 284 window, %d runs each (target: application within 500 ms)\n", runs);
    report("Zenvora Screen Recorder", appTimes);
    report("bare Qt frameless window", bareTimes);
    xcb_disconnect(c);
    return 0;
}
