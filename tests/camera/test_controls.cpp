// Device panel (with scripted camera lists), alignment popup and toolbar, offscreen.
#include "CamTestSupport.h"
#include "CameraUiTestSupport.h"
#include "QCameraAlignWgt.h"
#include "QCameraDeviceWgt.h"
#include "QCameraToolbarWgt.h"
#include "QLumpProgress.h"
#include "QNineGridsAlignmentWgt.h"
#include "QZVBaseButton.h"
#include "QZVCameraManager.h"
#include "QZVCheckBox.h"
#include "QZVComboBox.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace camui;
using camtest::device;
using camtest::mode;
using camtest::setDevices;

namespace {

// Drives the camera controls offscreen by clicking their buttons and calling their slots, then
// checks the signals, the widgets and the shared camera settings. setDevices() scripts the cameras
// that QZVCameraManager reports; the tests hand that list to the panel themselves or let the
// device watch deliver it. The fixtures install the settings before they build a widget and delete
// the widget before the settings go, because cam points into that object.
CameraSettings settingsOf(int w, int h, int rate)
{
    CameraSettings s;
    s.SetResolution(QSize(w, h));
    s.SetFrameRate(rate);
    return s;
}

QStringList itemTexts(QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

class DevicePanelTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        QZVCameraManager::SetIsCheckWhenGetCamera(false);
        setDevices({device("a", "Cam A", {mode(640, 480, 30)}), device("b", "Cam B", {mode(640, 480, 30)})}, "b");
        cameras = QZVCameraManager::GetCamerasInfo(true);
        ASSERT_EQ(cameras.size(), 2);
        panel = new QCameraDeviceWgt();
        panel->resize(160, 120);
    }
    void TearDown() override
    {
        // The panel goes first, while the scripted cameras and the settings still exist. The list
        // is then emptied so that no camera carries over into the next test.
        delete panel;  // releases the camera manager
        setDevices({});
        SettingsTest::TearDown();
    }
    QList<CameraInfo> cameras;
    QCameraDeviceWgt* panel = nullptr;
};

TEST_F(DevicePanelTest, FirstListSelectsTheDefaultAndAKeptCameraIsNotSetAgain)
{
    QSignalSpy set(panel, &QCameraDeviceWgt::emitSetCamera);
    QSignalSpy devices(panel, &QCameraDeviceWgt::emitCameraDevicesChanged);
    QSignalSpy list(panel, &QCameraDeviceWgt::emitUpdateCameraList);
    ASSERT_FALSE(cam->bCameraOn);
    panel->OnCameraListChanged(cameras);
    ASSERT_EQ(set.count(), 1);
    EXPECT_EQ(set.at(0).at(0).value<CameraInfo>().GetName(), "Cam B");
    EXPECT_TRUE(set.at(0).at(1).toBool());
    EXPECT_EQ(cam->strCurDeviceID, "b");
    EXPECT_EQ(panel->m_cmbCamera->currentText(), "Cam B");
    EXPECT_EQ(devices.at(0).at(0).toBool(), true);
    EXPECT_EQ(list.at(0).at(1).toInt(), 1);
    EXPECT_EQ(panel->GetCurrentCameraInfo().GetName(), "Cam B");

    // The same camera in a longer list, in another place: kept, not set again.
    setDevices({device("c", "Cam C", {mode(640, 480, 30)}), device("a", "Cam A", {mode(640, 480, 30)}),
                device("b", "Cam B", {mode(640, 480, 30)})},
               "a");
    // Cam B moves from row 1 to row 2, and the default is now Cam A. The panel must follow the
    // camera rather than the row or the default, so only the index in the list signal changes.
    panel->OnCameraListChanged(QZVCameraManager::GetCamerasInfo(true));
    EXPECT_EQ(set.count(), 1);
    EXPECT_EQ(panel->m_cmbCamera->currentText(), "Cam B");
    EXPECT_EQ(list.last().at(1).toInt(), 2);

    // The ID and the name both have to match: a right ID with another name is refused and emits
    // nothing.
    EXPECT_FALSE(panel->setCurCamera(cameras.at(0).GetID(), "Another name"));
    EXPECT_EQ(set.count(), 1);
    EXPECT_TRUE(panel->setCurCamera(cameras.at(0).GetID(), "Cam A"));
    ASSERT_EQ(set.count(), 2);
    EXPECT_EQ(set.at(1).at(0).value<CameraInfo>().GetName(), "Cam A");
    EXPECT_FALSE(set.at(1).at(1).toBool());  // the camera is off
}

