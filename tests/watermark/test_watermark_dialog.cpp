// The watermark dialog end to end: what OK stores in ProjectDatas.xml, what
// Cancel leaves alone, and full screen with Esc.
#include "QGestureEditWindow.h"
#include "QGestureSubject.h"
#include "QZVGOGestureWidget.h"
#include "QNineGridsAlignmentWgt.h"
#include "QTextWatermarkWgt.h"
#include "QWatermarkDlgEx.h"
#include "QWatermarkViewWgt.h"
#include "QZVBaseButton.h"
#include "QZVCheckBox.h"
#include "QZVLineEdit.h"
#include "QZVRadioButton.h"
#include "WatermarkTestSettings.h"

#include <QApplication>
#include <QMap>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

using wmtest::WatermarkTest;

namespace {

// Values of the saved file, read by Python's XML parser in one run.
QMap<QString, QString> savedValues(const QString& file, const QStringList& keys)
{
    const QString script = QStringLiteral(
        "import sys, xml.etree.ElementTree as E\n"
        "root = E.parse(sys.argv[1]).getroot()\n"
        "for key in sys.argv[2:]:\n"
        "    e = next(root.iter(key), None)\n"
        "    print(key + '=' + ('' if e is None else (e.text or e.get('value', ''))))\n");
    const zvtest::RunResult r = zvtest::run("python3", QStringList{ "-c", script, file } + keys);
    QMap<QString, QString> values;
    // Only the first '=' separates key from value, so a text such as a=b comes back whole.
    // Trimming drops surrounding blanks, so the map can't show whether the file held any.
    for (const QString& line : QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts))
        values.insert(line.section('=', 0, 0), line.section('=', 1).trimmed());
    return values;
}

} // namespace

TEST_F(WatermarkTest, OkStoresTextAlignmentAndBackground)
{
    ZV_REQUIRE_PROGRAM("python3");
    int usage = 0;
    // The sender is static and its lambda refers to the local usage, so it must not outlive this
    // test; the last line clears it.
    QWatermarkDlgEx::setUsageSender([&usage](int e) { usage = e; });
    QWatermarkDlgEx dlg;
    EXPECT_EQ(dlg.m_wgtView->GetCanvasSize(), QSize(530, 298));
    EXPECT_EQ(dlg.gestureSubject()->getVideoWidth(), 530);
    EXPECT_EQ(dlg.gestureSubject()->getVideoHeight(), 298);
    dlg.m_wgtTextWMParams->m_teText->baseTextEdit()->setPlainText("Hello");
    QTest::mouseClick(dlg.m_wgtTextWMParams->m_wgtAlign->m_btnRT, Qt::LeftButton);
    QTest::mouseClick(dlg.m_rbLight, Qt::LeftButton);
    // The click on the image tab leaves 12 in usage; the text tab reports 11, as a later test
    // shows.
    QTest::mouseClick(dlg.m_btnImage, Qt::LeftButton);
    EXPECT_EQ(usage, 12);
    QTest::mouseClick(dlg.m_btnOK, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));

    const QMap<QString, QString> v =
        savedValues(save(), { "q_textwatermark.strText", "q_textwatermark.nAlign", "n_watermark_background",
                              "q_textwatermark.dPosX", "q_textwatermark.dPosY", "q_textwatermark.nMarginH",
                              "q_textwatermark.nWidth", "q_textwatermark.dScaleX" });
    EXPECT_EQ(v["q_textwatermark.strText"], "Hello");
    EXPECT_EQ(v["q_textwatermark.nAlign"], "2");
    EXPECT_EQ(v["n_watermark_background"], "1");
    // Alignment 2 is the top right cell, so the top edge of the box lies at 0 and its left edge is
    // whatever puts the right edge at 1.
    EXPECT_EQ(v["q_textwatermark.dPosY"].toDouble(), 0.0);
    const double width = v["q_textwatermark.nWidth"].toDouble();
    ASSERT_GT(width, 0);
    // W is the box width on the canvas: the text width plus a margin on both sides, scaled by a
    // percentage and rounded to whole pixels. With margin 5, width 60 and scale 50 the sum is 35 +
    // 0.5, cut to 35, and the expected position is 1 - 35 / 530, about 0.934.
    const double W =
        std::trunc((2 * v["q_textwatermark.nMarginH"].toDouble() + width) * v["q_textwatermark.dScaleX"].toDouble() / 100 +
                   0.5);
    EXPECT_NEAR(v["q_textwatermark.dPosX"].toDouble(), 1 - W / 530, 1e-6);
    QWatermarkDlgEx::setUsageSender(nullptr);
}

