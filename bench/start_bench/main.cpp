// start_bench [runs] [cpus]
// Under an X display with a window manager (bench/desktop makes one), times
// from exec to the main window mapped and drawn, for the application and for
// SimpleScreenRecorder as its peer, in the same run: `runs` rounds (default 5),
// the two programs taking turns which starts first. Each program starts once
// with a fresh temporary HOME and a second time with the same HOME (what a
// user's next start sees). With `cpus` (e.g. 6,7) both are pinned to those
// CPUs; run the whole desktop under taskset to pin the X server too.
// A window counts as drawn when it is viewable and the pixel at its centre is
// no longer the black of the empty screen below it, read from the X server.
// Also prints the CPU time the process (and its main thread) had used by
// then, its minor page faults by then (each a trip through the hypervisor on a
// virtual machine, where they are much of the start's CPU), a bare Qt window's
// figures as the floor, and the ratios to the peer.
// The application also starts without a sound server (PULSE_SERVER naming a
// socket that does not exist), beside its start with one: the start must not
// wait for sound. Each start gets its own runtime folder, so the one with a
// server is pointed at the caller's server (PULSE_SERVER, else the native
// socket of the caller's runtime folder).
// ZV_START_VARIANTS adds variants of the application, each started with some
// environment of its own (a tuning switched off, a library loaded at start).
// Figures only; nothing fails on them.
#include "bench_proc.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <xcb/xcb.h>
#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sched.h>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

using zvbench::nowMs;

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

struct Program
{
    std::string label;
    std::string path;
    std::vector<std::string> args;
    std::string windowName;
    std::vector<std::string> env; // NAME=VALUE set for this program only
};

struct Start
{
    double ms = -1;       // exec to drawn
    double cpuMs = -1;    // the whole process's CPU by then
    double mainCpuMs = -1; // its main thread's
    double faults = -1;   // the process's minor page faults by then
};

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

// A viewable window at or below `w` (a child of the root at depth 1; the
// window manager's frame and plate above the client) with the name.
xcb_window_t findNamed(xcb_connection_t* c, xcb_window_t w, const std::string& name, int depth)
{
    xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
    const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    free(a);
    if (!viewable)
        return 0;
    if (windowName(c, w) == name)
        return w;
    if (depth >= 3)
        return 0;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
    if (!tree)
        return 0;
    xcb_window_t found = 0;
    xcb_window_t* kids = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i)
        found = findNamed(c, kids[i], name, depth + 1);
    free(tree);
    return found;
}

xcb_window_t findFromRoot(xcb_connection_t* c, xcb_window_t root, const std::string& name)
{
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!tree)
        return 0;
    xcb_window_t found = 0;
    xcb_window_t* kids = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i)
        found = findNamed(c, kids[i], name, 1);
    free(tree);
    return found;
}