TEST_F(DevicePanelTest, AnEmptyListEmptiesBothCombosAndSaysSo)
{
    panel->OnCameraListChanged(cameras);
    panel->OnRecieveSupportedSettings({settingsOf(640, 480, 30)});
    QSignalSpy on(panel, &QCameraDeviceWgt::emitVideoCameraOn);
    QSignalSpy devices(panel, &QCameraDeviceWgt::emitCameraDevicesChanged);
    QSignalSpy list(panel, &QCameraDeviceWgt::emitUpdateCameraList);
    panel->OnCameraListChanged({});
    // Without cameras the combo still has one entry, so its count does not tell whether there is a
    // camera.
    EXPECT_EQ(itemTexts(panel->m_cmbCamera), QStringList({"No Camera"}));
    EXPECT_EQ(panel->m_cmbResolution->count(), 0);
    ASSERT_EQ(on.count(), 1);
    EXPECT_FALSE(on.at(0).at(0).toBool());
    ASSERT_EQ(devices.count(), 1);
    EXPECT_FALSE(devices.at(0).at(0).toBool());
    ASSERT_EQ(list.count(), 1);
    EXPECT_TRUE(list.at(0).at(0).value<QList<CameraInfo>>().isEmpty());
    EXPECT_EQ(list.at(0).at(1).toInt(), -1);
    EXPECT_FALSE(panel->HasCamera());
    EXPECT_EQ(panel->GetCurrentSettings(), CameraSettings());

    // The next list starts afresh from the default camera.
    QSignalSpy set(panel, &QCameraDeviceWgt::emitSetCamera);
    // Cam B was in use before the empty list. It is set again here, so the panel must have
    // forgotten it and not treat it as a kept camera.
    panel->OnCameraListChanged(cameras);
    EXPECT_EQ(set.count(), 1);
}

TEST_F(DevicePanelTest, ResolutionsAreDistinctAndSortedByArea)
{
    panel->OnCameraListChanged(cameras);
    // The current settings come first, so that the list built next can select their size. The two
    // 1280x720 entries differ only in rate and share one row; its 921600 pixels lie between 307200
    // and 2073600, hence index 1.
    panel->OnRecieveCameraSettings(settingsOf(1280, 720, 30));
    panel->OnRecieveSupportedSettings({settingsOf(1280, 720, 30), settingsOf(1280, 720, 15), settingsOf(640, 480, 30),
                                       settingsOf(1920, 1080, 30)});
    EXPECT_EQ(itemTexts(panel->m_cmbResolution), QStringList({"640x480", "1280x720", "1920x1080"}));
    EXPECT_EQ(panel->m_cmbResolution->currentIndex(), 1);
    EXPECT_EQ(panel->m_cmbResolution->itemData(2).toSize(), QSize(1920, 1080));

    // Both sizes have 480000 pixels. Equal areas keep the order in which they arrive, so a sort
    // that is not stable could fail one of the rows.
    const struct
    {
        QList<CameraSettings> in;
        QStringList out;
    } orders[] = {
        {{settingsOf(800, 600, 30), settingsOf(600, 800, 30)}, {"800x600", "600x800"}},
        {{settingsOf(600, 800, 30), settingsOf(800, 600, 30)}, {"600x800", "800x600"}},
    };
    for (const auto& o : orders) {
        panel->OnRecieveSupportedSettings(o.in);
        EXPECT_EQ(itemTexts(panel->m_cmbResolution), o.out);
        EXPECT_EQ(panel->m_cmbResolution->currentIndex(), -1);  // 1280x720 is not offered
    }
}

