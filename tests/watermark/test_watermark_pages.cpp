// The text and image pages over their private copies of the records.
#include "QImageWatermarkWgt.h"
#include "QNineGridsAlignmentWgt.h"
#include "QTextWatermarkWgt.h"
#include "QZVBaseButton.h"
#include "QZVBaseSlider.h"
#include "QZVCheckBox.h"
#include "QZVLineEdit.h"
#include "QZVSDComboBox.h"
#include "QZVSpinBox.h"
#include "WatermarkTestSettings.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using wmtest::WatermarkTest;

namespace {

// Returns false if the window isn't active within 20 seconds or the widget doesn't take the focus.
// The window is activated first because a widget has the keyboard focus only inside the active
// window.
bool giveFocus(QWidget* window, QWidget* w)
{
    window->show();
    QApplication::setActiveWindow(window);
    if (!QTest::qWaitForWindowActive(window, 20000))
        return false;
    w->setFocus(Qt::MouseFocusReason);
    return w->hasFocus();
}

} // namespace

TEST_F(WatermarkTest, TextPageOpacityAndSpacingPairs)
{
    QTextWatermarkWgt page;
    WatermarkTextSetting* t = page.GetWatermarkTextSetting();
    // The box holds percent and the record a value up to 255: 50 percent is 127.5, stored as 128,
    // and 128 from the slider is 50.2 percent, shown as 50.
    page.m_sbOpacity->setValue(50);
    EXPECT_EQ(t->setting.alpha, 128);
    page.m_sliderOpacity->setValue(128.0);
    EXPECT_EQ(page.m_sbOpacity->value(), 50);
    page.m_chkTiled->setChecked(true);
    // Box and slider need not show the same number here: the record takes the box's 30 as it is,
    // while the slider stands at 20.
    page.m_sbStaggered->setValue(30);
    EXPECT_EQ(t->nTileStaggered, 30);
    EXPECT_DOUBLE_EQ(page.m_sliderStaggered->value(), 20.0);
}

TEST_F(WatermarkTest, TextPageTypedSizeIsClampedOnceAndListGrows)
{
    QTextWatermarkWgt page;
    page.resize(268, 513);
    WatermarkTextSetting* t = page.GetWatermarkTextSetting();
    ASSERT_TRUE(giveFocus(&page, page.m_cmbSize));
    // Text set in the line edit isn't applied yet; the click near the page's lower edge ends the
    // edit. Then 3 is raised to 6, and the scale becomes that size in percent of the base point
    // size: 600 / dPointSize, or 50 for a base of 12.
    page.m_cmbSize->lineEdit()->setText("3");
    // The spy starts after the typing, so it counts only what committing the size sends.
    QSignalSpy redraw(&page, &QTextWatermarkWgt::emitUpdateWatermarkText);
    QTest::mouseClick(&page, Qt::LeftButton, {}, QPoint(5, page.height() - 5));
    EXPECT_EQ(page.m_cmbSize->currentText(), "6");
    EXPECT_DOUBLE_EQ(t->dScaleX, 600 / t->dPointSize);
    EXPECT_DOUBLE_EQ(t->dScaleY, t->dScaleX);
    EXPECT_EQ(redraw.count(), 1);
    ASSERT_TRUE(giveFocus(&page, page.m_cmbSize));
    // This 3 also becomes 6, which is the size already in force, so no second redraw is sent.
    page.m_cmbSize->lineEdit()->setText("3");
    QTest::mouseClick(&page, Qt::LeftButton, {}, QPoint(5, page.height() - 5));
    EXPECT_EQ(redraw.count(), 1);

    // A size the list lacks is appended at its end and selected.
    t->dScaleX = 13 * 100.0 / t->dPointSize;
    // The page works the size out from the scale. With a base of 20 points, 13 is stored as 65
    // percent and read back as 20 * 65 / 100 = 13.
    page.OnUpdateFontSizeVal();
    EXPECT_EQ(page.m_cmbSize->currentIndex(), page.m_cmbSize->count() - 1);
    EXPECT_EQ(page.m_cmbSize->currentText(), "13");
}