TEST_F(WatermarkTest, CancelAfterRemoveAllKeepsEverything)
{
    // The records are filled before the dialog is built because it loads them then: the dark
    // button found checked is background 2 coming in.
    settings->q_textwatermark.strText = "Kept";
    settings->q_imagewatermark.dScale = 55;
    settings->n_watermark_background = 2;
    QWatermarkDlgEx dlg;
    EXPECT_TRUE(dlg.m_rbDark->isChecked());
    // Removing the marks and picking another background may change only the dialog's own working
    // state until OK, so after Cancel the settings still read Kept, 55 and 2.
    QTest::mouseClick(dlg.m_btnRemove, Qt::LeftButton);
    QTest::mouseClick(dlg.m_rbLight, Qt::LeftButton);
    QTest::mouseClick(dlg.m_btnCancel, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), int(QDialog::Rejected));
    EXPECT_EQ(settings->textWatermark().strText, "Kept");
    EXPECT_DOUBLE_EQ(settings->imageWatermark().dScale, 55);
    EXPECT_EQ(settings->n_watermark_background, 2);
}

TEST_F(WatermarkTest, EscLeavesFullScreenThenCancels)
{
    QWatermarkDlgEx dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg, 20000));
    QTest::mouseClick(dlg.m_btnFullScreen, Qt::LeftButton);
    // A change of window state may arrive later through the event loop, so the test polls for it
    // instead of checking at once.
    QTRY_VERIFY_WITH_TIMEOUT(dlg.isFullScreen(), 20000);
    EXPECT_TRUE(dlg.m_btnOK->isHidden());
    // Esc depends on the state: in full screen it only restores the window, with its OK button and
    // its 850 x 620 size, and in the normal window it rejects the dialog.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isFullScreen(), 20000);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.m_btnOK->isHidden());
    EXPECT_EQ(dlg.size(), QSize(850, 620));
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), int(QDialog::Rejected));
}

TEST_F(WatermarkTest, DraggingAndResizingTheTextItemOnTheCanvas)
{
    // A hand-edited record with an empty text box: the page measures it again,
    // and nothing the editor does may store an infinite or undefined number.
    settings->q_textwatermark.strText = "Hello";
    settings->q_textwatermark.nWidth = 0;
    settings->q_textwatermark.nHeight = 0;
    settings->q_textwatermark.nAlign = 8;
    QWatermarkDlgEx dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg, 20000));
    // This points into the page's working record, so the checks below see the effect of a drag
    // before OK is clicked.
    WatermarkTextSetting* t = dlg.m_wgtTextWMParams->GetWatermarkTextSetting();
    ASSERT_GT(t->nHeight, 0);
    QWidget* area = dlg.editWindow()->getGestureWidget();
    const GestureItem item = dlg.gestureSubject()->CreateTextItem();
    // Item geometry is in fractions of the canvas, so it is multiplied by the widget size to get a
    // mouse position. An item at x 0.4 with width 0.2 on an area 530 pixels wide has its centre at
    // 0.5 * 530 = 265.
    const QPoint centre(int((item.x + item.width / 2) * area->width()), int((item.y + item.height / 2) * area->height()));
    const double x0 = t->dPosX;
    const double y0 = t->dPosY;

    QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, centre);
    // The event is built by hand so that it names the left button as held; its own button is
    // NoButton because a move is neither press nor release. The item starts in the bottom right
    // cell, so a move up and left has room and both positions must drop.
    QMouseEvent move(QEvent::MouseMove, centre - QPoint(100, 50), area->mapToGlobal(centre - QPoint(100, 50)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &move);
    QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, centre - QPoint(100, 50));
    // A dragged item no longer belongs to a grid cell: the record goes to -1 and the picker on the
    // page is cleared with it.
    EXPECT_EQ(t->nAlign, -1);
    EXPECT_LT(t->dPosX, x0);
    EXPECT_LT(t->dPosY, y0);
    EXPECT_EQ(int(dlg.m_wgtTextWMParams->m_wgtAlign->GetCurrentAlignment()), -1);

    // Resize by the bottom-right corner.
    const GestureItem moved = dlg.gestureSubject()->CreateTextItem();
    // The corner comes from a freshly built item, since the drag has moved the text and a corner
    // taken earlier would miss it.
    const QPoint corner(int((moved.x + moved.width) * area->width()), int((moved.y + moved.height) * area->height()));
    const double scale0 = t->dScaleX;
    QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, corner);
    QMouseEvent grow(QEvent::MouseMove, corner + QPoint(40, 20), area->mapToGlobal(corner + QPoint(40, 20)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &grow);
    QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, corner + QPoint(40, 20));
    EXPECT_GT(t->dScaleX, scale0);

    QTest::mouseClick(dlg.m_btnOK, Qt::LeftButton);
    const QString xml = zvtest::readFile(save());
    ASSERT_FALSE(xml.isEmpty());
    // The quotes in the pattern tie it to a whole attribute value such as "-inf" or "NaN", so a
    // word that merely contains inf doesn't match.
    EXPECT_FALSE(xml.contains(QRegularExpression("\"-?(inf|nan)\"", QRegularExpression::CaseInsensitiveOption)));
    EXPECT_EQ(settings->textWatermark().nAlign, -1);
}

