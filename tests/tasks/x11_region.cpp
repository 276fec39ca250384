// The recorded-region pick of the task editor on the test display: the
// record-area window, the magnifier and the rectangle saved with the task.
#include "QMultiMonitorEnumerator.h"
#include "QProjectSetting.h"
#include "QRecordCropDlg.h"
#include "QRecordTaskManager.h"
#include "QTaskEditDialog.h"
#include "QZVColorPickerTool.h"
#include "QZVComboBox.h"
#include "QZVProjectSetting.h"
#include "ZvTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QWidget>
#include <QtTest/QTest>

namespace {

class TaskRegion : public zvtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        zvtest::TempHomeTest::SetUp();
        QZVProjectSetting::projectInstance()->setProDataConfig(new QProjectSetting);
        listPath = QRecordTaskManager::defaultTaskListPath();
        QDir().mkpath(QFileInfo(listPath).absolutePath());
    }
    void TearDown() override
    {
        QZVProjectSetting::projectInstance()->setProDataConfig(nullptr);
        zvtest::TempHomeTest::TearDown();
    }

    // The rectangle as the saved task list file holds it.
    QString savedRect(QTaskEditDialog& dlg)
    {
        QRecordTaskManager m;
        auto* t = new QRecordTaskInfo;
        m.InitNewTaskInfo(*t);
        dlg.getTaskInfo(*t);
        m.addTask(t);
        m.saveTaskList(listPath);
        return zvtest::loadXml(listPath)
            .documentElement()
            .firstChildElement("Task")
            .firstChildElement("Date")
            .firstChildElement("COMMON")
            .attribute("rtc_screen_rect");
    }

    // What the user does: pick a row of the region list.
    static void pickRow(QTaskEditDialog& dlg, int row)
    {
        dlg.m_cmbScreen->setCurrentIndex(row);
        QMetaObject::invokeMethod(dlg.m_cmbScreen, "activated", Q_ARG(QString, dlg.m_cmbScreen->currentText()));
    }

    // The editor of a new recording task, shown.
    static void openRecordingTask(QTaskEditDialog& dlg)
    {
        QRecordTaskInfo task;
        task.nc_record_type = 1;
        dlg.setTaskInfo(task, true);
        dlg.show();
    }

    QString listPath;
};

} // namespace

