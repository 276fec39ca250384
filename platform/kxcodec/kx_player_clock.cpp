// The playback clock: the monotonic clock scaled by the speed and frozen while not
// playing. With sound output the sound position only pulls it gently: servers that
// consume in large blocks, like a null sink, would otherwise stall playback. It stands
// while the sound waits for the filter library, and from a play's start until the
// server takes sound.
#include "kx_player.h"

#include <cstdlib>

namespace kx {

namespace {

// The clock lock held: releases a hold once the filter library is in; true while it holds.
bool filtersHeld(ClockState& c) {
    if (!c.awaitingFilters) return false;
    if (!filtersOpen()) return true;
    c.awaitingFilters = false;
    c.wallBase = nowUs();
    return false;
}

// The clock lock held: releases the server's hold when its time is up; true while it holds.
bool serverHeld(ClockState& c) {
    if (c.serverUntil == 0) return false;
    if (nowUs() < c.serverUntil) return true;
    c.serverUntil = 0;
    c.wallBase = nowUs();
    return false;
}

bool stillHeld(ClockState& c) {
    const bool server = serverHeld(c);
    return filtersHeld(c) || server;
}

// The clock lock held: the time of a clock that runs (not held, playing).
int64_t runningTime(const ClockState& c, int speed) { return c.base + (nowUs() - c.wallBase) * speed / 100; }

}  // namespace

int64_t clockNow(Player* p) {
    auto c = p->clock.lock();
    if (p->state.load() != Playing || stillHeld(*c)) return c->base;
    return runningTime(*c, p->speed.load());
}

bool clockHeld(Player* p) {
    auto c = p->clock.lock();
    return filtersHeld(*c);
}

void holdForFilters(Player* p) {
    if (filtersOpen()) return;
    const bool needed = p->settings.with([&](Settings& s) { return soundNeedsFilters(p, s.model, p->speed.load()); });
    if (!needed) return;
    openFiltersAside();
    auto c = p->clock.lock();
    if (c->awaitingFilters) return;
    if (p->state.load() == Playing && !stillHeld(*c)) c->base = runningTime(*c, p->speed.load());
    c->awaitingFilters = true;
}

void holdForServer(Player* p, int64_t untilUs) {
    auto c = p->clock.lock();
    if (p->state.load() == Playing && !stillHeld(*c)) c->base = runningTime(*c, p->speed.load());
    c->serverUntil = untilUs;
}

void releaseServerHold(Player* p) {
    auto c = p->clock.lock();
    if (c->serverUntil == 0) return;
    c->serverUntil = 0;
    c->wallBase = nowUs();
}

void setClock(Player* p, int64_t t) {
    auto c = p->clock.lock();
    c->base = t;
    c->wallBase = nowUs();
}

void rebaseClock(Player* p) { setClock(p, clockNow(p)); }

void freezeClockAt(Player* p, int64_t t, int state) {
    auto c = p->clock.lock();
    c->base = t;
    p->state.store(state);
}

void pullClockToward(Player* p, int64_t heardUs) {
    auto c = p->clock.lock();
    if (p->state.load() != Playing || stillHeld(*c)) return;
    const int64_t now = runningTime(*c, p->speed.load());
    if (std::llabs(heardUs - now) < 120000) c->base += (heardUs - now) / 8;
}

}  // namespace kx
