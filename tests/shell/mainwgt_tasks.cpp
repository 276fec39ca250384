// The main widget's scheduled tasks on the offscreen platform: the registration
// with the scheduler program, the task objects and their list, the task
// button, and the login item the General page asks for.
#include "KXCodecFake.h"
#include "QGeneralSettingWgt.h"
#include "QMainWgt.h"
#include "QProjectConfig.h"
#include "QProjectSetting.h"
#include "QRecordTaskCtrl.h"
#include "QRecordTaskInfo.h"
#include "QRecordTaskListDlg.h"
#include "QRecordTaskManager.h"
#include "QUiAnyUtiliy.h"
#include "QZVBaseButton.h"
#include "QZVCheckBox.h"
#include "QZVMessageBox.h"
#include "QZVProjectSetting.h"
#include "ShellTestScheduler.h"
#include "ZvTaskTime.h"
#include "MainWgtFixture.h"
#include "ZvTestSupport.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

#include <cstdlib>

namespace {

using TasksModalCloser = zvshelltest::ModalWindowCloser;

// A task saved to this path before build() is the list the widget then loads, and it is the path
// the scheduler message and the task manager must name. The folder is made in SetUp, not here.
QString tasksListFile()
{
    return QZVProjectPath::getAppDataPath() + "/record_Task.xml";
}

// Whether a button carries the given strip as its face.
bool taskButtonHasFace(QZVBaseButton* button, const char* strip)
{
    // A button with no image, or a strip that cannot be loaded, counts as a mismatch, so a missing
    // resource file can't pass. Both sides are converted to ARGB32 because QImage treats images of
    // different formats as unequal even where the pixels agree.
    const QImage* face = button->getButtonImage();
    const QImage expected(QZVProjectPath::getResourcePath() + strip);
    return face && !expected.isNull() &&
           face->convertToFormat(QImage::Format_ARGB32) == expected.convertToFormat(QImage::Format_ARGB32);
}

// A test may call writeTask() first, then builds the widget, because the list file is what the
// widget starts from. The scheduler is replaced by a message log that the tests read.
class MainWgtTasksTest : public zvshelltest::MainWgtFixture
{
protected:
    void SetUp() override
    {
        MainWgtFixture::SetUp();
        m_fake->answer("RecorderGetState", {1});
        quietRecordingStarts();
        m_settings->q_outputpath.strVideoOPath = QDir::homePath() + "/out";
        m_settings->q_outputpath.strAudioOPath = QDir::homePath() + "/out";
        m_settings->q_record.bSystemAudioUsable = true;
        // writeTask() saves into this folder before a widget exists, so it has to be there
        // already.
        QDir().mkpath(QZVProjectPath::getAppDataPath());
        // Messages from an earlier test would spoil the count of exactly one.
        zvshelltest::clearSchedulerMessages();
    }
    void TearDown() override
    {
        // The widget goes first and the writer after it, so the list file stays as written while
        // the widget lives. Tests without a task leave m_writer null, and deleting null does
        // nothing.
        destroyWidget();
        delete m_writer;
        m_writer = nullptr;
        MainWgtFixture::TearDown();
    }
    // A task list file with one sound-only task starting at `start`. The
    // writer stays until the end: at its end it would mark a passed task done.
    void writeTask(qint64 start)
    {
        // `start` is in milliseconds on the ZvTaskTime clock. Call this at most once in a test,
        // since m_writer holds one manager. InitNewTaskInfo() comes before the assignments so that
        // it can't overwrite them, and the task is handed to the manager, not deleted here.
        m_writer = new QRecordTaskManager();
        auto* t = new QRecordTaskInfo;
        m_writer->InitNewTaskInfo(*t);
        t->StartTime = start;
        t->RepeatType = 0;
        t->StateType = QZVTaskBaseInfo::StateActive;
        t->nc_record_type = QRecordTaskInfo::RecordAudio;
        t->nc_record_audio = QRecordTaskInfo::AudioBoth;
        t->nc_stop_type = QRecordTaskInfo::StopAfterDuration;
        t->llc_duration = 600000;
        t->nc_completion_type = 0;
        m_writer->addTask(t);
        m_writer->saveTaskList(tasksListFile());
    }

    // Owned by the fixture: null until writeTask(), deleted in TearDown().
    QRecordTaskManager* m_writer = nullptr;
};

} // namespace

TEST_F(MainWgtTasksTest, StartRegistersTheTaskListWithTheSchedulerBesideTheProgram)
{
    build();
    const QString daemon = QCoreApplication::applicationDirPath() + "/planrunner";
    EXPECT_EQ(daemon, QMainWgt::taskDaemonPath());
    // Sent from a worker, so the window need not wait for the scheduler.
    QTRY_VERIFY_WITH_TIMEOUT(!zvshelltest::schedulerMessages().isEmpty(), 20000);
    const QList<QPair<QString, QString>> sent = zvshelltest::schedulerMessages();
    // An ASSERT, because sent[0] is read next. One start must give one message, not one for each
    // list or task.
    ASSERT_EQ(1, sent.size());
    EXPECT_EQ(daemon, sent[0].first);
    EXPECT_EQ("-DaemonTask [Zenvora Screen Recorder] [" + tasksListFile() + "]", sent[0].second);

    QRecordTaskManager* manager = m_widget->taskManager();
    ASSERT_TRUE(manager);
    EXPECT_EQ(daemon, manager->daemonPath());
    EXPECT_EQ(tasksListFile(), manager->taskPath());
    EXPECT_EQ(10000u, manager->taskReciprocal());
    ASSERT_TRUE(m_widget->taskListDlg());
    EXPECT_FALSE(m_widget->taskListDlg()->isVisible());

    // The scheduler's login item exists whenever the scheduler does.
    const QString entry = QZVCommonPlatfromApi::autoStartFile(daemon);
    // Comparing the two existence checks lets the test hold in both layouts: with planrunner
    // beside the test program the entry must exist, without it there must be none.
    EXPECT_EQ(QFileInfo::exists(daemon), QFileInfo::exists(entry));
}

