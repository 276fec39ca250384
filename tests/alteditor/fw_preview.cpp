// The preview: the watermark item subject, the player widget's open on its
// thread and the manager that joins them to a media setting, on the
// recording fake engine.
#include "KXCodecFake.h"
#include "QBaseVEMediaSetting.h"
#include "QDQVEPlayerWgt.h"
#include "QGestureEditWindow.h"
#include "QVEMediaSettingSubject.h"
#include "QVEPlayerManager.h"
#include "QZVBaseCropBorderFrame.h"
#include "QZVBaseCropController.h"
#include "QZVVEBaseWKGestureSubject.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace {

// A setting that logs its pushes; the first push runs on the open thread.
class PreviewLoggingSetting : public QBaseVEMediaSetting
{
public:
    // The entry is logged before the base class runs, so it stands ahead of whatever that push
    // logs or triggers through other overrides.
    bool openMediaInit(void* player) override
    {
        note("openMediaInit");
        return QBaseVEMediaSetting::openMediaInit(player);
    }
    bool refreshMediaSetting(void* player) override
    {
        note("refresh");
        return QBaseVEMediaSetting::refreshMediaSetting(player);
    }
    // Resets are counted instead of logged, so a test can tell one reset from two without
    // searching the log for them.
    void resetCompSetting() override
    {
        ++resets;
        QBaseVEMediaSetting::resetCompSetting();
    }
    // The lock is needed because the open thread and the test thread both append: openMediaInit
    // arrives from the first, listener callbacks and refreshes can come from the second.
    void note(const std::string& what)
    {
        std::lock_guard<std::mutex> lock(m);
        log.push_back(what);
    }
    // Returns a copy taken under the lock. Callers keep iterators into the result, and these stay
    // valid even if another push is logged meanwhile.
    std::vector<std::string> entries()
    {
        std::lock_guard<std::mutex> lock(m);
        return log;
    }

    std::mutex m;
    std::vector<std::string> log;
    int resets = 0;
};

// Writes its callbacks into the setting's own log, so one list shows whether a push came before or
// after an observer was told. It starts without a subject and has to be attached by the test.
class PreviewListener : public QVEMediaSettingObserver
{
public:
    explicit PreviewListener(PreviewLoggingSetting& s) : QVEMediaSettingObserver(nullptr), setting(s) {}
    void updatedPlayerSettingUi() override { setting.note("listener:player"); }
    void updatedCropInfoUi() override { setting.note("listener:crop"); }
    PreviewLoggingSetting& setting;
};

// Gives the setting a file path and a source format, both of which the open tests rely on. The
// record is read, changed and written back so its other fields keep their values. A section starts
// at 2000000, the value the seek check looks for later; otherwise the start is 0.
void previewSource(QBaseVEMediaSetting& setting, QSize size, bool section)
{
    QBaseVEMediaInfo record;
    setting.getVideoMediaInfo(record, false);
    record.strFilePath = "/media/clip.mp4";
    setting.setVideoMediaInfo(record, false);
    QDQSrcVideoInfo source;
    source.nWidth = size.width();
    source.nHeight = size.height();
    source.bPlaySection = section;
    source.nStartTime = section ? 2000000 : 0;
    source.nDuration = 1000000;
    setting.setSourceVideoFormat(source);
}

// Counts log lines by their start and their end, leaving out the player handle in between, whose
// number differs from case to case. For example, "PlayerSeek(" with ", 2000000)" matches a seek to
// that position on whichever player. The size test comes before the subtraction, which would
// otherwise wrap around on a line shorter than the suffix. An empty suffix accepts each line that
// has the prefix.
int previewCount(const kxfake::FakeEngine& fake, const std::string& prefix, const std::string& suffix = "")
{
    int n = 0;
    for (const auto& line : fake.log())
        if (line.rfind(prefix, 0) == 0 && line.size() >= suffix.size()
            && line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0)
            ++n;
    return n;
}

// --- the watermark item subject ---------------------------------------------------

