// Property dialog over a camera that records what it is told, and the two pages.
#include "CameraUiTestSupport.h"
#include "QCameraPropertyPages.h"
#include "QProSettingDlg.h"
#include "QZVBaseButton.h"
#include "QZVBaseSlider.h"
#include "QZVCheckBox.h"
#include "QZVLineEdit.h"
#include "QZVSDComboBox.h"

#include <QLabel>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

using namespace camui;

namespace {

using Call = std::tuple<int, int, bool>;

// A camera without a device whose software properties are in place; every
// SetParameter call is noted in a list that outlives the camera.
class RecordingCamera : public QZVCamera
{
public:
    explicit RecordingCamera(std::shared_ptr<std::vector<Call>> log) : QZVCamera(CameraInfo()), m_log(std::move(log))
    {
        // Runs in the constructor so the property records exist before a test hands the camera to
        // a dialog, which reads its starting values from the camera.
        InitPropertyInfos();
    }
    bool SetParameter(ZVVideoProcAmpProperty p, int value, bool automatic) override
    {
        // Noted before the base class acts, so a call counts even if the base class turns it down.
        m_log->push_back({int(p), value, automatic});
        return QZVCamera::SetParameter(p, value, automatic);
    }
    bool SetParameter(ZVCameraControlProperty p, int value, bool automatic) override
    {
        // The offset of 100 keeps the two kinds of property apart in one list: control property 3
        // is logged as 103, video property 3 as plain 3.
        m_log->push_back({100 + int(p), value, automatic});
        return QZVCamera::SetParameter(p, value, automatic);
    }
    int value(ZVVideoProcAmpProperty p) const
    {
        // Reads the value the camera really holds, so a test can check the effect of a call and
        // not just that it was logged.
        ZVCameraPropertyInfo info;
        GetParameterInfo(p, &info);
        return info.m_nValue;
    }

private:
    std::shared_ptr<std::vector<Call>> m_log;
};

// Each test starts with a visible dialog on a fresh camera and an empty log. Tests that compare
// the whole log also rely on SetCamera and show making no SetParameter call.
class PropertyDialogTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        calls = std::make_shared<std::vector<Call>>();
        camera = new RecordingCamera(calls);
        dlg = new QProSettingDlg();
        dlg->SetCamera(camera);
        dlg->show();
    }
    void TearDown() override
    {
        // The dialog goes first because it still refers to the camera. The other way round,
        // freeing the camera would set off the dialog's own closing reaction during teardown.
        delete dlg;
        delete camera;
        SettingsTest::TearDown();
    }
    QZVBaseSlider* brightness() const { return dlg->videoProcAmpPage()->m_sliderBri; }

    std::shared_ptr<std::vector<Call>> calls;
    // Turns null by itself when the camera is destroyed, so the delete in TearDown would then do
    // nothing.
    QPointer<RecordingCamera> camera;
    QProSettingDlg* dlg = nullptr;
};

// Follows a brightness change from the slider through the page signal and the dialog to the
// camera, then undoes it with Cancel.
TEST_F(PropertyDialogTest, CancelRestoresOnceOkKeeps)
{
    brightness()->setValue(40);
    // The entry reads property 0, value 40, automatic off. Comparing the whole list also shows
    // that nothing was sent before the slider moved.
    EXPECT_EQ(*calls, std::vector<Call>({{0, 40, false}}));
    brightness()->setValue(40.4);  // the same whole value and flag: ignored
    EXPECT_EQ(calls->size(), 1u);
    // Emitted by hand because the flag has to change while the value stays at 40, and slider moves
    // report the flag as false.
    emit dlg->videoProcAmpPage()->emitVideoProcAmpParameterChanged(QZVCamera::ProcAmp_Brightness, 40, true);
    EXPECT_EQ(calls->back(), Call(0, 40, true));  // the other automatic flag is applied
    emit dlg->videoProcAmpPage()->emitVideoProcAmpParameterChanged(QZVCamera::ProcAmp_Brightness, 40, false);
    // Keeps just the first change, so the comparison after Cancel is not cluttered by the two flag
    // changes.
    calls->erase(calls->begin() + 1, calls->end());
    dlg->cancelButton()->click();
    // Cancel adds one call, back to the starting brightness of 0. Properties that were not touched
    // are not written, or the list would be longer.
    EXPECT_EQ(*calls, std::vector<Call>({{0, 40, false}, {0, 0, false}}));
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_EQ(camera->value(QZVCamera::ProcAmp_Brightness), 0);
}

