// The task editor as drawn: every text its controls show is drawn whole and
// in a colour apart from what is behind it (drop-downs closed and open, check
// boxes, radio buttons, labels, the length field).
#include "QProjectSetting.h"
#include "QRecordTaskInfo.h"
#include "QTaskEditDialog.h"
#include "QZVCheckBox.h"
#include "QZVComboBox.h"
#include "QZVProjectSetting.h"
#include "QZVRadioButton.h"
#include "QZVTimeEdit.h"
#include "ZvTestSupport.h"

#include <QAbstractItemView>
#include <QHash>
#include <QLabel>
#include <QPainter>

namespace {

// The columns holding pixels far from the area's commonest colour.
struct Ink
{
    int left = -1;
    int right = -1;
    QColor background;
    QColor text; // the pixel furthest from the background
    int width() const { return left < 0 ? 0 : right - left + 1; }
};

int distance(QRgb a, QRgb b)
{
    return qMax(qMax(qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b))), qAbs(qBlue(a) - qBlue(b)));
}

Ink inkIn(const QImage& picture, const QRect& area)
{
    const QImage img = picture.convertToFormat(QImage::Format_RGB32);
    const QRect r = area & img.rect();
    QHash<QRgb, int> counts;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[img.pixel(x, y)];
    Ink ink;
    QRgb bg = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most)
            most = it.value(), bg = it.key();
    ink.background = QColor(bg);
    int furthest = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const int far = distance(img.pixel(x, y), bg);
            if (far > furthest)
                furthest = far, ink.text = QColor(img.pixel(x, y));
            if (far >= 96) {
                if (ink.left < 0 || x < ink.left)
                    ink.left = x;
                ink.right = qMax(ink.right, x);
            }
        }
    return ink;
}

// How wide the whole text's ink is in this font and these colours.
int wholeTextInk(const QString& text, const QFont& font, const QColor& pen, const QColor& background)
{
    const QFontMetrics fm(font);
    QImage img(fm.horizontalAdvance(text) + 20, fm.height() + 4, QImage::Format_RGB32);
    img.fill(background);
    QPainter p(&img);
    p.setFont(font);
    p.setPen(pen);
    p.drawText(QRect(10, 2, img.width() - 20, fm.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
    p.end();
    return inkIn(img, img.rect()).width();
}

// The text drawn in `area` of `picture` is the whole text, in a colour far from its background.
void expectWholeText(const QImage& picture, const QRect& area, const QString& text, const QFont& font,
                     const char* what)
{
    const Ink ink = inkIn(picture, area);
    const int whole = wholeTextInk(text, font, ink.text, ink.background);
    EXPECT_GT(ink.width(), 0) << what << " \"" << text.toStdString() << "\": no text apart from the background "
                              << ink.background.name().toStdString();
    EXPECT_NEAR(ink.width(), whole, 1) << what << " \"" << text.toStdString() << "\" drawn cut short";
}

class TaskText : public zvtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        zvtest::TempHomeTest::SetUp();
        QZVProjectSetting::projectInstance()->setProDataConfig(new QProjectSetting);
    }
    void TearDown() override
    {
        QZVProjectSetting::projectInstance()->setProDataConfig(nullptr);
        zvtest::TempHomeTest::TearDown();
    }
};

} // namespace

TEST_F(TaskText, EditorTextsAreDrawnWholeAndReadable)
{
    QTaskEditDialog dlg;
    QRecordTaskInfo task;
    task.nc_record_type = 3;
    task.nc_stop_type = 0;
    task.llc_duration = 5000;
    dlg.setTaskInfo(task, true);
    dlg.show();
    zvtest::pumpEvents(100);

    // The closed drop-downs with every row chosen in turn, and with the focus.
    for (QZVComboBox* box : {dlg.m_cmbScreen, dlg.m_cmbAudio, dlg.m_cmbComplete}) {
        for (int row = 0; row < box->count(); ++row) {
            box->setCurrentIndex(row);
            for (bool focus : {false, true}) {
                if (focus)
                    box->setFocus();
                const QImage shot = box->grab().toImage();
                // Inside the frame; the arrow sits in the last 24 pixels.
                expectWholeText(shot, QRect(3, 3, box->width() - 27, box->height() - 6), box->itemText(row),
                                box->font(), qPrintable(box->objectName()));
            }
        }
        dlg.setFocus();
    }

    // The same lists open, with the current row highlighted.
    for (QZVComboBox* box : {dlg.m_cmbScreen, dlg.m_cmbAudio, dlg.m_cmbComplete}) {
        box->setCurrentIndex(box->count() - 1);
        box->showPopup();
        zvtest::pumpEvents(50);
        QAbstractItemView* view = box->view();
        ASSERT_TRUE(view->isVisible());
        const QImage shot = view->grab().toImage();
        for (int row = 0; row < box->count(); ++row) {
            const QRect r = view->visualRect(view->model()->index(row, 0));
            expectWholeText(shot, r.translated(view->viewport()->pos()), box->itemText(row), box->font(),
                            qPrintable(box->objectName() + " row"));
        }
        box->hidePopup();
    }

    const QImage face = dlg.grab().toImage();
    auto inDialog = [&](QWidget* w, int fromLeft) {
        return QRect(w->mapTo(&dlg, QPoint(fromLeft, 0)), QSize(w->width() - fromLeft, w->height()));
    };
    for (QZVCheckBox* box : {dlg.m_chkScreen, dlg.m_chkAuido, dlg.m_chkLoop})
        expectWholeText(face, inDialog(box, box->checkRect().width() + 2), box->text(), box->font(), "check box");
    for (QZVRadioButton* rb : {dlg.m_rbDuration, dlg.m_rbStopTime, dlg.m_rbStopRecord})
        expectWholeText(face, inDialog(rb, rb->QZVBaseBoxDraw::checkRect().width() + 2), rb->text(), rb->font(),
                        "radio button");
    for (QLabel* l : {dlg.m_labName, dlg.m_labStartTime, dlg.m_labComplete, dlg.m_labEndRecord})
        expectWholeText(face, inDialog(l, 0), l->text(), l->font(), "label");
    // The length field without its arrows.
    QZVDateTimeEdit* length = dlg.m_timeEditDuration;
    expectWholeText(face, QRect(length->mapTo(&dlg, QPoint(0, 0)), QSize(length->width() - 20, length->height())),
                    length->text(), length->font(), "length");
}