// The window's centre is no longer black (the empty screen below it).
bool drawn(xcb_connection_t* c, xcb_window_t w)
{
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    if (!g)
        return false;
    const int x = g->width / 2, y = g->height / 2;
    free(g);
    xcb_get_image_reply_t* img =
        xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, x, y, 1, 1, ~0u), nullptr);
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
            if (env.compare(at, stop == std::string::npos ? std::string::npos : stop - at, entry) == 0) {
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

void removeTree(const std::string& dir)
{
    if (dir.rfind("/tmp/zv_start_bench_", 0) != 0)
        return;
    const pid_t rm = fork();
    if (rm == 0) {
        execl("/bin/rm", "rm", "-rf", "--", dir.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(rm, &status, 0);
}

bool parseCpus(const std::string& list, cpu_set_t* set)
{
    CPU_ZERO(set);
    std::istringstream in(list);
    std::string part;
    bool any = false;
    while (std::getline(in, part, ',')) {
        const size_t dash = part.find('-');
        const int a = atoi(part.substr(0, dash).c_str());
        const int b = dash == std::string::npos ? a : atoi(part.substr(dash + 1).c_str());
        for (int i = a; i <= b && i < CPU_SETSIZE; ++i) {
            CPU_SET(i, set);
            any = true;
        }
    }
    return any;
}

// Starts the program with `home`, returns what it took until its window was
// drawn (ms -1 after 20 s), and stops it again.
Start timeStart(xcb_connection_t* c, const Program& prog, const std::string& home, const cpu_set_t* cpus)
{
    Start result;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const double t0 = nowMs();
    const pid_t pid = fork();
    if (pid == 0) {
        if (cpus)
            sched_setaffinity(0, sizeof(cpu_set_t), cpus);
        setenv("HOME", home.c_str(), 1);
        setenv("TMPDIR", home.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CACHE_HOME");
        unsetenv("QT_QPA_PLATFORM");
        for (const std::string& e : prog.env)
            putenv(const_cast<char*>(e.c_str()));
        const int devnull = ::open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(prog.path.c_str()));
        for (const std::string& a : prog.args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(prog.path.c_str(), argv.data());
        _exit(127);
    }
    const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
    const std::string mainStat = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/stat";
    // New top-level windows (the window manager's frames) are looked into as
    // they map; a slow search of the whole tree covers anything missed. Once
    // the window is found, only its centre pixel is read.
    xcb_window_t w = 0;
    double lastSearch = t0;
    while (nowMs() - t0 < 20000) {
        if (!w) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
                if ((e->response_type & 0x7F) == XCB_MAP_NOTIFY && !w)
                    w = findNamed(c, reinterpret_cast<xcb_map_notify_event_t*>(e)->window, prog.windowName, 1);
                free(e);
            }
            if (!w && nowMs() - lastSearch > 100) {
                w = findFromRoot(c, root, prog.windowName);
                lastSearch = nowMs();
            }
        }
        if (w && drawn(c, w)) {
            result.ms = nowMs() - t0;
            result.cpuMs = zvbench::statCpuMs(stat);
            result.mainCpuMs = zvbench::statCpuMs(mainStat);
            result.faults = zvbench::statField(pid, 10);
            break;
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            fprintf(stderr, "start_bench: %s ended without a window (status %d)\n", prog.path.c_str(), status);
            return result;
        }
        usleep(w ? 1000 : 2000);
    }
    kill(pid, SIGTERM);
    int status = 0;
    const double t1 = nowMs();
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (nowMs() - t1 > 10000) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        usleep(10000);
    }
    // Leftover events of this start's windows.
    while (xcb_generic_event_t* e = xcb_poll_for_event(c))
        free(e);
    return result;
}

struct Series
{
    std::vector<double> ms, cpu, mainCpu, faults;
    void add(const Start& s)
    {
        ms.push_back(s.ms);
        cpu.push_back(s.cpuMs);
        mainCpu.push_back(s.mainCpuMs);
        faults.push_back(s.faults);
    }
};

std::vector<double> valid(const std::vector<double>& v)
{
    std::vector<double> ok;
    for (double x : v)
        if (x >= 0)
            ok.push_back(x);
    std::sort(ok.begin(), ok.end());
    return ok;
}

double median(const std::vector<double>& v)
{
    const std::vector<double> ok = valid(v);
    return ok.empty() ? -1 : zvbench::median(ok);
}

void report(const std::string& what, const Series& s)
{
    const std::vector<double> ok = valid(s.ms);
    if (ok.empty()) {
        printf("  %-40s no window drawn in %zu runs\n", what.c_str(), s.ms.size());
        return;
    }
    const std::vector<double> cpu = valid(s.cpu), mainCpu = valid(s.mainCpu);
    printf("  %-40s median %6.0f ms [%4.0f-%4.0f]   CPU %5.0f ms [%4.0f-%4.0f], main thread %5.0f ms, %6.0f faults"
           "   (%zu of %zu drawn)\n",
           what.c_str(), median(s.ms), ok.front(), ok.back(), median(s.cpu), cpu.empty() ? -1.0 : cpu.front(),
           cpu.empty() ? -1.0 : cpu.back(), median(s.mainCpu), median(s.faults), ok.size(), s.ms.size());
}

void ratio(const char* what, double ours, double peer, const char* goal)
{
    if (ours < 0 || peer <= 0)
        printf("  %-40s -\n", what);
    else
        printf("  %-40s %.2fx%s\n", what, ours / peer, goal);
}

std::string findInPath(const std::string& name)
{
    const char* path = getenv("PATH");
    std::istringstream in(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(in, dir, ':')) {
        const std::string full = dir + "/" + name;
        if (access(full.c_str(), X_OK) == 0)
            return full;
    }
    return std::string();
}

// The caller's sound server as a PULSE_SERVER value, or "" when none is found.
std::string soundServerOfCaller()
{
    if (const char* s = getenv("PULSE_SERVER"))
        return s;
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (!runtime)
        return std::string();
    const std::string socket = std::string(runtime) + "/pulse/native";
    struct stat st;
    return stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) ? "unix:" + socket : std::string();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--bare")
        return runBare(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    cpu_set_t cpuSet;
    const bool pinned = argc > 2 && parseCpus(argv[2], &cpuSet);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "start_bench: no X display\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);

    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0)
        return 1;
    std::string dir(self);
    dir = dir.substr(0, dir.rfind('/'));

    std::vector<Program> programs;
    programs.push_back({"Zenvora Screen Recorder", dir + "/zenvora-screen-recorder", {}, "Zenvora Screen Recorder", {}});
    const std::string server = soundServerOfCaller();
    if (!server.empty())
        programs[0].env.push_back("PULSE_SERVER=" + server);
    else
        fprintf(stderr, "start_bench: no sound server found: both starts of the application are without one\n");
    Program soundless = programs[0];
    soundless.label = "Zenvora, no sound server";
    soundless.env = {"PULSE_SERVER=unix:/nonexistent/zv-start-bench-no-sound-server"};
    programs.push_back(soundless);
    // Variants of the application in the same run, each with an environment of
    // its own: ZV_START_VARIANTS="label:NAME=VALUE,NAME=VALUE;label:..."
    if (const char* v = getenv("ZV_START_VARIANTS")) {
        std::istringstream all(v);
        std::string one;
        while (std::getline(all, one, ';')) {
            const size_t colon = one.find(':');
            if (colon == std::string::npos)
                continue;
            Program variant = programs[0];
            variant.label = "Zenvora, " + one.substr(0, colon);
            std::istringstream vars(one.substr(colon + 1));
            std::string var;
            while (std::getline(vars, var, ','))
                variant.env.push_back(var);
            programs.push_back(variant);
        }
    }
    const size_t peer = programs.size();
    const std::string ssr = findInPath("simplescreenrecorder");
    if (!ssr.empty())
        programs.push_back({"SimpleScreenRecorder", ssr, {}, "SimpleScreenRecorder", {}});
    programs.push_back({"bare Qt window", self, {"--bare"}, "Bare Window", {}});

    std::vector<Series> fresh(programs.size()), again(programs.size());
    for (int i = 0; i < runs; ++i) {
        // The programs take turns at starting first.
        for (size_t k = 0; k < programs.size(); ++k) {
            const size_t p = (k + size_t(i)) % programs.size();
            char tmpl[] = "/tmp/zv_start_bench_XXXXXX";
            const char* home = mkdtemp(tmpl);
            if (!home)
                return 1;
            fresh[p].add(timeStart(c, programs[p], home, pinned ? &cpuSet : nullptr));
            // What the first start left running (the scheduler) stays for the second.
            again[p].add(timeStart(c, programs[p], home, pinned ? &cpuSet : nullptr));
            endLeftovers(home);
            removeTree(home);
        }
    }

    printf("exec to the main window mapped and drawn, %d runs, programs taking turns%s%s\n", runs,
           pinned ? ", pinned to CPUs " : "", pinned ? argv[2] : "");
    for (size_t p = 0; p < programs.size(); ++p) {
        report(programs[p].label + ", fresh HOME", fresh[p]);
        report(programs[p].label + ", second start", again[p]);
    }
    printf("without a sound server against with one (goal: no slower):\n");
    ratio("fresh HOME, time", median(fresh[1].ms), median(fresh[0].ms), "");
    ratio("second start, time", median(again[1].ms), median(again[0].ms), "");
    if (ssr.empty()) {
        printf("  SimpleScreenRecorder is not installed (apt-get install simplescreenrecorder): no peer figures\n");
    } else {
        for (size_t p = 0; p < peer; ++p) {
            printf("%s against SimpleScreenRecorder (goal: at most 1.2x, and at most 500 ms):\n", programs[p].label.c_str());
            ratio("fresh HOME, time", median(fresh[p].ms), median(fresh[peer].ms), "");
            ratio("second start, time", median(again[p].ms), median(again[peer].ms), "");
            ratio("fresh HOME, CPU", median(fresh[p].cpu), median(fresh[peer].cpu), "");
            ratio("second start, CPU", median(again[p].cpu), median(again[peer].cpu), "");
        }
    }
    xcb_disconnect(c);
    return 0;
}
