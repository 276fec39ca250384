// The message toast's fade and the snapshot settings dialog over the editor
// settings file, read back with xmllint.
#include "QCaptureSettingDlg.h"
#include "QMessageOpacityForm.h"
#include "QVedioEditSettingXml.h"
#include "QZVBaseButton.h"
#include "QZVComboBox.h"
#include "QZVLineEdit.h"
#include "ZvSkinFonts.h"
#include "ZvTestSupport.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Checks two small windows: a toast that holds, fades and closes on timers, and the dialog that
// edits the snapshot format and folder. The toast tests pump the event loop and read opacity and
// timer state. The settings test stores values, opens the dialog on them and inspects the settings
// file from outside, by xpath or by hash, so that the dialog's own reading code cannot hide a
// wrong write.
QString settingsXpath(const QString& attribute)
{
    const zvtest::RunResult r = zvtest::run(
        "xmllint", {"--xpath", QString("string(/ROOTITEM/Screenshots/@%1)").arg(attribute), QVedioEditSettingXml::filePath()});
    return QString::fromUtf8(r.out).trimmed();
}

// Hashing the whole file shows that Cancel left every byte alone, not just the two attributes.
QByteArray settingsSha256()
{
    return QCryptographicHash::hash(zvtest::readBytes(QVedioEditSettingXml::filePath()), QCryptographicHash::Sha256);
}

// sendEvent delivers at once, so the effect of a hover can be checked on the next line without a
// real pointer.
void settingsSendEvent(QWidget& w, QEvent::Type type)
{
    QEvent e(type);
    QApplication::sendEvent(&w, &e);
}

}  // namespace

TEST(EditorToast, FadesAndClosesByItself)
{
    zvLoadSkinFonts();
    QMessageOpacityForm toast;
    EXPECT_EQ(toast.size(), QSize(351, 125));
    toast.setMessageText("Snapshot successfully!");
    EXPECT_EQ(toast.m_lblText->geometry(), QRect(50, 57, 351, 40));
    EXPECT_TRUE(toast.m_lblText->wordWrap());
    toast.setShowlink(0, 0, false);
    toast.setCheckShow(false);
    toast.show();
    QElapsedTimer clock;
    toast.startOpacity();
    clock.start();
    EXPECT_DOUBLE_EQ(toast.windowOpacity(), 1.0);
    // The hold lasts a second, then ten steps of 50 ms.
    while (toast.isVisible() && clock.elapsed() < 15000)
        zvtest::pumpEvents(10);
    const qint64 closedAfter = clock.elapsed();
    EXPECT_FALSE(toast.isVisible());
    // Hold and fade add up to 1000 + 10 * 50 = 1500 ms. The lower limit is 1300 because Qt's
    // coarse timers may fire a little early.
    EXPECT_GE(closedAfter, 1300);
    RecordProperty("closedAfterMs", int(closedAfter));
}

TEST(EditorToast, HoverHoldsAndASecondMessageRestarts)
{
    QMessageOpacityForm toast;
    toast.setMessageText("one");
    toast.show();
    toast.startOpacity();
    QTRY_VERIFY_WITH_TIMEOUT(toast.windowOpacity() < 1.0, 10000);

    // A second message during the fade: full opacity and a new one-second hold.
    toast.setMessageText("two");
    toast.startOpacity();
    EXPECT_DOUBLE_EQ(toast.windowOpacity(), 1.0);
    // The same timer drives hold and fade, so an interval of 1000 instead of 50 proves that the
    // hold has begun again.
    EXPECT_EQ(toast.fadeTimer()->interval(), 1000);
    EXPECT_EQ(toast.m_lblText->text(), "two");

    // The mouse on the toast stops the fade until it leaves.
    QTRY_VERIFY_WITH_TIMEOUT(toast.windowOpacity() < 1.0, 10000);
    settingsSendEvent(toast, QEvent::Enter);
    EXPECT_DOUBLE_EQ(toast.windowOpacity(), 1.0);
    // Longer than the 1500 ms of a full hold and fade, so a toast that ignored the mouse would be
    // gone by now.
    zvtest::pumpEvents(2200);
    EXPECT_TRUE(toast.isVisible());
    EXPECT_DOUBLE_EQ(toast.windowOpacity(), 1.0);
    settingsSendEvent(toast, QEvent::Leave);
    EXPECT_TRUE(toast.fadeTimer()->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(!toast.isVisible(), 15000);
}

TEST(SnapshotSettings, OkWritesBothValuesAndCancelWritesNothing)
{
    zvLoadSkinFonts();
    const QString home = QDir::homePath();
    // A stored format in lower case matches no item; a folder with backslashes
    // that does not exist yet is created and shown with slashes.
    QVedioEditSettingXml::setCaptureImgSuffix("png");
    QVedioEditSettingXml::setCaptrueImaPath(home + "\\snaps\\first");
    const QString first = home + "/snaps/first";
    const QString chosen = home + "/snaps/chosen";
    QDir().mkpath(chosen);

    {
        QCaptureSettingDlg dlg;
        EXPECT_EQ(dlg.size(), QSize(360, 230));
        // The match is case-sensitive: "png" finds no item and the box stays on JPG, not PNG.
        EXPECT_EQ(dlg.m_cmbFormat->currentText(), "JPG");
        EXPECT_EQ(dlg.m_editPath->text(), first);
        EXPECT_TRUE(QDir(first).exists());
        dlg.show();
        // Laid out from the right and bottom edges: x is 184 and y is 174 in the 360 by 230
        // dialog.
        EXPECT_EQ(dlg.m_btnOk->geometry(), QRect(360 - 64 - 28 - 20 - 64, 230 - 28 - 28, 64, 28));

        // Cancelling the chooser keeps the folder.
        QString startedIn;
        zvtest::answerNextModal<QFileDialog>([&](QFileDialog* chooser) {
            startedIn = chooser->directory().absolutePath();
            chooser->reject();
        });
        dlg.m_btnOpen->click();
        EXPECT_EQ(startedIn, first);
        EXPECT_EQ(dlg.m_editPath->text(), first);

        // Taken after the dialog was built and the chooser cancelled, so the comparison covers the
        // Cancel click alone.
        const QByteArray before = settingsSha256();
        dlg.m_btnCancel->click();
        EXPECT_EQ(dlg.result(), int(QDialog::Rejected));
        EXPECT_EQ(settingsSha256(), before);
    }

    // A new dialog starts from the file as Cancel left it, still with the lower-case format and
    // the backslash folder.
    QCaptureSettingDlg dlg;
    dlg.show();
    dlg.m_cmbFormat->setCurrentIndex(1);
    zvtest::answerNextModal<QFileDialog>([&](QFileDialog* chooser) {
        chooser->setDirectory(chosen);
        // accept() is protected in QFileDialog, but as a slot it can be called by name.
        QMetaObject::invokeMethod(chooser, "accept");
    });
    dlg.m_btnOpen->click();
    EXPECT_EQ(dlg.m_editPath->text().toStdString(), chosen.toStdString());
    // The slashes shown in the dialog were for display; the stored text keeps its backslashes
    // until OK.
    EXPECT_EQ(settingsXpath("IMG_Folder"), home + "\\snaps\\first");  // nothing written before OK
    dlg.m_btnOk->click();
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    EXPECT_EQ(settingsXpath("IMG_SUFFIX"), "PNG");
    EXPECT_EQ(settingsXpath("IMG_Folder"), chosen);
}