TEST_F(DevicePanelTest, PickingAResolutionKeepsTheRateWhenOfferedElseTakesTheHighest)
{
    panel->OnCameraListChanged(cameras);
    // The current rate is 25. In the first row 1280x720 offers 15 and 30, so 30 is taken; in the
    // second it offers 25 too, which is kept although 30 is higher.
    const struct
    {
        QList<CameraSettings> offered;
        int rate;
    } cases[] = {
        {{settingsOf(640, 480, 25), settingsOf(1280, 720, 15), settingsOf(1280, 720, 30)}, 30},
        {{settingsOf(640, 480, 25), settingsOf(1280, 720, 15), settingsOf(1280, 720, 25), settingsOf(1280, 720, 30)},
         25},
    };
    for (const auto& c : cases) {
        // Puts the panel back to 640x480 at 25, since the round before left 1280x720 chosen and
        // picking it again would emit nothing.
        panel->OnRecieveCameraSettings(settingsOf(640, 480, 25));
        panel->OnRecieveSupportedSettings(c.offered);
        QSignalSpy changed(panel, &QCameraDeviceWgt::emitSettingsChanged);
        const int i = itemTexts(panel->m_cmbResolution).indexOf("1280x720");
        panel->OnActivateResolution(i);
        ASSERT_EQ(changed.count(), 1);
        const CameraSettings s = changed.at(0).at(0).value<CameraSettings>();
        EXPECT_EQ(s.GetResolution(), QSize(1280, 720));
        EXPECT_EQ(s.GetFrameRate(), c.rate);
        EXPECT_EQ(cam->curSettings, s);
        panel->OnActivateResolution(i);  // the same item again: nothing
        EXPECT_EQ(changed.count(), 1);
    }
}

TEST_F(DevicePanelTest, TheCameraButtonActsOnlyInVideoMode)
{
    panel->OnCameraListChanged(cameras);
    QSignalSpy on(panel, &QCameraDeviceWgt::emitVideoCameraOn);
    QSignalSpy preview(panel, &QCameraDeviceWgt::emitSetVideoPreviewHidden);
    panel->SetIsVideoMode(false);
    ASSERT_EQ(preview.count(), 1);
    EXPECT_TRUE(preview.at(0).at(0).toBool());
    EXPECT_TRUE(panel->alignPopup()->IsAlignmentHidden());
    // Leaving video mode has already hidden the preview; a click now must neither change the
    // setting nor emit the on signal.
    panel->m_btnCamera->click();
    EXPECT_FALSE(cam->bCameraOn);
    EXPECT_FALSE(panel->IsCameraOn());
    EXPECT_EQ(on.count(), 0);

    panel->SetIsVideoMode(true);
    panel->m_btnCamera->click();
    EXPECT_TRUE(cam->bCameraOn);
    EXPECT_TRUE(panel->IsCameraOn());
    EXPECT_TRUE(panel->m_btnSwitchCamera->isChecked());
    ASSERT_EQ(on.count(), 1);
    EXPECT_TRUE(on.at(0).at(0).toBool());
    EXPECT_FALSE(preview.last().at(0).toBool());
    EXPECT_EQ(panel->m_btnCamera->toolTip(), "Camera On");
    EXPECT_TRUE(panel->m_cmbCamera->isEnabled());
}

TEST_F(DevicePanelTest, TheDeviceWatchReachesThePanel)
{
    panel->InitCameras();
    QSignalSpy devices(panel, &QCameraDeviceWgt::emitCameraDevicesChanged);
    // The spy was connected after InitCameras() so that it counts only this change, and the watch
    // must run before the list changes. The signal arrives while events are handled, so the test
    // waits for it.
    panel->SetCameraDeviceWatch(true);
    setDevices({});
    ZV_WAIT_EQ(devices.count(), 1);
    EXPECT_FALSE(devices.at(0).at(0).toBool());
    panel->SetCameraDeviceWatch(false);
}

