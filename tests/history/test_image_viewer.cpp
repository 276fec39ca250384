// The image viewer and its bar: zoom limits and snapping, fitting, the wheel,
// editing state and the export question.
#include "QAskTipDlg.h"
#include "QImageControlWgt.h"
#include "QImageShowWgt.h"
#include "QScreenToolBox.h"
#include "QZVBaseButton.h"
#include "QZVBaseSlider.h"
#include "QZVCheckBox.h"
#include "QZVGraphicsPictureItem.h"
#include "QZVScreenDrawWidget.h"
#include "QZVSpinBox.h"
#include "ZvTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QWheelEvent>

namespace {

// A viewer with its bar inside a plain host, as the window places them.
struct ImageViewerFixture
{
    // Viewer and bar are children of the host, which deletes them when the fixture goes; no
    // destructor is needed.
    QWidget host;
    QImageShowWgt* viewer;
    QImageControlWgt* bar;

    ImageViewerFixture()
    {
        viewer = new QImageShowWgt(&host);
        bar = new QImageControlWgt(&host);
        host.resize(700, 460);
        viewer->setGeometry(0, 0, 700, 400);
        bar->setGeometry(0, 400, 700, 60);
        viewer->SetMargins(QMargins(8, 8, 8, 8));
        // Ties the two together: from here on the viewer's scale shows in the bar's label, and the
        // bar's zoom reaches the viewer.
        viewer->SetControlWidget(bar);
    }
    QString label() const { return bar->m_labScale->text(); }
};

// Sends one wheel event straight to the target. A delta of 120 is one notch forward and -120 one
// back. sendEvent returns after the event is handled, so the new scale can be checked on the next
// line.
void wheelOnViewer(QWidget* target, int delta)
{
    QWheelEvent e(QPointF(10, 10), target->mapToGlobal(QPoint(10, 10)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &e);
}

}  // namespace

TEST(ImageViewerBar, SliderSnapsAround100AndButtonsStopAtTheLimits)
{
    QImageControlWgt bar;
    QSignalSpy scales(&bar, &QImageControlWgt::emitScale);
    // A fraction times 400 is the percentage. 95.2 and 104.9 are pulled to 100, while 0.2375 gives
    // exactly 95 and stays, as does 106, so the snapping range lies between 95 and 106 with 95
    // itself left out.
    struct Case
    {
        double fraction;
        const char* label;
        double scale;
    };
    // The slider gives its thumb as a fraction of 400 %.
    const Case slides[] = {
        {95.2 / 400, "100%", 1.0}, {104.9 / 400, "100%", 1.0}, {0.2375, "95%", 0.95},
        {106.0 / 400, "106%", 1.06}, {0.5, "200%", 2.0},        {1.0, "400%", 4.0},
    };
    for (const Case& c : slides) {
        bar.OnSliderValChanged(c.fraction);
        SCOPED_TRACE(c.label);
        EXPECT_EQ(bar.m_labScale->text(), c.label);
        ASSERT_FALSE(scales.isEmpty());
        // Takes the latest signal, the one that holds the final scale, even if a row caused more
        // than one.
        EXPECT_NEAR(scales.takeLast().at(0).toDouble(), c.scale, 1e-9);
    }

    struct Step
    {
        int from;
        bool zoomIn;
        int to;
    };
    // A click moves by 20 and is then held between 1 and 400: 15 - 20 would be -5 and becomes 1,
    // and 390 + 20 would be 410 and becomes 400. From 1 the way up leads to 21, not back to a
    // round number.
    const Step steps[] = {{15, false, 1}, {21, false, 1}, {100, false, 80}, {390, true, 400}, {380, true, 400},
                          {1, true, 21}};
    for (const Step& s : steps) {
        bar.m_sbScale->setValue(s.from);
        (s.zoomIn ? bar.m_btnAdd : bar.m_btnSub)->click();
        EXPECT_EQ(bar.m_sbScale->value(), s.to) << s.from;
        EXPECT_EQ(bar.m_labScale->text(), QString::number(s.to) + "%");
        EXPECT_DOUBLE_EQ(scales.last().at(0).toDouble(), s.to / 100.0);
    }

    // A scale shown from code tells nobody and truncates the percent.
    scales.clear();
    // 0.0199 is 1.99 % and shows as 1; 2.567 is 256.7 % and shows as 256. The second argument,
    // false, keeps the signal back.
    bar.SetScale(0.0199, false);
    EXPECT_EQ(bar.m_labScale->text(), "1%");
    bar.SetScale(2.567, false);
    EXPECT_EQ(bar.m_labScale->text(), "256%");
    EXPECT_TRUE(scales.isEmpty());
}

TEST(ImageViewerBar, EditingSwapsTheButtonForTheToolBoxOnce)
{
    QImageControlWgt bar;
    bar.resize(600, 60);
    QSignalSpy grows(&bar, &QImageControlWgt::emitRefreshShowSize);
    // The bar is never shown here, so isVisible() would be false for all its children. isVisibleTo
    // tells whether a child would appear together with the bar.
    EXPECT_FALSE(bar.toolBox()->isVisibleTo(&bar));
    EXPECT_EQ(bar.toolBox()->toolType(), QScreenToolBox::ImageEditTool);
    bar.editButton()->click();
    EXPECT_TRUE(bar.isEditing());
    EXPECT_TRUE(bar.toolBox()->isVisibleTo(&bar));
    EXPECT_FALSE(bar.editButton()->isVisibleTo(&bar));
    // click() works on a hidden button as long as it is enabled. Neither this nor the repeated
    // call below changes the state, so the size signal stays at one.
    bar.editButton()->click();  // already editing
    bar.setIsEditing(true);
    EXPECT_EQ(grows.size(), 1);
    bar.setIsEditing(false);
    EXPECT_EQ(grows.size(), 2);
    EXPECT_FALSE(bar.toolBox()->isVisibleTo(&bar));
}

// Adds nothing to the base; it gives the viewer tests a temporary home for their pictures under a
// suite name of their own.
class ImageViewerTest : public zvtest::TempHomeTest
{
};

TEST_F(ImageViewerTest, FitsBetweenOneAndFourHundredPercentAndTheWheelStopsThere)
{
    ImageViewerFixture f;
    // The area inside the margins is 684 x 384.
    struct Case
    {
        int w, h;
        double scale;
    };
    // The scale is the smaller of 684 / w and 384 / h, held between 0.01 and 4. For 90000 x 10 the
    // width gives 0.0076, which is raised to 0.01; for 10 x 10 the height gives 38.4, which is cut
    // to 4.
    const Case fits[] = {{1368, 768, 0.5}, {10, 10, 4.0}, {90000, 10, 0.01}, {684, 100, 1.0}};
    for (const Case& c : fits) {
        const QString name = QString("/p%1x%2.png").arg(c.w).arg(c.h);
        const QString path = zvtest::writePicture(homePath() + name, QSize(c.w, c.h), QColor(30, 120, 200));
        ASSERT_FALSE(path.isEmpty());
        f.viewer->SetImage(path);
        SCOPED_TRACE(path.toStdString());
        EXPECT_NEAR(f.viewer->scale(), c.scale, 1e-9);
        // The viewer's number and the scale the view really draws with have to agree, while the
        // draw widget fills the area inside the margins at every scale.
        EXPECT_NEAR(f.viewer->drawWidget()->drawView()->viewScale(), c.scale, 1e-9);
        EXPECT_EQ(f.viewer->drawWidget()->geometry(), QRect(8, 8, 684, 384));
    }

    // At 400 % a forward step changes nothing; backward steps go by 0.06.
    f.viewer->SetImage(homePath() + "/p10x10.png");
    wheelOnViewer(f.viewer, 120);
    EXPECT_DOUBLE_EQ(f.viewer->scale(), 4.0);
    wheelOnViewer(f.viewer, -120);
    // One notch back: 4.0 - 0.06 = 3.94, which the bar shows as 394%.
    EXPECT_NEAR(f.viewer->scale(), 3.94, 1e-9);
    EXPECT_EQ(f.label(), "394%");
    wheelOnViewer(f.viewer, 120);
    EXPECT_NEAR(f.viewer->scale(), 4.0, 1e-9);
    // At 1 % a backward step changes nothing.
    f.viewer->SetImage(homePath() + "/p90000x10.png");
    wheelOnViewer(f.viewer, -120);
    EXPECT_DOUBLE_EQ(f.viewer->scale(), 0.01);
    wheelOnViewer(f.viewer, 120);
    // The step adds to the limit: 0.01 + 0.06 = 0.07.
    EXPECT_NEAR(f.viewer->scale(), 0.07, 1e-9);

    // The bar's zoom reaches the view, never below 1 %.
    f.bar->m_sbScale->setValue(250);
    EXPECT_DOUBLE_EQ(f.viewer->scale(), 2.5);
    f.viewer->OnSetScale(0.001);
    EXPECT_DOUBLE_EQ(f.viewer->scale(), 0.01);
}

TEST_F(ImageViewerTest, CancelDropsDrawingsAndExportAsksFirst)
{
    ImageViewerFixture f;
    const QString path = zvtest::writePicture(homePath() + "/shot.png", QSize(200, 100), QColor(30, 120, 200));
    f.viewer->SetImage(path);
    QZVScreenDrawScene* scene = f.viewer->drawWidget()->drawScene();
    f.bar->setIsEditing(true);
    QZVGraphicsItemInfo rect;
    rect.itemType = QZVItemKind::Rect;
    rect.rect = QRectF(0, 0, 40, 20);
    // Placed relative to the picture, so the 40 x 20 rectangle lies wholly inside its 200 x 100
    // area and shows up in the export.
    rect.pos = scene->getPictureItem()->pos() + QPointF(10, 10);
    scene->addItemByInfo(rect, true);
    ASSERT_EQ(scene->drawItemCount(), 1);

    // A click on a disabled button does nothing. The dialog would then never open, and the
    // prepared answer would wait for it in vain.
    ASSERT_TRUE(f.bar->toolBox()->exportButton()->isEnabled());
    QSignalSpy exports(f.viewer, &QImageShowWgt::emitExport);
    // Declined: nothing goes out.
    zvtest::answerNextModal<QAskTipDlg>([](QAskTipDlg* dlg) { dlg->buttons().first()->click(); });
    f.bar->toolBox()->exportButton()->click();
    EXPECT_TRUE(exports.isEmpty());
    // Accepted with the box ticked: true and the edited picture.
    zvtest::answerNextModal<QAskTipDlg>([](QAskTipDlg* dlg) {
        // The tick has to come first, because the second click closes the dialog. Its state
        // arrives as the first argument of the signal.
        dlg->askCheckBox()->click();
        dlg->buttons().last()->click();
    });
    f.bar->toolBox()->exportButton()->click();
    ASSERT_EQ(exports.size(), 1);
    EXPECT_TRUE(exports.first().at(0).toBool());
    const QImage edited = exports.first().at(1).value<QImage>();
    // The viewer shows this picture enlarged, at 684 / 200 = 3.42, yet the export has the
    // picture's own size.
    EXPECT_EQ(edited.size(), QSize(200, 100));
    int drawn = 0;  // pixels of the rectangle's outline
    for (int y = 0; y < edited.height(); ++y)
        for (int x = 0; x < edited.width(); ++x)
            drawn += edited.pixelColor(x, y) != QColor(30, 120, 200);
    // The outline of 40 x 20 is about 120 pixels long. More than 40 changed pixels show that it
    // was drawn, and fewer than 5000 show that the rest of the picture kept its colour.
    EXPECT_GT(drawn, 40);
    EXPECT_LT(drawn, 200 * 100 / 4);

    // Cancel removes the drawings and ends editing in one step, but the picture itself stays
    // loaded.
    f.bar->toolBox()->cancelButton()->click();
    EXPECT_EQ(scene->drawItemCount(), 0);
    EXPECT_FALSE(f.bar->isEditing());
    EXPECT_FALSE(f.bar->toolBox()->isVisibleTo(&f.host));
    EXPECT_EQ(f.viewer->imagePath(), path);
}