class WatermarkItems : public ::testing::Test
{
protected:
    // Joins setting, subject and items the way a preview does, then keeps the last emitted
    // selection in a member. A later emission replaces the earlier list, so a test reads the
    // result of its latest refresh.
    void SetUp() override
    {
        subject.setMediaSetting(&setting);
        subject.attach(&items);
        QObject::connect(&items, &QBaseGestureSubject::emitItemSelectChanged,
                         [this](QList<GestureItem> list) { selected = list; });
    }
    // Stores the watermark directly in the setting and not through a control of the subject. The
    // tests therefore call updatedWatermarkInfoUi themselves when they want the selection list
    // built again.
    void write(const QVEWatermarkInfo& wk)
    {
        QBaseVEMediaInfo record;
        setting.getVideoMediaInfo(record, false);
        record.watermark = wk;
        setting.setVideoMediaInfo(record, false);
    }
    // Reads a fresh copy from the setting. A copy taken before updateItem would not show what the
    // item wrote back.
    QVEWatermarkInfo current()
    {
        QBaseVEMediaInfo record;
        setting.getVideoMediaInfo(record, false);
        return record.watermark;
    }

    // The setting is declared first and so destroyed last, after the subject and the items that
    // refer to it.
    QBaseVEMediaSetting setting;
    QVEMediaSettingSubject subject;
    QZVVEBaseWKGestureSubject items;
    QList<GestureItem> selected;
};

// Walks one record through several states. Each write is followed by a refresh, and the emitted
// list is compared by item type: 1 for the plain image, 2 for the plain text, 3 for the painted
// text, 4 for the painted image.
TEST_F(WatermarkItems, SelectionListFollowsThePartsAndTheSelector)
{
    QVEWatermarkInfo wk;
    wk.text.strText = "Hello";
    wk.text.dX = 0.1;
    wk.text.dMeasuredW = 0.3;
    wk.text.dScaleX = 150;
    write(wk);
    items.updatedWatermarkInfoUi();
    ASSERT_EQ(1, selected.size());
    EXPECT_EQ(2, selected[0].type);
    EXPECT_TRUE(selected[0].bTextType);
    EXPECT_FALSE(selected[0].bRotatable);
    EXPECT_DOUBLE_EQ(0.1, selected[0].x);
    EXPECT_DOUBLE_EQ(0.3, selected[0].width);
    EXPECT_DOUBLE_EQ(150, selected[0].contentScale.x());
    // The owner is held as a base class pointer, so the address is converted the same way before
    // the comparison.
    EXPECT_EQ(static_cast<QBaseGestureSubject*>(&items), selected[0].pOwner);

    // Both painted parts present: the selector picks which one is offered.
    wk.text.strText.clear();
    // The plain text was cleared just above, so the two painted parts are what remains and the
    // selector alone decides between them.
    wk.textImage.text.strText = "Painted";
    wk.imageData.image.strPath = "/pics/logo.png";
    wk.imageData.image.nAngle = 30;
    wk.bTextImageSelected = false;
    write(wk);
    items.updatedWatermarkInfoUi();
    ASSERT_EQ(1, selected.size());
    EXPECT_EQ(4, selected[0].type);
    EXPECT_EQ(30, selected[0].angle);
    EXPECT_TRUE(selected[0].bRotatable);
    EXPECT_TRUE(selected[0].bKeepRatio);

    wk.bTextImageSelected = true;
    write(wk);
    items.updatedWatermarkInfoUi();
    ASSERT_EQ(1, selected.size());
    EXPECT_EQ(3, selected[0].type);

    // Every present part is editable, in kind order; a tiled part is not.
    wk.image.strPath = "/pics/plain.png";
    // The record now holds a plain image, a painted text and a tiled painted image, while the
    // plain text is still empty. Type 2 drops out for its empty text and type 4 for its tiling,
    // which leaves 1 and 3.
    wk.imageData.tiled.bTiled = true;
    write(wk);
    QList<GestureItem> all;
    EXPECT_TRUE(items.getPlayTimeItem(all));
    std::vector<int> kinds;
    for (const GestureItem& i : all)
        kinds.push_back(i.type);
    EXPECT_EQ((std::vector<int> {1, 3}), kinds);

    // An empty record gives no items at all.
    write(QVEWatermarkInfo());
    // The list still holds the two items from before. Without this clear, leftovers could be
    // mistaken for items of the empty record.
    all.clear();
    items.getAllItem(all);
    EXPECT_TRUE(all.isEmpty());
}