TEST_F(WatermarkTest, TextPageMeasuresVerticalTextAndTiling)
{
    QTextWatermarkWgt page;
    WatermarkTextSetting* t = page.GetWatermarkTextSetting();
    QSignalSpy shown(&page, &QTextWatermarkWgt::emitShowTextGestureRect);
    page.m_teText->baseTextEdit()->setPlainText("ABC");
    EXPECT_EQ(shown.count(), 1);
    EXPECT_FALSE(page.m_btnDel->isHidden());
    QTest::mouseClick(page.m_btnVertically, Qt::LeftButton);
    // Vertical text stacks its characters, so the box is one line height wide and one line height
    // per character tall, three for ABC. The font is built from the record's own name and size, so
    // the expected numbers follow the fonts of the machine.
    QFont font(t->strFontName);
    font.setPointSizeF(t->dPointSize);
    const int line = QFontMetrics(font).height();
    EXPECT_EQ(t->nWidth, line);
    EXPECT_EQ(t->nHeight, 3 * line);

    // Tiled text has no single place, so the nine-grid is disabled while the spacing controls are
    // enabled; unticking swaps them back.
    page.m_chkTiled->setChecked(true);
    EXPECT_TRUE(t->bTiled);
    EXPECT_FALSE(page.m_wgtAlign->isEnabled());
    EXPECT_TRUE(page.m_sliderSpace->isEnabled());
    EXPECT_TRUE(page.m_sbStaggered->isEnabled());
    page.m_chkTiled->setChecked(false);
    EXPECT_TRUE(page.m_wgtAlign->isEnabled());
    EXPECT_FALSE(page.m_sbSpace->isEnabled());
}

TEST_F(WatermarkTest, ImagePageFirstPictureReplaceDeleteAndBadFile)
{
    QString next;
    // The chooser stands in for the file dialog and reads next at each click, so assigning next
    // selects the coming file. It is static and refers to a local, hence the reset at the end.
    QImageWatermarkWgt::setFileChooser([&next](QWidget*, const QString&, const QString&) { return next; });
    QImageWatermarkWgt page;
    page.SetCanvasSize(QSize(530, 298));
    WatermarkImageSetting* s = page.GetWatermarkImageSetting();
    QSignalSpy added(&page, &QImageWatermarkWgt::emitNewAddImage);

    next = picture(1920, 1080, "big.png");
    QTest::mouseClick(page.m_btnImage, Qt::LeftButton);
    EXPECT_EQ(s->strImagePath, next);
    EXPECT_EQ(s->nWidth, 1920);
    EXPECT_EQ(s->nHeight, 1080);
    // A first picture is scaled to half the canvas width: 265 of 530 pixels for a width of 1920 is
    // about 13.8 percent.
    EXPECT_DOUBLE_EQ(s->dScale, 100 * 0.5 * 530 / 1920);
    EXPECT_EQ(added.count(), 1);

    // A replacement updates path and size but keeps scale, alignment and angle, and isn't
    // announced as new. At 13.8 percent the 300 pixel picture is about 41 pixels wide.
    s->nAlign = 2;
    s->setting.angle = 45;
    next = picture(300, 200, "other.png");
    QTest::mouseClick(page.m_btnImage, Qt::LeftButton);
    EXPECT_EQ(s->nWidth, 300);
    EXPECT_DOUBLE_EQ(s->dScale, 100 * 0.5 * 530 / 1920);
    EXPECT_EQ(s->nAlign, 2);
    EXPECT_EQ(s->setting.angle, 45);
    EXPECT_EQ(added.count(), 1);

    const QString bad = homePath() + "/bad.png";
    zvtest::writeFile(bad, "not a picture");
    next = bad;
    QTest::mouseClick(page.m_btnImage, Qt::LeftButton);
    EXPECT_EQ(s->strImagePath, homePath() + "/other.png");

    QTest::mouseClick(page.m_btnDel, Qt::LeftButton);
    EXPECT_TRUE(s->strImagePath.isEmpty());
    // Deleting empties the path but keeps the size, so a width above 0 doesn't mean that there is
    // a picture.
    EXPECT_EQ(s->nWidth, 300);
    EXPECT_TRUE(page.m_btnDel->isHidden());
    QImageWatermarkWgt::setFileChooser(nullptr);
}