// ---- alignment popup ----

class AlignPopupTest : public SettingsTest
{
};

TEST_F(AlignPopupTest, ChoosingAnAnchorStoresItOnceAndCancelFreesIt)
{
    // Set before the popup is built, because the popup takes its first state from the stored
    // anchor.
    cam->eAlignment = Align_Free;
    QCameraAlignWgt popup;
    QSignalSpy changed(&popup, &QCameraAlignWgt::emitCameraPreviewAlignmentChanged);
    EXPECT_TRUE(popup.m_wgtAlign->m_btnRB->isEnabled());
    popup.m_wgtAlign->m_btnRB->click();
    EXPECT_EQ(cam->eAlignment, Align_BottomRight);
    EXPECT_EQ(changed.count(), 1);
    popup.m_wgtAlign->m_btnRB->click();  // chosen, so disabled
    EXPECT_EQ(changed.count(), 1);

    // Cancelling stores Align_Free and releases the buttons but emits no change signal, so the
    // count stays at 1.
    popup.CancelAlign();
    EXPECT_EQ(cam->eAlignment, Align_Free);
    for (QZVBaseButton* b : popup.m_wgtAlign->buttons()) {
        EXPECT_TRUE(b->isEnabled());
        EXPECT_FALSE(b->isChecked());
    }
    EXPECT_EQ(changed.count(), 1);

    QSignalSpy open(&popup, &QCameraAlignWgt::emitOpenCameraSetting);
    popup.m_btnSetting->click();
    EXPECT_EQ(open.count(), 1);
}

TEST_F(AlignPopupTest, StartsFromTheStoredAnchorSizesAndHidesOnDeactivation)
{
    cam->eAlignment = Align_Top;
    QCameraAlignWgt popup;
    EXPECT_TRUE(popup.m_wgtAlign->m_btnT->isChecked());
    EXPECT_FALSE(popup.m_wgtAlign->m_btnT->isEnabled());
    EXPECT_EQ(popup.size(), QSize(120, 146));
    popup.SetAlignmentHidden(true);
    // With the anchors hidden the popup shrinks to its setting button, with one pixel to the left
    // and right of it.
    EXPECT_EQ(popup.size(), QSize(popup.m_btnSetting->width() + 2, 28));
    EXPECT_EQ(popup.m_btnSetting->pos(), QPoint(1, 1));
    popup.SetAlignmentHidden(false);
    EXPECT_EQ(popup.size(), QSize(120, 146));
    EXPECT_EQ(popup.m_btnSetting->x(), (120 - popup.m_btnSetting->width()) / 2);

    popup.show();
    // Sent by hand, so the test does not depend on a window system to deactivate the popup.
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&popup, &deactivate);
    EXPECT_FALSE(popup.isVisible());
    popup.show();
    EXPECT_TRUE(popup.m_wgtAlign->m_btnT->isChecked());
}

// ---- toolbar ----

class ToolbarTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        bar = new QCameraToolbarWgt();
        bar->setGeometry(200, 300, 600, 44);
        bar->show();
    }
    void TearDown() override
    {
        delete bar;
        SettingsTest::TearDown();
    }
    QCameraToolbarWgt* bar = nullptr;
};