TEST_F(WatermarkTest, PickingTheImageItemSwitchesTabsWithoutUsageEvent)
{
    int usage = 0;
    QWatermarkDlgEx::setUsageSender([&usage](int e) { usage = e; });
    settings->q_imagewatermark.strImagePath = picture(200, 100);
    settings->q_imagewatermark.nWidth = 200;
    settings->q_imagewatermark.nHeight = 100;
    QWatermarkDlgEx dlg;
    EXPECT_TRUE(dlg.m_btnText->isChecked());
    // Selecting through the subject makes the dialog switch pages without a click on a tab. Usage
    // is reported for the click, so the number stays 0 here and becomes 11 only with the click
    // below.
    dlg.gestureSubject()->setSelectItem(dlg.gestureSubject()->CreateImageItem());
    EXPECT_TRUE(dlg.m_btnImage->isChecked());
    EXPECT_FALSE(dlg.m_btnImage->isEnabled());
    EXPECT_TRUE(dlg.m_wgtTextWMParams->isHidden());
    EXPECT_EQ(usage, 0);
    QTest::mouseClick(dlg.m_btnText, Qt::LeftButton);
    EXPECT_EQ(usage, 11);
    QWatermarkDlgEx::setUsageSender(nullptr);
}

TEST_F(WatermarkTest, TilingTheTextDeselectsItsItem)
{
    settings->q_textwatermark.strText = "Tiles";
    QWatermarkDlgEx dlg;
    QList<int> selections;
    QObject::connect(dlg.gestureSubject(), &QBaseGestureSubject::emitItemSelectChanged,
                     [&selections](QList<GestureItem> items) { selections << items.size(); });
    dlg.m_wgtTextWMParams->m_chkTiled->setChecked(true);
    ASSERT_FALSE(selections.isEmpty());
    // Ticking the box may announce the selection more than once, so only the last announcement
    // counts, and it must carry no items.
    EXPECT_EQ(selections.last(), 0);
    QList<GestureItem> hit;
    dlg.gestureSubject()->getPlayTimeItem(hit);
    EXPECT_TRUE(hit.isEmpty());
}

TEST_F(WatermarkTest, CanvasShowsThroughTheEditWindow)
{
    QWatermarkDlgEx dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg, 20000));
    const QImage shot = dlg.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage canvas = dlg.m_wgtView->canvasImage();
    const qreal dpr = shot.devicePixelRatio();
    // The 530 x 298 picture sits 5 pixels down in the 530 x 309 canvas widget at (28, 153).
    for (const QPoint p : { QPoint(5, 5), QPoint(15, 5), QPoint(300, 100) }) {
        // The grab is measured in device pixels, so the logical point is multiplied by the ratio.
        // Canvas point (300, 100) is window point (328, 258), which is pixel (656, 516) at a ratio
        // of 2.
        const QColor shown = shot.pixelColor(int((28 + p.x()) * dpr), int((153 + 5 + p.y()) * dpr));
        EXPECT_EQ(shown.alpha(), 255) << p.x();
        EXPECT_EQ(shown.rgb(), canvas.pixelColor(p).rgb()) << p.x();
    }
}

// The dialog left alone runs no timer (it woke the program 20 times a second): the
// preview's timer runs from a change until that change is drawn, within 50 ms.
TEST_F(WatermarkTest, ADialogLeftAloneRunsNoTimer)
{
    QWatermarkDlgEx dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg, 20000));
    const auto runningTimers = [&] {
        QStringList running;
        // findChildren searches the whole tree below the dialog, so timers owned by nested widgets
        // are found too. The owner's class name makes a failure readable.
        for (QTimer* t : dlg.findChildren<QTimer*>())
            if (t->isActive())
                running << t->parent()->metaObject()->className();
        return running;
    };
    // The drawing caused by opening the dialog has to finish first, or it could be counted as the
    // one redraw expected from the edit below.
    QTRY_VERIFY_WITH_TIMEOUT(runningTimers().isEmpty(), 20000);
    const int drawn = dlg.m_wgtView->redrawCount();
    dlg.m_wgtView->OnNeedUpdate(); // as the pages announce an edit
    EXPECT_TRUE(dlg.m_wgtView->redrawPending());
    QTRY_VERIFY_WITH_TIMEOUT(dlg.m_wgtView->redrawCount() == drawn + 1, 20000);
    EXPECT_FALSE(dlg.m_wgtView->redrawPending());
    EXPECT_TRUE(runningTimers().isEmpty()) << runningTimers().join(", ").toStdString();
}