// Fetches an item, edits it and hands it back, then reads the record again. A painted part and the
// plain image take over different fields, so both are checked, including the fields that have to
// survive the move.
TEST_F(WatermarkItems, MovingAnItemWritesItsPartBack)
{
    QVEWatermarkInfo wk;
    wk.image.strPath = "/pics/plain.png";
    wk.image.nOpacity = 40;
    wk.image.nAngle = 15;
    wk.image.nAlignment = 3;
    wk.textImage.text.strText = "Painted";
    wk.textImage.text.nAlignment = 5;
    write(wk);

    GestureItem painted;
    // The item is fetched and not built by hand, so it carries the owner and type that tell
    // updateItem which part to write.
    ASSERT_TRUE(items.getWatermarkItem(painted, QZVVEBaseWKGestureSubject::TextImageItem));
    painted.x = 0.4;
    painted.y = 0.6;
    painted.angle = 90;
    painted.contentScale = QPointF(120, 80);
    EXPECT_TRUE(items.updateItem(painted));
    QVEWatermarkInfo after = current();
    EXPECT_DOUBLE_EQ(0.4, after.textImage.text.dX);
    EXPECT_DOUBLE_EQ(0.6, after.textImage.text.dY);
    EXPECT_EQ(90, after.textImage.text.nAngle);
    EXPECT_DOUBLE_EQ(80, after.textImage.text.dScaleY);
    // The part began with alignment 5. A fixed alignment would compete with the dragged position,
    // so the move replaces it with -1.
    EXPECT_EQ(-1, after.textImage.text.nAlignment) << "a moved painted item is freely placed";

    GestureItem plain;
    ASSERT_TRUE(items.getWatermarkItem(plain, QZVVEBaseWKGestureSubject::ImageItem));
    plain.x = 0.7;
    plain.width = 0.2;
    plain.angle = 45;
    items.updateItem(plain);
    after = current();
    EXPECT_DOUBLE_EQ(0.7, after.image.dX);
    EXPECT_DOUBLE_EQ(0.2, after.image.dW);
    // The plain image does not take an angle from the item: 45 was asked for and the stored 15
    // stays. Its opacity and its alignment of 3 are kept too, unlike the alignment of a painted
    // part.
    EXPECT_EQ(15, after.image.nAngle);
    EXPECT_EQ(40, after.image.nOpacity);
    EXPECT_EQ(3, after.image.nAlignment);

    // Selecting a painted item switches the selector; an item without owner is refused.
    GestureItem data;
    // Owner and type are enough for a selection; position and size play no part in it.
    data.pOwner = &items;
    data.type = QZVVEBaseWKGestureSubject::ImageDataItem;
    EXPECT_TRUE(items.setSelectItem(data));
    EXPECT_FALSE(current().bTextImageSelected);
    EXPECT_FALSE(items.setSelectItem(GestureItem()));

    // Absent parts answer false; the kind-less form does not set the kind.
    GestureItem text;
    // The flag picks the kind: false asks for the plain text, which is empty here even though the
    // painted text is filled, and true asks for the plain image.
    EXPECT_FALSE(items.getWatermarkItem(text, false));
    GestureItem image;
    EXPECT_TRUE(items.getWatermarkItem(image, true));
    EXPECT_EQ(0, image.type);
}

// --- the player widget and the manager on the fake engine ------------------------------

class PreviewOpen : public ::testing::Test
{
protected:
    // Being a fixture member, the fake exists before the body creates a widget and is still there
    // when those locals are destroyed.
    kxfake::FakeEngine fake;
};

// A source wider than 1024 is scaled down with its ratio kept: 1920 x 1080 times 1024/1920 gives
// 1024 x 576. The 1000 x 800 source fits and passes unchanged. That second case also plays a
// section and so must seek to its start.
TEST_F(PreviewOpen, OpenSizeIsCappedAndASectionIsSoughtAfterTheOpen)
{
    struct Case {
        QSize source;
        bool section;
        const char* openArgs;
    };
    const Case cases[] = {
        {QSize(1920, 1080), false, ", 1024, 576, 0, 0)"},
        {QSize(1000, 800), true, ", 1000, 800, 0, 0)"},
    };
    for (const Case& c : cases) {
        // Both cases share one fake, so the log is emptied first; otherwise the second case would
        // count the first one's open as well.
        fake.clearLog();
        PreviewLoggingSetting setting;
        previewSource(setting, c.source, c.section);
        QDQVEPlayerWgt widget;
        // The spy is in place before the setting is handed over, because that call starts the open
        // and its end is announced by this signal.
        QSignalSpy finished(&widget, &QDQVEPlayerWgt::emitOpenFinishSet);
        widget.setOpenMediaSetting(&setting);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        // Events are processed a little longer so that a second finish signal would have time to
        // arrive and fail the next check.
        QTest::qWait(20);
        EXPECT_EQ(1, finished.size());
        ASSERT_NE(nullptr, widget.getPlayObject());
        EXPECT_EQ(1, previewCount(fake, "PlayerOpenStream(", c.openArgs)) << c.openArgs;
        EXPECT_EQ(1, previewCount(fake, "PlayerSetStreamSelect(", ", 2, -1, 0, 0)"));
        EXPECT_EQ(c.section ? 1 : 0, previewCount(fake, "PlayerSeek(", ", 2000000)")) << c.openArgs;
        // Counting seeks with no target as well rules out an extra seek to some other position,
        // which the line before would not notice.
        EXPECT_EQ(c.section ? 1 : 0, previewCount(fake, "PlayerSeek(")) << c.openArgs;
        const auto log = setting.entries();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ("openMediaInit", log.front()) << "the open thread makes the first push";
    }
}