TEST_F(MainWgtTasksTest, TaskButtonShowsWhetherATaskIsWaiting)
{
    // The row without a task has to come first, since the file saved by writeTask() stays on disk
    // for later builds. The strip names run the other way from what one may expect: "on" is the
    // face while no task waits, "off" while one does.
    const struct
    {
        bool task;
        const char* face;
    } rows[] = {{false, "/image/btn_task_on.png"}, {true, "/image/btn_task_off.png"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.face);
        // One hour ahead (3600 * 1000 ms), so the task can't fall due while the test runs.
        if (row.task)
            writeTask(ZvTaskTime::nowMs() + 3600 * 1000);
        build();
        EXPECT_EQ(row.task ? 1u : 0u, m_widget->taskListDlg()->rows().size());
        ZV_WAIT_EQ(m_widget->taskCtrl()->waitingTask() != nullptr, row.task);
        ZV_WAIT_TRUE(taskButtonHasFace(m_widget->taskButton(), row.face));
        // If the two strips were equal, the face check above would pass for either state.
        EXPECT_NE(QImage(QZVProjectPath::getResourcePath() + "/image/btn_task_on.png"),
                  QImage(QZVProjectPath::getResourcePath() + "/image/btn_task_off.png"));
        destroyWidget();
    }
}

TEST_F(MainWgtTasksTest, TaskListShowsTheAreaFrameOnlyWhileOpenInScreenMode)
{
    build();
    const struct
    {
        Record_Mode mode;
        bool frameWhileOpen;
    } rows[] = {{RecordMode_Screen, true}, {RecordMode_AudioOnly, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(int(row.mode));
        m_widget->ChangeRecordMode(row.mode);
        // OnShowAraeRecordDlg() toggles the frame, so it is called only when the frame is on; an
        // unconditional call would switch it on in the other case.
        if (m_widget->isAreaOverlayOn())
            m_widget->OnShowAraeRecordDlg(); // the frame hidden to begin with
        ASSERT_FALSE(m_widget->isAreaOverlayOn());
        QRecordTaskListDlg* list = m_widget->taskListDlg();

        // click() returns with the list still open, so the state in between can be read directly.
        // The main widget is disabled meanwhile, while the list itself has to stay enabled or it
        // could not be closed.
        m_widget->taskButton()->click();
        EXPECT_TRUE(list->isVisible());
        EXPECT_TRUE(list->isEnabled());
        EXPECT_FALSE(m_widget->isEnabled());
        EXPECT_EQ(row.frameWhileOpen, m_widget->isAreaOverlayOn());

        list->reject();
        EXPECT_FALSE(list->isVisible());
        EXPECT_TRUE(m_widget->isEnabled());
        EXPECT_FALSE(m_widget->isAreaOverlayOn());
    }
}

TEST_F(MainWgtTasksTest, GeneralPageAddsAndRemovesTheProgramsOwnLoginItem)
{
    build();
    const QString program = QCoreApplication::applicationFilePath();
    const QString entry = QZVCommonPlatfromApi::autoStartFile(program);
    QGeneralSettingWgt page;
    // The page stands alone here without the Preferences dialog, so the test makes the connection
    // that carries its choice to the widget.
    QObject::connect(&page, &QGeneralSettingWgt::emitAutoStartChanged, m_widget, &QMainWgt::setAutoStart);
    // An entry left from before would make the check after the first save meaningless.
    ASSERT_FALSE(QFileInfo::exists(entry));

    page.m_chkAutoStart->click();
    page.SaveSetting();
    ASSERT_TRUE(QFileInfo::exists(entry));
    // The path is quoted so that a program folder with spaces remains one argument in the desktop
    // entry.
    EXPECT_TRUE(zvtest::readFile(entry).contains("Exec=\"" + program + "\"\n"))
        << zvtest::readFile(entry).toStdString();
    if (zvtest::haveProgram("desktop-file-validate")) {
        const zvtest::RunResult r = zvtest::run("desktop-file-validate", {entry});
        EXPECT_EQ(0, r.exitCode) << r.out.constData() << r.err.constData();
    }

    // The second click clears the box again, and saving must then delete the file rather than
    // leave a disabled entry.
    page.m_chkAutoStart->click();
    page.SaveSetting();
    EXPECT_FALSE(QFileInfo::exists(entry));
}

// A task that began moments ago (the scheduler started the program late for
// it) is recorded once the widget is up, never from inside its constructor.
TEST_F(MainWgtTasksTest, ATaskThatJustBeganStartsOnceTheWidgetIsBuilt)
{
    writeTask(ZvTaskTime::nowMs() - 5000);
    // create() leaves showing the window to the test, so the state can be read after the
    // constructor and before the event loop has run.
    create();
    EXPECT_EQ(RecordState_Stopped, m_widget->GetRecordState());
    m_host->show();
    ZV_WAIT_EQ(m_widget->GetRecordState(), RecordState_Recording);
    EXPECT_TRUE(m_widget->isRecorderTask());
    EXPECT_TRUE(m_widget->taskCtrl()->haveExecTask());
    // Set up before the stop, so that a modal window opened by it can't block the test.
    TasksModalCloser closer;
    m_widget->OnTrayStopRecord();
    EXPECT_EQ(RecordState_Stopped, m_widget->GetRecordState());
    EXPECT_FALSE(m_widget->taskCtrl()->haveExecTask());
}