TEST_F(ToolbarTest, MetersSmoothTheLevelsAsATable)
{
    enum Source { System, Mic };
    // The level approaches a steady input in shrinking steps: 9700 repeated adds 12, 11, 9 and 8.
    // An input of 96 shows as 1 on the system meter and as 0 for the microphone. -10000 drops the
    // level to 0 at once, without smoothing.
    const struct
    {
        const char* name;
        Source source;
        QList<int> inputs;
        QList<int> levels;
    } cases[] = {
        {"96 from zero, system floor", System, {96}, {1}},
        {"96 from zero, microphone", Mic, {96}, {0}},
        {"steady loud input", System, {9700, 9700, 9700, 9700}, {12, 23, 32, 40}},
        {"end of capture", System, {9700, 9700, -10000}, {12, 23, 0}},
    };
    for (const auto& c : cases) {
        // A new toolbar for each row, because the level carries over from call to call. It has to
        // be visible, since a hidden one ignores the input.
        QCameraToolbarWgt fresh;
        fresh.show();
        QList<int> seen;
        for (int v : c.inputs) {
            if (c.source == System)
                fresh.OnSystemVolume(v);
            else
                fresh.OnMicVolume(v);
            seen << fresh.m_wgtVolL->value();
            // The right meter jitters between 90 % and 109 % of the left one.
            EXPECT_GE(fresh.m_wgtVolR->value(), fresh.m_wgtVolL->value() * 90 / 100 - 1) << c.name;
            // The extra 1 allows for rounding to whole numbers: with 40 on the left, the right
            // meter may show up to 43 + 1 = 44.
            EXPECT_LE(fresh.m_wgtVolR->value(), fresh.m_wgtVolL->value() * 109 / 100 + 1) << c.name;
        }
        EXPECT_EQ(seen, c.levels) << c.name;
    }
    QCameraToolbarWgt settle;
    settle.show();
    for (int i = 0; i < 100; ++i)
        settle.OnSystemVolume(9700);
    EXPECT_EQ(settle.Level(), 93);
    settle.OnSystemVolume(-10000);
    EXPECT_EQ(settle.m_wgtVolL->value(), 0);
    EXPECT_EQ(settle.m_wgtVolR->value(), 0);
    settle.hide();
    settle.OnSystemVolume(9700);  // hidden: nothing
    EXPECT_EQ(settle.Level(), 0);
}

TEST_F(ToolbarTest, RotateFlipAndTheCameraLeaving)
{
    QSignalSpy refresh(bar, &QCameraToolbarWgt::emitRefreshCameraView);
    // Four quarter turns come back to 0 instead of 360.
    for (int i = 0; i < 4; ++i)
        bar->m_btnRotate->click();
    EXPECT_EQ(cam->nAngle, 0);
    bar->m_btnRotate->click();
    // With the picture turned by 90 degrees, a horizontal flip on the screen is a vertical one in
    // the unturned picture, so this button sets bFlipV.
    bar->m_btnFilpH->click();
    EXPECT_EQ(cam->nAngle, 90);
    EXPECT_TRUE(cam->bFlipV);
    EXPECT_FALSE(cam->bFlipH);
    EXPECT_EQ(refresh.count(), 6);

    bar->OnCameraDeviceChanged(false);
    for (QWidget* w : {static_cast<QWidget*>(bar->m_btnRec), static_cast<QWidget*>(bar->m_labRec),
                       static_cast<QWidget*>(bar->m_btnFilpH), static_cast<QWidget*>(bar->m_btnRotate),
                       static_cast<QWidget*>(bar->m_btnSnapshot)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(bar->m_btnReturn->isEnabled());
    QSignalSpy back(bar, &QCameraToolbarWgt::emitExitCameraLargeView);
    bar->m_btnReturn->click();
    EXPECT_EQ(back.count(), 1);
}

TEST_F(ToolbarTest, DraggingTheBackgroundMovesTheBarAndASecondDragStartsThere)
{
    // The bar stands at (200, 300), so it is grabbed at (180, 2) inside itself, and moving by (50,
    // 20) gives (250, 320). The second drag grabs the same inner point; a start position kept from
    // the first drag would make the bar jump.
    drag(bar, QPoint(380, 302), QPoint(430, 322));
    EXPECT_EQ(bar->pos(), QPoint(250, 320));
    drag(bar, QPoint(430, 322), QPoint(420, 312));
    EXPECT_EQ(bar->pos(), QPoint(240, 310));
    // QRect::right() is x + width - 1, so a button ending 27 pixels before the edge of the
    // 600-pixel bar gives 572.
    EXPECT_EQ(bar->m_btnReturn->geometry().right(), 600 - 27 - 1);
}

}  // namespace