TEST_F(TaskRegion, CustomRegionIsPickedOnTheChosenDisplay)
{
    ZV_REQUIRE_DISPLAY();
    QTaskEditDialog dlg;
    openRecordingTask(dlg);
    ASSERT_GE(dlg.m_cmbDispaly->count(), 1);
    const QRect display = dlg.getCurDispalyRect();
    ASSERT_EQ(display, QGuiApplication::screens().at(dlg.m_cmbDispaly->currentIndex())->geometry());
    QRecordCropDlg* crop = dlg.regionWindow();
    QZVColorPickerTool* magnifier = dlg.magnifier();
    QSignalSpy showGui(&dlg, &QTaskEditDialog::emitShowGui);

    pickRow(dlg, 1);
    EXPECT_FALSE(crop->isHidden());
    QWidget* window = QWidget::find(WId(crop->winId()));
    ASSERT_NE(window, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), 10000);
    EXPECT_TRUE(display.contains(window->geometry().center()));
    EXPECT_TRUE(magnifier->isPicking());
    EXPECT_EQ(dlg.lastPickScreen(), dlg.m_cmbDispaly->currentIndex());

    // The panel sits right of the cursor, and left of it near the right edge.
    crop->seedCursorPosition(QPoint(100, 100));
    EXPECT_EQ(magnifier->drawPointOffset(), QPoint(18, 18));
    crop->seedCursorPosition(QPoint(display.width() - 150, 100));
    EXPECT_EQ(magnifier->drawPointOffset(), QPoint(-184, 18));
    crop->seedCursorPosition(QPoint(100, display.height() - 100));
    EXPECT_EQ(magnifier->drawPointOffset(), QPoint(18, -180));

    crop->seedSelectingAreaRect(QRect(100, 50, 640, 480));
    crop->seedSelectAreaRect(QRect(100, 50, 640, 480));
    EXPECT_TRUE(crop->isHidden());
    EXPECT_FALSE(magnifier->isPicking());
    EXPECT_FALSE(magnifier->isVisible());
    ASSERT_EQ(showGui.count(), 1);
    EXPECT_TRUE(showGui.at(0).at(0).toBool());
    EXPECT_EQ(dlg.m_cmbScreen->currentText(), "Custom (x:100,y:50, 640 x 480)");
    EXPECT_EQ(savedRect(dlg), "100,50,640,480");

    // Full screen afterwards keeps the description but saves no rectangle.
    pickRow(dlg, 0);
    EXPECT_TRUE(crop->isHidden());
    EXPECT_EQ(dlg.m_cmbScreen->itemText(1), "Custom (x:100,y:50, 640 x 480)");
    EXPECT_EQ(savedRect(dlg), "0,0,0,0");

    // A new pick, then a change of display: back to the whole display.
    pickRow(dlg, 1);
    crop->seedSelectAreaRect(QRect(10, 20, 300, 200));
    EXPECT_EQ(savedRect(dlg), "10,20,300,200");
    QMetaObject::invokeMethod(dlg.m_cmbDispaly, "currentIndexChanged", Q_ARG(int, dlg.m_cmbDispaly->currentIndex()));
    EXPECT_EQ(dlg.m_cmbScreen->currentIndex(), 0);
    EXPECT_EQ(savedRect(dlg), "0,0,0,0");

    // A display that matches no screen starts the magnifier with -1.
    dlg.m_cmbDispaly->blockSignals(true);
    dlg.m_cmbDispaly->addItem("Elsewhere", QRect(display.right() + 5000, 0, 800, 600));
    dlg.m_cmbDispaly->setCurrentIndex(dlg.m_cmbDispaly->count() - 1);
    dlg.m_cmbDispaly->blockSignals(false);
    pickRow(dlg, 1);
    EXPECT_EQ(dlg.lastPickScreen(), -1);
    EXPECT_TRUE(magnifier->isPicking());
    crop->seedSelectAreaRect(QRect());
    EXPECT_FALSE(magnifier->isPicking());
    EXPECT_EQ(dlg.m_cmbScreen->currentIndex(), 0);
}

// Escape over the magnifier ends the pick with the region chosen before: the
// whole display the first time, the custom region picked earlier the second.
TEST_F(TaskRegion, EscapeLeavesTheRegionChosenBefore)
{
    ZV_REQUIRE_DISPLAY();
    QTaskEditDialog dlg;
    openRecordingTask(dlg);
    QRecordCropDlg* crop = dlg.regionWindow();
    QZVColorPickerTool* magnifier = dlg.magnifier();
    QSignalSpy showGui(&dlg, &QTaskEditDialog::emitShowGui);
    const QString whole = dlg.m_cmbScreen->currentText();

    pickRow(dlg, 1);
    ASSERT_TRUE(magnifier->isPicking());
    QTest::keyClick(magnifier, Qt::Key_Escape);
    EXPECT_TRUE(crop->isHidden());
    EXPECT_FALSE(magnifier->isPicking());
    EXPECT_FALSE(magnifier->isVisible());
    EXPECT_EQ(showGui.count(), 1);
    EXPECT_EQ(dlg.m_cmbScreen->currentText().toStdString(), whole.toStdString());
    EXPECT_EQ(savedRect(dlg), "0,0,0,0");

    pickRow(dlg, 1);
    crop->seedSelectAreaRect(QRect(10, 20, 300, 200));
    pickRow(dlg, 1);
    ASSERT_TRUE(magnifier->isPicking());
    QTest::keyClick(magnifier, Qt::Key_Escape);
    EXPECT_TRUE(crop->isHidden());
    EXPECT_FALSE(magnifier->isPicking());
    EXPECT_EQ(dlg.m_cmbScreen->currentText().toStdString(), "Custom (x:10,y:20, 300 x 200)");
    EXPECT_EQ(savedRect(dlg), "10,20,300,200");
}