TEST_F(PreviewOpen, ManagerHandsTheSettingOverOnlyAfterTheThreadPushed)
{
    PreviewLoggingSetting setting;
    previewSource(setting, QSize(1280, 720), false);
    QDQVEPlayerWgt widget;
    QVEPlayerManager manager;
    PreviewListener listener(setting);
    // Attached before the setting is given, so the listener is already in place when the subject
    // first pushes.
    manager.settingObserverSubject()->attach(&listener);

    // A setting given before the widget opens nothing.
    manager.setMediaSettingInfo(&setting);
    // The first handover resets the setting once even though there is no widget and nothing is
    // opened.
    EXPECT_EQ(1, setting.resets);
    EXPECT_EQ(0, previewCount(fake, "StreamOpenFile("));
    manager.setMediaSettingInfo(&setting);
    EXPECT_EQ(1, setting.resets) << "the same setting again resets nothing";
    EXPECT_EQ(QSize(0, 0), manager.getVideoSize());

    manager.setPlayerWgtProxy(&widget);
    // Setting the widget also passes its crop frame on to the controller; both must work on the
    // same object.
    EXPECT_EQ(widget.cropBorderFrame(), manager.getCropController()->cropBorderFrame());
    QSignalSpy finished(&widget, &QDQVEPlayerWgt::emitOpenFinishSet);
    manager.openPlayerObject();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
    EXPECT_EQ(manager.getCropController()->getMediaSetting(), &setting) << "the subject holds the setting";

    const auto log = setting.entries();
    const auto init = std::find(log.begin(), log.end(), "openMediaInit");
    const auto handed = std::find(log.begin(), log.end(), "listener:player");
    ASSERT_NE(log.end(), init);
    ASSERT_NE(log.end(), handed);
    EXPECT_LT(init - log.begin(), handed - log.begin());
    // The search starts at the player entry, not at the beginning, so a crop refresh logged before
    // the handover would not satisfy it.
    EXPECT_NE(log.end(), std::find(handed, log.end(), "listener:crop")) << "every view refreshes after the push";

    fake.answer("PlayerHasVideo", {1});
    fake.answer("PlayerGetVideoWidth", {1280});
    fake.answer("PlayerGetVideoHeight", {720});
    EXPECT_EQ(QSize(1280, 720), manager.getVideoSize());
    // The listener is destroyed before the manager, so it leaves the subject while both still
    // exist.
    manager.settingObserverSubject()->detach(&listener);
}

// Notification follows the order of attachment. The manager and its two helpers are attached when
// it is created, and a replaced controller is attached anew, which moves it from second place to
// last.
TEST_F(PreviewOpen, ObserversAreToldInOrderAndAReplacedControllerComesLast)
{
    QVEPlayerManager manager;
    QVEMediaSettingSubject* subject = manager.settingObserverSubject();
    auto* gesture = manager.findChild<QZVVEBaseWKGestureSubject*>();
    ASSERT_NE(nullptr, gesture);
    const std::vector<QVEBaseObserver*> first {static_cast<QVEBaseObserver*>(&manager),
                                               static_cast<QVEBaseObserver*>(manager.getCropController()),
                                               static_cast<QVEBaseObserver*>(gesture)};
    EXPECT_EQ(first, subject->observers());

    QDQVEPlayerWgt widget;
    manager.setPlayerWgtProxy(&widget);
    // A QPointer turns null when its object is deleted, so the deletion can be checked without
    // touching freed memory.
    QPointer<QZVBaseCropController> old = manager.getCropController();
    auto* replacement = new QZVBaseCropController;
    manager.setCropController(replacement);
    EXPECT_TRUE(old.isNull()) << "the old controller is deleted";
    EXPECT_EQ(replacement, manager.getCropController());
    // The replacement has to receive the crop frame of the widget that was set earlier, since
    // setPlayerWgtProxy is not called again.
    EXPECT_EQ(widget.cropBorderFrame(), replacement->cropBorderFrame());
    const std::vector<QVEBaseObserver*> second {static_cast<QVEBaseObserver*>(&manager),
                                                static_cast<QVEBaseObserver*>(gesture),
                                                static_cast<QVEBaseObserver*>(replacement)};
    EXPECT_EQ(second, subject->observers());
}

