// Transitions: ordered groups of effects whose records follow a progress 0..10000.

#include "Framefx.h"

#include "FEParams.h"

#include <cstdlib>
#include <cstring>

namespace {

// Uses malloc because ReleaseFilterGroupParam gives the copy to free. The string must not be null;
// a failed allocation returns null.
char* copyString(const char* s)
{
    const size_t n = std::strlen(s) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy)
        std::memcpy(copy, s, n);
    return copy;
}

// The zero fill matters: a null name, null items and a zero count are how the later steps
// recognise a group that is not filled in yet.
FilterGroupParam* newGroup()
{
    return static_cast<FilterGroupParam*>(std::calloc(1, sizeof(FilterGroupParam)));
}

// The array comes from malloc with undefined contents. Zeroing makes effectName and params null,
// which prepare tests before filling them, and the percentages then start at 100 instead of 0.
void freshItem(FilterGroupItem& item)
{
    std::memset(&item, 0, sizeof(item));
    item.scaleX = item.scaleY = item.scale3 = 100;
    item.percent4 = item.percent5 = 100;
}

// A record of the named effect with its defaults, and the size GetParamBuffer reports for it.
FilterParams* makeRecord(const char* effect, int32_t* size)
{
    if (!std::strcmp(effect, fxnames::kMirrorMoveX)) {
        *size = MirrorMoveXParams::kSize;
        return new MirrorMoveXParams();
    }
    if (!std::strcmp(effect, fxnames::kMirrorMoveY)) {
        *size = MirrorMoveYParams::kSize;
        return new MirrorMoveYParams();
    }
    if (!std::strcmp(effect, fxnames::kTileScale)) {
        *size = TileScaleParams::kSize;
        return new TileScaleParams();
    }
    if (!std::strcmp(effect, fxnames::kMotionBlur)) {
        *size = MotionBlurParams::kSize;
        return new MotionBlurParams();
    }
    if (!std::strcmp(effect, fxnames::kZoomBlur)) {
        *size = ZoomBlurParams::kSize;
        return new ZoomBlurParams();
    }
    if (!std::strcmp(effect, fxnames::kSwirl)) {
        *size = SwirlParams::kSize;
        return new SwirlParams();
    }
    // Leaves *size untouched. Each effect that build lets prepare make a record for needs a branch
    // above, since build dereferences the result of record() without a null test.
    return nullptr;
}

// Sets the count, allocates the steps once, names them and gives each effect step a record.
// `steps` holds one effect name per step, null for a step without an effect.
bool prepare(FilterGroupParam* group, const char* const* steps, int count, bool makeRecords = true)
{
    group->count = count;
    // Allocated on the first call only. The size stays right on later calls because a group keeps
    // one transition name, and so one step list, for its whole life.
    if (!group->items) {
        group->items = static_cast<FilterGroupItem*>(std::malloc(sizeof(FilterGroupItem) * size_t(count)));
        if (!group->items) {
            group->count = 0;
            return false;
        }
        for (int i = 0; i < count; ++i)
            freshItem(group->items[i]);
    }
    for (int i = 0; i < count; ++i) {
        FilterGroupItem& item = group->items[i];
        if (!steps[i])
            continue;
        // Only missing parts are filled in, so repeated calls keep the same records and build just
        // changes their values. A name whose copy failed is tried again on the next call.
        if (!item.effectName)
            item.effectName = copyString(steps[i]);
        if (!item.params && makeRecords)
            item.params = makeRecord(steps[i], &item.paramSize);
    }
    return true;
}

// Goes back through FilterParams, the type the pointer was stored as, before casting down to T.
// Nothing checks T, so it must match the effect at that index in the step list.
template <class T>
T* record(FilterGroupParam* group, int step)
{
    return static_cast<T*>(static_cast<FilterParams*>(group->items[step].params));
}

// A triangle over the progress: 0 at both ends and a peak of 40 at 5000; 2500 and 7500 both give
// 20.
double blurAt(int p)
{
    const int m = p <= 5000 ? p : 10000 - p;
    return double(80 * m) / 10000;
}

// Roll curves: back by a tenth of the frame, on through ten frames, settling at ten.
int rollDown(int p)
{
    // Results are in ten-thousandths of a frame, which build divides out. Progress 999 gives -999,
    // 5000 gives 50000, 9000 overshoots to 101000, and 10000 settles at 100000.
    if (p <= 999)
        return -p;
    if (p <= 8999)
        return int((p - 1000) / 8000.0 * 102000 - 1000);
    return 110000 - p;
}

// The same curve as rollDown with the sign reversed: 5000 gives -50000 and 10000 ends at -100000.
int rollLeft(int p)
{
    if (p <= 999)
        return p;
    if (p <= 8999)
        return int((p - 1000) / -8000.0 * 102000 + 1000);
    return p - 110000;
}

