// The camera windows wired to the recording engine's camera object the way
// the recording front end wires them, over the scripted camera service: the
// panel chooses the camera, its frames reach the overlay and the pane, the
// loading box goes when the start result comes, and the overlay is sized and
// placed from the camera record.
#include "CamTestSupport.h"
#include "CameraUiTestSupport.h"
#include "QCameraDeviceWgt.h"
#include "QCameraOpeningDlg.h"
#include "QCameraPreviewWgt.h"
#include "QCameraViewWgt.h"
#include "QRecordCameraObject.h"
#include "QVideoModePreviewWgt.h"
#include "QZVBaseButton.h"
#include "QZVCameraManager.h"
#include "QZVComboBox.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace camui;

namespace {

// The front end's placement: camera resolution times the scale, at the
// nine-grid anchor of the record area, or at the stored fractions.
void placeOverlay(QVideoModePreviewWgt* overlay, const QProjectSetting* s)
{
    const CameraSetting& c = s->q_camera;
    const QSize res = c.curSettings.GetResolution();
    const QSize size(int(res.width() * c.dPreviewScaleW), int(res.height() * c.dPreviewScaleH));
    const QRect area(QGlobalCurrentMonitorInfo::GetGeometry().topLeft() + s->q_record.posRec, s->q_record.szRec);
    QPoint at(area.left() + int(c.dPreviewX * area.width()), area.top() + int(c.dPreviewY * area.height()));
    if (c.eAlignment >= Align_TopLeft && c.eAlignment <= Align_BottomRight) {
        const int col = c.eAlignment % 3, row = c.eAlignment / 3;
        at = QPoint(area.left() + col * (area.width() - size.width()) / 2,
                    area.top() + row * (area.height() - size.height()) / 2);
    }
    overlay->setGeometry(QRect(at, size));
}

class CameraHarnessTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        QZVCameraManager::SetIsCheckWhenGetCamera(false);
        camtest::setDevices({camtest::device("h", "Harness Cam", {camtest::mode(640, 360, 30)})}, "h");
        QGlobalCurrentMonitorInfo::SetGeometry(QRect(0, 0, 1920, 1080));
        settings->q_record.posRec = QPoint(100, 50);
        settings->q_record.szRec = QSize(1280, 720);
        cam->curSettings.SetResolution(QSize(640, 360));
        cam->curSettings.SetFrameRate(30);
        cam->bCameraOn = true;
    }
    void TearDown() override
    {
        camtest::setDevices({});
        QZVCameraManager::ReleaseCameraManager();
        SettingsTest::TearDown();
    }
};

TEST_F(CameraHarnessTest, AChosenCameraFeedsTheOverlayAndThePane)
{
    QRecordCameraObject engine;
    QCameraDeviceWgt panel;
    QVideoModePreviewWgt overlay;
    overlay.setBackgrounColor(QColor(0, 0, 0, 0));
    QCameraPreviewWgt pane;
    pane.resize(300, 161);
    pane.show();
    QCameraOpeningDlg box;
    box.resize(152, 36);

    QObject::connect(&panel, &QCameraDeviceWgt::emitSetCamera, [&](CameraInfo camera, bool start) {
        if (start)
            box.show();
        engine.SetCamera(camera, start);
    });
    QObject::connect(&engine, &QRecordCameraObject::emitCurrentSettings, &panel,
                     &QCameraDeviceWgt::OnRecieveCameraSettings);
    QObject::connect(&engine, &QRecordCameraObject::emitSupportedSettings, &panel,
                     &QCameraDeviceWgt::OnRecieveSupportedSettings);
    QObject::connect(&engine, QOverload<QImage>::of(&QRecordCameraObject::emitListenFrame), &overlay,
                     QOverload<QImage>::of(&QVideoModePreviewWgt::OnUpdateFrame));
    QObject::connect(&engine, QOverload<QImage>::of(&QRecordCameraObject::emitListenFrame), &pane,
                     &QCameraPreviewWgt::OnUpdateFrame);
    QObject::connect(&panel, &QCameraDeviceWgt::emitCameraDevicesChanged, &pane,
                     &QCameraPreviewWgt::OnCameraDeviceChanged);
    QObject::connect(&engine, &QRecordCameraObject::emitCameraStartResult, [&](bool ok) {
        box.hide();
        placeOverlay(&overlay, settings);
        overlay.SetHiddenWaitImage(!(ok && panel.IsCameraShow()));
        pane.OnCameraStartResult(ok);
    });

    QObject::connect(&panel, &QCameraDeviceWgt::emitSetVideoPreviewHidden, [&](bool hidden) {
        if (!hidden)
            placeOverlay(&overlay, settings);
        overlay.SetHiddenWaitImage(hidden);
    });

    // Start-up in screen recording with the camera switched on, then the first camera list.
    panel.SetIsVideoMode(true);
    panel.SetCameraOn(cam->bCameraOn);
    EXPECT_FALSE(overlay.isVisible());  // no picture yet
    panel.OnCameraListChanged(QZVCameraManager::GetCamerasInfo(true));
    EXPECT_TRUE(panel.IsCameraOn());
    EXPECT_TRUE(box.isVisible());
    ZV_WAIT_TRUE(overlay.isVisible());
    EXPECT_FALSE(box.isVisible());
    EXPECT_TRUE(overlay.view()->HasImage());
    EXPECT_EQ(overlay.geometry(), QRect(100 + 1280 - 160, 50 + 720 - 90, 160, 90));
    ZV_WAIT_TRUE(pane.HasImage());
    EXPECT_TRUE(pane.m_btnRotate->isEnabled());
    EXPECT_EQ(panel.m_cmbResolution->currentText(), "640x360");

    // The camera leaves: the pane falls back to its placeholder.
    panel.OnCameraListChanged({});
    EXPECT_FALSE(pane.HasImage());
    EXPECT_FALSE(pane.m_btnRotate->isEnabled());
    engine.StopCamera();
}

}  // namespace