// Covers both orders of destruction by nesting one object in an inner scope. Each outer object is
// then used again, so a pointer or connection left behind would be followed.
TEST_F(PreviewOpen, ManagerAndWidgetGoInEitherOrder)
{
    {
        // The manager goes first: the widget it leaves keeps nothing of the manager's.
        QDQVEPlayerWgt widget;
        {
            QVEPlayerManager manager;
            manager.setPlayerWgtProxy(&widget);
            // The subject must be there first, otherwise the null check after the scope would hold
            // without anything having been cleared.
            ASSERT_NE(nullptr, widget.GestureEditWindow()->gestureSubject());
        }
        EXPECT_EQ(nullptr, widget.GestureEditWindow()->gestureSubject())
            << "the gesture window still points at the manager's freed item subject";
        widget.GestureEditWindow()->mousePressGetGestureDatas();
        // The signal is raised by hand so that a connection still leading to the destroyed manager
        // would be run.
        emit widget.emitOpenFinishSet();
    }
    {
        // The widget goes first: the manager and its crop controller let go of it and
        // open nothing through it.
        PreviewLoggingSetting setting;
        previewSource(setting, QSize(640, 360), false);
        QVEPlayerManager manager;
        {
            QDQVEPlayerWgt widget;
            manager.setPlayerWgtProxy(&widget);
            ASSERT_EQ(&widget, manager.getCropController()->playerWgt());
            ASSERT_NE(nullptr, manager.getCropController()->cropBorderFrame());
        }
        EXPECT_EQ(nullptr, manager.getCropController()->playerWgt());
        EXPECT_EQ(nullptr, manager.getCropController()->cropBorderFrame());
        // From here on, each call is one that would normally work with the widget. With it gone
        // they must neither reach it nor start an open.
        manager.setMediaSettingInfo(&setting);
        manager.getCropController()->updatedCropInfoUi();
        manager.connectPlayerCropCtrol();
        manager.openPlayerObject();
        // Lets calls that were queued rather than made directly run before the log is examined.
        QCoreApplication::processEvents();
        EXPECT_EQ(0, previewCount(fake, "StreamOpenFile("));
        const auto log = setting.entries();
        EXPECT_EQ(log.end(), std::find(log.begin(), log.end(), "openMediaInit"));
        EXPECT_EQ(nullptr, manager.getCropController()->playerWgt());
    }
}

TEST_F(PreviewOpen, DisplayRatioResizesTheSourcePictureOnlyWhenItChanges)
{
    QDQVEPlayerWgt widget;
    // The wide area and the layout call come before the spy is created, so frame changes caused by
    // the layout are not counted with those caused by the ratio.
    widget.resize(800, 300);
    widget.resetControlLocation();
    QSignalSpy frameChanged(widget.cropBorderFrame(), &QZVBaseCropBorderFrame::emitVideoFrameChange);
    widget.setOriginalResolutionRatio(QSize(4, 3));
    ASSERT_EQ(1, frameChanged.size());
    const QRect view = widget.getVideoOriginalWgt()->getVideoViewRect();
    EXPECT_EQ(view, widget.cropBorderFrame()->getVideoFrame());
    // The view is measured in whole pixels, so its ratio can come close to 4:3 without hitting it
    // exactly; the tolerance covers that rounding.
    EXPECT_NEAR(4.0 / 3.0, double(view.width()) / view.height(), 0.05);
    widget.setOriginalResolutionRatio(QSize(4, 3));
    EXPECT_EQ(1, frameChanged.size()) << "the same ratio resizes nothing";
    // The crop frame sits over the source picture.
    EXPECT_EQ(widget.getVideoOriginalWgt()->geometry().topLeft(), widget.cropBorderFrame()->pos());
    // Gesture window and preview cover the same area, so a mouse position in one means the same
    // point in the other.
    EXPECT_EQ(widget.VideoPreviewWgt()->geometry(), widget.GestureEditWindow()->geometry());
}

} // namespace
