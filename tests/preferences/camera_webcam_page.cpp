// The Webcam page as the main widget drives it: devices from the scripted
// camera service, a camera that notes every property it is given, and the
// signals the host would apply to the running camera.
#include "CamTestSupport.h"
#include "QCameraSettingWgt.h"
#include "QColorButton.h"
#include "QProjectSetting.h"
#include "QZVBaseButton.h"
#include "QZVBaseSlider.h"
#include "QZVCameraManager.h"
#include "QZVCheckBox.h"
#include "QZVColorPickerTool.h"
#include "QZVProjectSetting.h"
#include "QZVSDComboBox.h"
#include "QZVSpinBox.h"
#include "ZvTestSupport.h"

#include <QSignalSpy>

#include <memory>
#include <tuple>
#include <vector>

namespace {

using WebcamCall = std::tuple<int, int, bool>;

// A camera without a device whose software properties are in place; every
// SetParameter call is noted (control properties as 100 + id).
class WebcamLoggingCamera : public QZVCamera
{
public:
    WebcamLoggingCamera() : QZVCamera(CameraInfo()) { InitPropertyInfos(); }
    // Both overrides note the call before passing it on, so a call the base class refuses is in
    // the list as well.
    bool SetParameter(ZVVideoProcAmpProperty p, int value, bool automatic) override
    {
        calls.push_back({ int(p), value, automatic });
        return QZVCamera::SetParameter(p, value, automatic);
    }
    bool SetParameter(ZVCameraControlProperty p, int value, bool automatic) override
    {
        // Both kinds of property number from 0; the offset keeps them apart in one list, so
        // control property 3 is noted as 103.
        calls.push_back({ 100 + int(p), value, automatic });
        return QZVCamera::SetParameter(p, value, automatic);
    }
    std::vector<WebcamCall> calls;
};

// The format is the same for every mode, so two of them differ only by size and rate.
CameraSettings webcamMode(int w, int h, int rate)
{
    CameraSettings s;
    s.SetResolution(QSize(w, h));
    s.SetFrameRate(rate);
    s.SetFormat(3);
    return s;
}

// Gives each test a fresh settings object, installed in the global project instance, and two
// scripted cameras. The page is not built in SetUp: a test first changes the settings it wants the
// page to find, then calls openPage().
class WebcamPage : public zvtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        settings = new QProjectSetting();
        QZVProjectSetting::projectInstance()->setProDataConfig(settings);
        camtest::setDevices(QJsonArray{ camtest::device("dev0", "Cam A", QJsonArray{ camtest::mode(640, 480, 30) }),
                                        camtest::device("dev1", "Cam B", QJsonArray{ camtest::mode(640, 480, 30) }) },
                            "dev0");
        // Read only after the scripted devices are in place, so index 0 is Cam A and index 1 is
        // Cam B.
        cameras = QZVCameraManager::GetCamerasInfo(true);
    }
    void TearDown() override
    {
        // The page was given the camera's bare pointer, so it goes first. The global instance then
        // drops this test's settings, so that none are left installed for the next test.
        page.reset();
        camera.reset();
        QZVProjectSetting::projectInstance()->setProDataConfig(nullptr);
        TempHomeTest::TearDown();
    }
    // Built and set up as the host does: list, current mode, supported modes.
    void openPage(CameraSettings current = webcamMode(640, 480, 30))
    {
        // This replaces the camera, so a test that opens a second page resets the first one
        // beforehand; otherwise the old page would outlive the camera it was given.
        camera = std::make_unique<WebcamLoggingCamera>();
        page = std::make_unique<QCameraSettingWgt>(camera.get());
        page->SetCameraList(cameras, 0);
        page->SetCurSettings(current);
        // Unsorted on purpose, with 1280x720 at 30 given twice, so that the tests can see the page
        // sort the modes and drop the repeat.
        page->OnRecieveSupportedSettings({ webcamMode(1280, 720, 30), webcamMode(640, 480, 30),
                                           webcamMode(1280, 720, 30), webcamMode(1920, 1080, 25),
                                           webcamMode(640, 480, 15), webcamMode(1920, 1080, 10),
                                           webcamMode(1280, 720, 60) });
    }
    static QStringList comboTexts(QComboBox* c)
    {
        QStringList out;
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    }
    // Qt sends activated() only for a user's choice, not for setCurrentIndex(), so it is emitted
    // by hand. That also happens when the index stays the same, as when a user picks the current
    // row again.
    static void activate(QComboBox* c, int index)
    {
        c->setCurrentIndex(index);
        emit c->activated(index);
    }

    QProjectSetting* settings = nullptr;
    QList<CameraInfo> cameras;
    // Declared before the page, so that it is destroyed after it even without TearDown.
    std::unique_ptr<WebcamLoggingCamera> camera;
    std::unique_ptr<QCameraSettingWgt> page;
};

} // namespace