TEST_F(PropertyDialogTest, OkLeavesTheChangeOnTheCamera)
{
    brightness()->setValue(40);
    dlg->okButton()->click();
    // Still the single entry from the slider: accepting sends nothing more to the camera.
    EXPECT_EQ(calls->size(), 1u);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(camera->value(QZVCamera::ProcAmp_Brightness), 40);
}

TEST_F(PropertyDialogTest, CloseButtonAndEscapeActAsCancel)
{
    brightness()->setValue(-30);
    ASSERT_NE(dlg->closeButton(), nullptr);
    dlg->closeButton()->click();
    EXPECT_EQ(calls->back(), Call(0, 0, false));
    // One entry for the change to -30 and one for the restore to 0.
    EXPECT_EQ(calls->size(), 2u);

    // The same dialog and camera are used again, so this also covers a second showing after a
    // cancelled one.
    dlg->show();
    dlg->videoProcAmpPage()->m_sliderCon->setValue(150);
    QTest::keyClick(dlg, Qt::Key_Escape);
    EXPECT_FALSE(dlg->isVisible());
    // Property 1 is contrast, which started at 100, was moved to 150 and is put back by Escape.
    EXPECT_EQ(calls->back(), Call(1, 100, false));
}

TEST_F(PropertyDialogTest, AnEmptiedListOrAFreedCameraClosesWithoutCalls)
{
    brightness()->setValue(20);
    calls->clear();
    // Closes and lets go of the camera without restoring: brightness was moved to 20, yet the
    // cleared log stays empty.
    dlg->OnQuitAccidently();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(calls->empty());
    EXPECT_EQ(dlg->Camera(), nullptr);

    // The device watch moved to another camera: the old object is freed.
    QProSettingDlg second;
    // Writes into the fixture's log, so calls caused by freeing this camera or made afterwards are
    // still seen.
    auto* old = new RecordingCamera(calls);
    second.SetCamera(old);
    second.show();
    second.videoProcAmpPage()->m_sliderBri->setValue(10);
    // Cleared after the change to 10, which leaves the dialog with something it could try to
    // restore once the camera is gone.
    calls->clear();
    delete old;
    EXPECT_FALSE(second.isVisible());
    EXPECT_EQ(second.result(), QDialog::Rejected);
    second.videoProcAmpPage()->m_sliderBri->setValue(60);  // reaches nothing
    // Rejecting is the path that normally restores values, so it must cope with having no camera.
    second.reject();
    EXPECT_TRUE(calls->empty());
}

TEST_F(PropertyDialogTest, TabsShowOnePageAtTheSamePlace)
{
    EXPECT_TRUE(dlg->tabButton(1)->isChecked());
    EXPECT_TRUE(dlg->videoProcAmpPage()->isVisible());
    EXPECT_FALSE(dlg->cameraControlPage()->isVisible());
    // The second round clicks a tab that is already active, which must not switch it off or bring
    // back the other page.
    for (int i = 0; i < 2; ++i) {
        dlg->tabButton(2)->click();
        EXPECT_TRUE(dlg->cameraControlPage()->isVisible());
        EXPECT_FALSE(dlg->videoProcAmpPage()->isVisible());
    }
    EXPECT_EQ(dlg->cameraControlPage()->geometry(), dlg->videoProcAmpPage()->geometry());
    // The page lies between 64 pixels above and 50 below: 520 - 50 - 64 = 406 high. Its 504 pixels
    // of width leave one at either side of the 506 wide dialog.
    EXPECT_EQ(dlg->videoProcAmpPage()->geometry(), QRect(1, 64, 504, 520 - 50 - 64));
    EXPECT_EQ(dlg->size(), QSize(506, 520));
    // The camera reports no camera-control property: that page is all disabled.
    for (int id : dlg->cameraControlPage()->RowOrder())
        EXPECT_FALSE(dlg->cameraControlPage()->SliderGroup(id).slider->isEnabled());
    EXPECT_FALSE(dlg->cameraControlPage()->m_chbLowBri->isEnabled());
}

// ---- pages on their own ----

ZVCameraPropertyInfo record(int id, int min, int max, int def, int value, int caps = 0, int flags = 0)
{
    ZVCameraPropertyInfo r;
    r.m_nProperty = id;
    r.m_nMin = min;
    r.m_nMax = max;
    r.m_nDefault = def;
    r.m_nValue = value;
    r.m_nCapsFlags = caps;
    r.m_nFlags = flags;
    r.m_nStep = 1;
    return r;
}