TEST_F(WatermarkTest, ImagePageWithoutCanvasStartsAtFullSize)
{
    QImageWatermarkWgt::setFileChooser(
        [this](QWidget*, const QString&, const QString&) { return picture(800, 600); });
    // This page is never given a canvas size, so there is no width to take half of and the first
    // picture starts at 100 percent, whatever the shared record says.
    QImageWatermarkWgt page;
    settings->q_imagewatermark.dScale = 37;
    QTest::mouseClick(page.m_btnImage, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(page.GetWatermarkImageSetting()->dScale, 100.0);
    QImageWatermarkWgt::setFileChooser(nullptr);
}

TEST_F(WatermarkTest, ImagePageLoadRoundsThroughItsControls)
{
    // Loading passes the stored opacity through the controls, which can shift it: 201 is 78.8
    // percent, shown as 78, and 78 percent of 255 is 198.9, kept as 199. 200 is 78.4 percent, also
    // shown as 78, but stays 200.
    const struct {
        int stored, shown, kept;
    } rows[] = { { 201, 78, 199 }, { 200, 78, 200 } };
    for (const auto& row : rows) {
        settings->q_imagewatermark.setting.alpha = row.stored;
        QImageWatermarkWgt page;
        EXPECT_EQ(page.m_sbOpacity->value(), row.shown) << row.stored;
        EXPECT_EQ(page.GetWatermarkImageSetting()->setting.alpha, row.kept) << row.stored;
    }
    QImageWatermarkWgt page;
    // At the top end the box reads 399 while slider and record hold 400, so the box must not write
    // its number back.
    page.m_sliderSize->setValue(400.0);
    EXPECT_DOUBLE_EQ(page.m_sliderSize->value(), 400.0);
    EXPECT_EQ(page.m_sbSize->value(), 399);
    EXPECT_DOUBLE_EQ(page.GetWatermarkImageSetting()->dScale, 400.0);
}

// The pairs both pages share write each page's own fields and signals; the
// opacity box puts the text page's slider half a step higher than the image's.
TEST_F(WatermarkTest, SharedPairsWriteEachPagesOwnFields)
{
    QTextWatermarkWgt text;
    QSignalSpy textRotate(&text, &QTextWatermarkWgt::emitUpdateTextRotate);
    QSignalSpy textGeometry(&text, &QTextWatermarkWgt::emitUpdateTextGeometry);
    text.m_sbOpacity->setValue(50);
    EXPECT_DOUBLE_EQ(text.m_sliderOpacity->value(), 128.0);
    text.m_sliderRotate->setValue(44.6);
    EXPECT_EQ(text.m_sbRotate->value(), 45);
    EXPECT_EQ(text.GetWatermarkTextSetting()->nAngle, 45);
    EXPECT_EQ(textRotate.count(), 1);
    text.m_chkTiled->setChecked(true);
    EXPECT_EQ(textGeometry.count(), 1);

    QImageWatermarkWgt image;
    QSignalSpy imageRotate(&image, &QImageWatermarkWgt::emitUpdateImageRotate);
    QSignalSpy imageRedraw(&image, &QImageWatermarkWgt::emitUpdateWatermarkImage);
    image.m_sbOpacity->setValue(50);
    EXPECT_DOUBLE_EQ(image.m_sliderOpacity->value(), 127.5);
    EXPECT_EQ(image.GetWatermarkImageSetting()->setting.alpha, 128);
    image.m_sbRotate->setValue(90);
    EXPECT_DOUBLE_EQ(image.m_sliderRotate->value(), 90.0);
    EXPECT_EQ(image.GetWatermarkImageSetting()->setting.angle, 90);
    EXPECT_EQ(imageRotate.count(), 1);
    image.m_sliderSpace->setValue(12.4);
    EXPECT_EQ(image.m_sbSpace->value(), 12);
    EXPECT_EQ(image.GetWatermarkImageSetting()->nTileSpace, 12);
    // Opacity, rotation and spacing were each edited once, and each edit asks for one redraw
    // although two controls move.
    EXPECT_EQ(imageRedraw.count(), 3);
}