TEST_F(WebcamPage, ResolutionsSortByAreaAndAResolutionWithoutTheRateTakesItsLowest)
{
    ASSERT_EQ(2, cameras.size());
    openPage();
    EXPECT_EQ("Webcam", page->GetTagName());
    EXPECT_EQ(QStringList({ "Cam A", "Cam B" }), comboTexts(page->m_cmbCamera));
    // In order of area: 307200, 921600 and 2073600 pixels, each size once although the modes
    // repeat some.
    EXPECT_EQ(QStringList({ "640x480", "1280x720", "1920x1080" }), comboTexts(page->m_cmbResolution));
    EXPECT_EQ(0, page->m_cmbResolution->currentIndex());
    // Only the rates of the chosen size are listed: 640x480 came with 30 and 15.
    EXPECT_EQ(QStringList({ "15", "30" }), comboTexts(page->m_cmbFrameRate));
    EXPECT_EQ("30", page->m_cmbFrameRate->currentText());

    QSignalSpy announced(page.get(), &QCameraSettingWgt::emitCurSettingsChanged);
    activate(page->m_cmbResolution, 2);
    ASSERT_EQ(1, announced.count());
    const CameraSettings sent = announced.at(0).at(0).value<CameraSettings>();
    EXPECT_EQ(QSize(1920, 1080), sent.GetResolution());
    // The current 30 is not offered at 1920x1080, which has 25 and 10, so the lowest is taken and
    // sent together with the size in one announcement.
    EXPECT_EQ(10, sent.GetFrameRate());
    EXPECT_EQ(QStringList({ "10", "25" }), comboTexts(page->m_cmbFrameRate));
    EXPECT_EQ(0, page->m_cmbFrameRate->currentIndex());
    activate(page->m_cmbResolution, 2); // the same again: nothing
    EXPECT_EQ(1, announced.count());
    activate(page->m_cmbFrameRate, 1);
    ASSERT_EQ(2, announced.count());
    EXPECT_EQ(25, announced.at(1).at(0).value<CameraSettings>().GetFrameRate());

    // Two resolutions of equal area keep the order they were first met in.
    page->OnRecieveSupportedSettings({ webcamMode(1024, 576, 30), webcamMode(768, 768, 30), webcamMode(640, 480, 30) });
    // 1024 x 576 and 768 x 768 are both 589824 pixels, so only the order of arrival can decide
    // between them.
    EXPECT_EQ(QStringList({ "640x480", "1024x576", "768x768" }), comboTexts(page->m_cmbResolution));
}

TEST_F(WebcamPage, RotateFlipAndOkStoreTheirValues)
{
    openPage();
    page->m_btnRotate->click();
    page->m_btnFlipH->click(); // at 90 degrees the flip turns the picture upside down
    activate(page->m_cmbShape, 1);
    // The clicks so far changed only the page; this call writes its state into the project's
    // settings, which are read next.
    page->SaveSetting();
    const CameraSetting& c = settings->q_camera;
    EXPECT_EQ(90, c.nAngle);
    // With the picture on its side, the horizontal button is stored as a vertical flip.
    EXPECT_TRUE(c.bFlipV);
    EXPECT_FALSE(c.bFlipH);
    EXPECT_EQ(1, c.eShape);
    EXPECT_EQ(cameras.at(0).GetID(), c.strCurDeviceID);
    EXPECT_EQ(webcamMode(640, 480, 30), c.curSettings);
    // Three more quarter turns take 90 to 360, which must come out as 0.
    for (int i = 0; i < 3; ++i)
        page->m_btnRotate->click();
    EXPECT_EQ(0, page->angle());
    // The camera object replaced its camera meanwhile: Cancel leaves it alone.
    camera.reset();
    // No expectation follows: the check is that Cancel returns without using the destroyed camera.
    page->Cancel();
}