using ProcMap = QMap<QZVCamera::ZVVideoProcAmpProperty, ZVCameraPropertyInfo>;

// Gathers a page's signals in the same form as the camera log. The connected lambda holds this
// object's address, so a spy must not be copied or moved while the page can still emit.
struct PageSpy
{
    explicit PageSpy(QVideoProcAmpWidget* page)
    {
        QObject::connect(page, &QVideoProcAmpWidget::emitVideoProcAmpParameterChanged,
                         [this](QZVCamera::ZVVideoProcAmpProperty p, int v, bool a) { calls.push_back({int(p), v, a}); });
    }
    std::vector<Call> calls;
};

class PropertyPageTest : public SettingsTest
{
};

TEST_F(PropertyPageTest, RowsFollowTheRecords)
{
    QVideoProcAmpWidget page;
    page.retranslateUi();
    ProcMap m;
    // Capability flags 0 and flags 2 give a row that works by hand, with its automatic box
    // disabled and unchecked.
    m.insert(QZVCamera::ProcAmp_Brightness, record(0, -255, 255, 0, 10, 0, 2));
    m.insert(QZVCamera::ProcAmp_Contrast, record(1, 0, 200, 100, 120, 3, 1));
    m.insert(QZVCamera::ProcAmp_PowerLineFrequency, record(10, 0, 2, 1, 2));
    page.SetInitInfos(m);

    // Hue has no record in the map, so its row stands for a property the camera lacks.
    const auto bri = page.SliderGroup(0), con = page.SliderGroup(1), hue = page.SliderGroup(2);
    EXPECT_TRUE(bri.slider->isEnabled());
    EXPECT_TRUE(bri.edit->isEnabled());
    EXPECT_FALSE(bri.autoBox->isEnabled());  // capability flags other than 3
    EXPECT_FALSE(bri.autoBox->isChecked());
    EXPECT_EQ(bri.slider->value(), 10.0);
    EXPECT_EQ(bri.edit->text(), "10");
    EXPECT_TRUE(con.autoBox->isEnabled());
    EXPECT_TRUE(con.autoBox->isChecked());  // flags 1
    EXPECT_FALSE(hue.slider->isEnabled());
    EXPECT_FALSE(hue.label->isEnabled());
    EXPECT_FALSE(page.m_chbColorEnable->isEnabled());
    EXPECT_EQ(page.m_cmbPowerLine->currentText(), "60 Hz");
    // The record's range is 0 to 2, yet the list has two entries: value 0 gets no entry and, as
    // the second page shows, disables the list and leaves it empty.
    EXPECT_EQ(page.m_cmbPowerLine->count(), 2);
    EXPECT_TRUE(page.ResetButton()->isEnabled());

    QVideoProcAmpWidget off;
    ProcMap z;
    z.insert(QZVCamera::ProcAmp_PowerLineFrequency, record(10, 0, 2, 1, 0));
    off.SetInitInfos(z);
    EXPECT_FALSE(off.m_cmbPowerLine->isEnabled());
    EXPECT_FALSE(off.m_labPowerLine->isEnabled());
    EXPECT_EQ(off.m_cmbPowerLine->count(), 0);
}

TEST_F(PropertyPageTest, SliderValuesAreTruncatedAndTypingIsNotApplied)
{
    QVideoProcAmpWidget page;
    ProcMap m;
    m.insert(QZVCamera::ProcAmp_Brightness, record(0, -255, 255, 0, 0));
    page.SetInitInfos(m);
    PageSpy spy(&page);
    const auto bri = page.SliderGroup(0);
    // Truncation goes towards zero, so -12.6 becomes -12, where rounding down would give -13.
    const struct
    {
        double in;
        int out;
    } cases[] = {{37.8, 37}, {-12.6, -12}};
    for (const auto& c : cases) {
        bri.slider->setValue(c.in);
        EXPECT_EQ(bri.edit->text(), QString::number(c.out));
        // Stops the test here if nothing was emitted, since back() on an empty vector is
        // undefined.
        ASSERT_FALSE(spy.calls.empty());
        EXPECT_EQ(spy.calls.back(), Call(0, c.out, false));
    }
    // Counted before the edit is cleared, so neither the clearing nor the typing may emit.
    const size_t before = spy.calls.size();
    bri.edit->clear();
    QTest::keyClicks(bri.edit, "99");
    EXPECT_EQ(bri.edit->text(), "99");
    // The slider keeps its fraction; only the text and the signal carry the whole number.
    EXPECT_DOUBLE_EQ(bri.slider->value(), -12.6);
    EXPECT_EQ(spy.calls.size(), before);
}