// Sets the values of one transition for progress p. Each branch calls prepare first, as the
// records it writes to exist only after that, and gives up if the steps could not be allocated.
void build(FilterGroupParam* g, const char* name, int p)
{
    using namespace fxnames;
    auto is = [name](const char* n) { return !std::strcmp(name, n); };
    const double blur = blurAt(p);

    if (is("Mirror Scale Blur")) {
        static const char* const steps[] = {kSwirl, nullptr, kZoomBlur};
        if (!prepare(g, steps, 3, false))
            return;
        // Records were not made by prepare here: getParamBuffer creates them on the first call and
        // resets them in place later, with the progress as strength. Step 1 has no effect and is
        // skipped.
        for (int i : {0, 2}) {
            auto* rec = static_cast<FilterParams*>(g->items[i].params);
            fxparams::getParamBuffer(steps[i], p, &rec, &g->items[i].paramSize);
            g->items[i].params = rec;
        }
        // The plain step carries the zoom: progress 2500 gives a scale of 125 percent and a
        // progress of 0.25.
        g->items[1].scaleX = g->items[1].scaleY = 100 + p / 100;
        g->items[1].progress = p / 10000.0;
    } else if (is("Flip Roll Up") || is("Flip Roll Down") || is("Blurry Roll Down")) {
        static const char* const steps[] = {kMirrorMoveY, kMotionBlur};
        if (!prepare(g, steps, 2))
            return;
        // The flips move evenly over ten frames, so 5000 gives -5 or 5, while the blurry roll
        // follows the rollDown curve.
        double offset = is("Flip Roll Up") ? -p / 1000.0 : (is("Flip Roll Down") ? p / 1000.0 : rollDown(p) / 10000.0);
        record<MirrorMoveYParams>(g, 0)->offset = offset;
        record<MotionBlurParams>(g, 1)->distance = blur;
        // Turns the blur to follow the vertical move; the horizontal rolls below leave the angle
        // at the record's default.
        record<MotionBlurParams>(g, 1)->angle = 90;
    } else if (is("Flip Roll Left") || is("Flip Roll Right") || is("Blurry Roll Left")) {
        static const char* const steps[] = {kMirrorMoveX, kMotionBlur};
        if (!prepare(g, steps, 2))
            return;
        double offset = is("Flip Roll Left") ? -p / 1000.0 : (is("Flip Roll Right") ? p / 1000.0 : rollLeft(p) / 10000.0);
        record<MirrorMoveXParams>(g, 0)->offset = offset;
        record<MotionBlurParams>(g, 1)->distance = blur;
    } else if (is("Blurry Cross Right Up")) {
        static const char* const steps[] = {kMirrorMoveX, kMirrorMoveY, kMotionBlur};
        if (!prepare(g, steps, 3))
            return;
        // The two curves have opposite signs, so the picture moves diagonally: at 5000 the X
        // offset is 5 and the Y offset is -5.
        record<MirrorMoveXParams>(g, 0)->offset = rollDown(p) / 10000.0;
        record<MirrorMoveYParams>(g, 1)->offset = rollLeft(p) / 10000.0;
        record<MotionBlurParams>(g, 2)->distance = blur;
        record<MotionBlurParams>(g, 2)->angle = -36;
    } else if (is("Tile Zoom Blur")) {
        static const char* const steps[] = {kTileScale, kZoomBlur};
        if (!prepare(g, steps, 2))
            return;
        double scale = 1.0;
        if (p <= 6499)
            scale = (p - 5000) * 0.2 / 1500 + 0.4;
        else if (p <= 6699)
            scale = (p - 6500) * 0.4 / 200 + 0.6;
        record<TileScaleParams>(g, 0)->scale = scale;
        auto* zoom = record<ZoomBlurParams>(g, 1);
        if (p < 6500)
            zoom->strength = 4;
        else if (p <= 6999)
            zoom->strength = (p - 6500) / -500.0 + 1;
        else if (p <= 8999)
            zoom->strength = ((p - 7000) / -2000.0 + 1) * 2;
    } else if (is("Tile Zoom Blur 1")) {
        static const char* const steps[] = {kTileScale, kZoomBlur};
        if (!prepare(g, steps, 2))
            return;
        // The scale shrinks from 1 to about 0.5, then jumps back to 1 at 5000, where the blur
        // peaks at 3.2 and hides least of the detail change at neither end. At 2500 the values are
        // 0.75 and 1.6.
        record<TileScaleParams>(g, 0)->scale = p <= 4999 ? 1 - p / 10000.0 : 1.0;
        record<ZoomBlurParams>(g, 1)->strength = p < 5000 ? p * 3.2 / 5000 : (9600 - p) * 3.2 / 4600;
    } else {
        // An unknown name still yields a group, holding the name but no steps.
        g->count = 0;
    }
}

} // namespace

extern "C" {

// Frees the parts before the group that points to them. Records are released, not freed, because
// other holders may still have references.
void ReleaseFilterGroupParam(FilterGroupParam* group)
{
    if (!group)
        return;
    if (group->items) {
        for (int i = 0; i < group->count; ++i) {
            std::free(group->items[i].effectName);
            if (group->items[i].params)
                static_cast<FilterParams*>(group->items[i].params)->Release();
        }
        std::free(group->items);
    }
    std::free(group->name);
    std::free(group);
}

void GetFilterGroupParam(const char* transition, int32_t progress, FilterGroupParam** group)
{
    if (!group)
        return;
    // The result is an empty group without a name, which a later call with a real name fills in
    // instead of replacing.
    if (!transition) {
        // The group it replaces would otherwise be lost.
        ReleaseFilterGroupParam(*group);
        *group = newGroup();
        return;
    }
    FilterGroupParam* g = *group;
    // A group of another transition cannot be updated, as its array length and record types belong
    // to the old step list. With the same name it is kept and only its values change.
    if (g && g->name && std::strcmp(g->name, transition) != 0) {
        ReleaseFilterGroupParam(g);
        g = nullptr;
    }
    if (!g)
        g = newGroup();
    // The old group may already have been released above, so the caller's pointer is cleared to
    // keep it from dangling.
    if (!g) {
        *group = nullptr;
        return;
    }
    if (!g->name)
        g->name = copyString(transition);
    build(g, transition, progress);
    *group = g;
}

} // extern "C"