// Spies and the camera's log together show both halves of Cancel: properties are set on the camera
// directly, while the camera choice, mode and chroma key go out again as signals for the host to
// apply.
TEST_F(WebcamPage, CancelPutsBackPropertiesAndReannouncesTheOpeningChoices)
{
    openPage();
    QSignalSpy cameraSpy(page.get(), &QCameraSettingWgt::emitCurCameraChanged);
    QSignalSpy settingsSpy(page.get(), &QCameraSettingWgt::emitCurSettingsChanged);
    QSignalSpy chromaSpy(page.get(), &QCameraSettingWgt::emitKeyColorSettingChanged);

    // What the property dialog would do, then choices the host applies at once.
    camera->SetParameter(QZVCamera::ProcAmp_Brightness, 40, false);
    // Forgets the calls made up to here, so that the list later holds only what Cancel sets.
    camera->calls.clear();
    activate(page->m_cmbCamera, 1);
    activate(page->m_cmbResolution, 1);
    // The host applies the mode and the camera reports it back.
    page->OnRecieveCameraSettings(settingsSpy.at(0).at(0).value<CameraSettings>());
    page->chromaCheck()->click();
    ASSERT_EQ(1, cameraSpy.count());
    ASSERT_EQ(1, settingsSpy.count());
    ASSERT_EQ(1, chromaSpy.count());

    page->Cancel();
    // Every snapshot entry goes back, in property order.
    std::vector<int> ids;
    for (const WebcamCall& call : camera->calls)
        ids.push_back(std::get<0>(call));
    // The expected list is asked of the camera instead of being written down: the properties it
    // has information for, first the picture ones from 0, then the control ones from 100.
    std::vector<int> expected;
    ZVCameraPropertyInfo info;
    for (int id = 0; id < 12; ++id)
        if (camera->GetParameterInfo(QZVCamera::ZVVideoProcAmpProperty(id), &info))
            expected.push_back(id);
    for (int id = 0; id < 9; ++id)
        if (camera->GetParameterInfo(QZVCamera::ZVCameraControlProperty(id), &info))
            expected.push_back(100 + id);
    // With fewer than two entries the comparison would say nothing about the order.
    ASSERT_GE(expected.size(), 2u);
    EXPECT_EQ(expected, ids);
    for (const WebcamCall& call : camera->calls) {
        // Brightness was raised to 40 after the page opened; Cancel has to give back the 0 from
        // before.
        if (std::get<0>(call) == QZVCamera::ProcAmp_Brightness)
            EXPECT_EQ(0, std::get<1>(call));
    }
    // The first entry of each spy is the test's own choice and the second is Cancel's, which
    // carries the value the page opened with.
    ASSERT_EQ(2, cameraSpy.count());
    EXPECT_EQ(0, cameraSpy.at(1).at(0).toInt());
    ASSERT_EQ(2, settingsSpy.count());
    EXPECT_EQ(webcamMode(640, 480, 30), settingsSpy.at(1).at(0).value<CameraSettings>());
    ASSERT_EQ(2, chromaSpy.count());
    EXPECT_FALSE(chromaSpy.at(1).at(0).value<QKeyColorSetting>().bUseChroma);

    // Nothing changed: Cancel announces nothing.
    page.reset();
    // A new page takes its opening state afresh, so the choices made on the earlier one do not
    // count as changes.
    openPage();
    QSignalSpy quiet(page.get(), &QCameraSettingWgt::emitKeyColorSettingChanged);
    QSignalSpy quietSettings(page.get(), &QCameraSettingWgt::emitCurSettingsChanged);
    page->Cancel();
    EXPECT_EQ(0, quiet.count());
    EXPECT_EQ(0, quietSettings.count());
}

TEST_F(WebcamPage, ChromaPickerUnkeysWhilePickingAndSliderAnnouncesEachValueOnce)
{
    openPage();
    QSignalSpy chroma(page.get(), &QCameraSettingWgt::emitKeyColorSettingChanged);
    // While keying is off there is nothing to suspend, so neither starting nor stopping a pick may
    // announce anything.
    page->pickerButton()->click(); // chroma off: nothing
    page->colorPicker()->stopPick();
    EXPECT_EQ(0, chroma.count());

    page->chromaCheck()->click();
    ASSERT_EQ(1, chroma.count());
    EXPECT_TRUE(page->pickerButton()->isEnabled());
    page->pickerButton()->click();
    ASSERT_EQ(2, chroma.count());
    // Keying is switched off for the time of the pick, so the host shows the camera's own colours;
    // stopping switches it on again. Each step is one announcement, which makes three with the
    // click on the check box.
    EXPECT_FALSE(chroma.at(1).at(0).value<QKeyColorSetting>().bUseChroma);
    page->colorPicker()->stopPick();
    ASSERT_EQ(3, chroma.count());
    EXPECT_TRUE(chroma.at(2).at(0).value<QKeyColorSetting>().bUseChroma);

    chroma.clear();
    // The second call sets the value already there and must stay silent, or the host would apply
    // the same key twice.
    page->toleranceSlider()->setValue(20.0);
    page->toleranceSlider()->setValue(20.0);
    ASSERT_EQ(1, chroma.count());
    EXPECT_EQ(20, chroma.at(0).at(0).value<QKeyColorSetting>().nTolerance);
    EXPECT_EQ(20, int(page->toleranceSpin()->value()));
    // The restore button shows only while the tolerance differs from its default of 5, so it
    // appears at 20 and hides again once clicked.
    EXPECT_FALSE(page->restoreButton(1)->isHidden());
    page->restoreButton(1)->click();
    EXPECT_TRUE(page->restoreButton(1)->isHidden());
    EXPECT_EQ(5, page->keyColorSetting().nTolerance);
    // One announcement for the 20 and one for the return to 5.
    EXPECT_EQ(2, chroma.count());
}