TEST_F(PropertyPageTest, ResetEmitsOnlyForRowsOffTheirDefault)
{
    QVideoProcAmpWidget page;
    ProcMap m;
    m.insert(QZVCamera::ProcAmp_Brightness, record(0, -255, 255, 0, 50));
    m.insert(QZVCamera::ProcAmp_Contrast, record(1, 0, 200, 100, 100));
    m.insert(QZVCamera::ProcAmp_ColorEnable, record(6, 0, 1, 1, 0));
    m.insert(QZVCamera::ProcAmp_PowerLineFrequency, record(10, 0, 2, 1, 2));
    page.SetInitInfos(m);
    PageSpy spy(&page);
    page.ResetButton()->click();
    // Brightness goes from 50 to 0 and the power line from 2 to 1. Contrast already stands at its
    // default of 100 and stays silent.
    EXPECT_EQ(spy.calls, std::vector<Call>({{0, 0, false}, {10, 1, false}}));
    EXPECT_FALSE(page.m_chbColorEnable->isChecked());  // not reset
    spy.calls.clear();
    page.ResetButton()->click();
    // The first reset left the rows at their defaults, so there is nothing to send. The colour
    // box, still off its default, does not count.
    EXPECT_TRUE(spy.calls.empty());
}

TEST_F(PropertyPageTest, AnEmptyMapDisablesEverything)
{
    QVideoProcAmpWidget page;
    PageSpy spy(&page);
    page.SliderGroup(0).slider->setValue(5);  // nothing is connected before the records come
    EXPECT_TRUE(spy.calls.empty());
    page.SetInitInfos({});
    for (int id : page.RowOrder()) {
        EXPECT_FALSE(page.SliderGroup(id).slider->isEnabled()) << id;
        EXPECT_FALSE(page.SliderGroup(id).label->isEnabled()) << id;
    }
    EXPECT_FALSE(page.m_chbColorEnable->isEnabled());
    EXPECT_FALSE(page.m_cmbPowerLine->isEnabled());
    EXPECT_FALSE(page.ResetButton()->isEnabled());
    // A click on a disabled button emits nothing, so the reset code is not reached.
    page.ResetButton()->click();
    EXPECT_TRUE(spy.calls.empty());

    QCameraControlWidget control;
    control.SetInitInfos({});
    EXPECT_FALSE(control.m_chbLowBri->isEnabled());
    EXPECT_FALSE(control.ResetButton()->isEnabled());
    // The rows have their own order, not that of the ids. Low light, id 7, is absent because it is
    // a check box and not a slider row.
    EXPECT_EQ(control.RowOrder(), QList<int>({3, 6, 4, 5, 0, 1, 2}));
}

TEST_F(PropertyPageTest, LowLightResetsWithoutASignal)
{
    QCameraControlWidget page;
    QMap<QZVCamera::ZVCameraControlProperty, ZVCameraPropertyInfo> m;
    // The value 0 differs from the default 1, so a reset has a visible effect on the box.
    m.insert(QZVCamera::CameraControl_LowLightCompensation, record(7, 0, 1, 1, 0));
    m.insert(QZVCamera::CameraControl_Zoom, record(3, 0, 10, 0, 5, 3, 2));
    page.SetInitInfos(m);
    std::vector<Call> calls;
    QObject::connect(&page, &QCameraControlWidget::emitCameraControlParameterChanged,
                     [&calls](QZVCamera::ZVCameraControlProperty p, int v, bool a) { calls.push_back({int(p), v, a}); });
    EXPECT_FALSE(page.m_chbLowBri->isChecked());
    page.SliderGroup(3).autoBox->click();
    // Switching to automatic sends the current value, 5, along with the new flag.
    EXPECT_EQ(calls, std::vector<Call>({{3, 5, true}}));
    page.ResetButton()->click();
    EXPECT_TRUE(page.m_chbLowBri->isChecked());
    // Reset takes zoom to its default 0 but keeps the automatic flag that was just set. The low
    // light box changes with no entry of its own.
    EXPECT_EQ(calls, std::vector<Call>({{3, 5, true}, {3, 0, true}}));
}

}  // namespace