TEST_F(WebcamPage, ACameraListAfterNoCameraOpensTheCameraOnce)
{
    openPage();
    QSignalSpy open(page.get(), &QCameraSettingWgt::emitOpenCamera);
    QSignalSpy quit(page.get(), &QCameraSettingWgt::emitQuitPropertySetting);
    // An empty list leaves a placeholder row in the box, disables the resolution and asks for the
    // property dialog to be closed.
    page->OnUpdateCameraList({}, -1);
    EXPECT_EQ(QStringList({ "No Camera" }), comboTexts(page->m_cmbCamera));
    EXPECT_FALSE(page->m_cmbResolution->isEnabled());
    EXPECT_EQ(1, quit.count());
    page->OnUpdateCameraList(cameras, 1);
    page->OnUpdateCameraList(cameras, 1);
    // Only the first update ends the state without a camera. The second brings the same list and
    // index and must not open the camera again.
    EXPECT_EQ(1, open.count());
    EXPECT_TRUE(open.at(0).at(0).toBool());
    EXPECT_TRUE(page->m_cmbResolution->isEnabled());
    EXPECT_EQ(QStringList({ "Cam A", "Cam B" }), comboTexts(page->m_cmbCamera));
}

TEST_F(WebcamPage, ResetReturnsToDefaultsAndAnnouncesTheChromaOnce)
{
    // Set before the page is built, because the page takes its opening values from here. Both
    // differ from the defaults, so the reset has something to undo.
    settings->q_camera.nTolerace = 30;
    settings->q_camera.bUseChroma = true;
    openPage(webcamMode(1280, 720, 60));
    EXPECT_TRUE(page->chromaCheck()->isChecked());
    EXPECT_EQ(30, int(page->toleranceSpin()->value()));
    page->m_btnRotate->click();
    page->m_btnFlipH->click();
    // Moves to 640x480, which has no rate of 60, so both size and rate have to be brought back.
    activate(page->m_cmbResolution, 0);
    // Connected after the changes, so the spies hold only what the reset itself sends.
    QSignalSpy chroma(page.get(), &QCameraSettingWgt::emitKeyColorSettingChanged);
    QSignalSpy modes(page.get(), &QCameraSettingWgt::emitCurSettingsChanged);
    page->ResetDefault();
    EXPECT_EQ(0, page->angle());
    EXPECT_FALSE(page->flipH() || page->flipV());
    // Back to the mode the camera had: its resolution, then its rate.
    ASSERT_GE(modes.count(), 1);
    // Only the last announcement is compared, since the way back may take more than one.
    EXPECT_EQ(webcamMode(1280, 720, 60), modes.last().at(0).value<CameraSettings>());
    // Several chroma values return to their defaults, yet the host hears of them in a single
    // signal that carries the final state.
    ASSERT_EQ(1, chroma.count());
    const QKeyColorSetting k = chroma.at(0).at(0).value<QKeyColorSetting>();
    EXPECT_FALSE(k.bUseChroma);
    EXPECT_TRUE(k.bAutoChroma);
    EXPECT_EQ(QColor(0, 255, 0), k.colorChroma);
    EXPECT_EQ(5, k.nTolerance);
    EXPECT_EQ(10, k.nThickness);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(page->restoreButton(i)->isHidden()) << i;
    // The reset changes the page alone; the stored 30 would be replaced only by saving.
    EXPECT_EQ(30, settings->q_camera.nTolerace); // nothing saved
}
