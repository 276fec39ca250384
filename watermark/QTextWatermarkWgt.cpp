/*
 * Drives the dialog page for a text watermark on a private WatermarkTextSetting, copied from the
 * project settings in InitCtrl() and written back only by Save(). Slots store the edit, call
 * CalcTextSize() where the text's extent may change, then emit the repaint signal, so the measured
 * size is current when listeners draw. The font size the user sees is not stored as such: it is
 * the base dPointSize times a percentage scale, and applySize() and selectSize() convert between
 * the two. Values changed outside the page come back through OnUpdateCtrlsVal() and
 * OnUpdateFontSizeVal() with signals blocked.
 */
#include "QTextWatermarkWgt.h"

#include "QColorButton.h"
#include "QInitCtrlStyle.h"
#include "QNineGridsAlignmentWgt.h"
#include "QProjectSetting.h"
#include "QUiAnyUtiliy.h"
#include "QZVBaseButton.h"
#include "QZVBaseSlider.h"
#include "QZVCheckBox.h"
#include "QZVLineEdit.h"
#include "QZVSDComboBox.h"
#include "QZVSpinBox.h"

#include <QColorDialog>
#include <QFontMetrics>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace {

// Shared by all text pages and empty until setColorChooser() fills it. OnBtnColor() opens
// QColorDialog as long as it is empty.
QTextWatermarkWgt::ColorChooser& textPageChooser()
{
    static QTextWatermarkWgt::ColorChooser chooser;
    return chooser;
}

// The sizes offered in the list. Others can be typed, and selectSize() appends a size that is
// missing here.
const int kTextPageSizes[] = { 6,  7,  8,  9,  10, 11,  12,  14,  16,  18,  20,  22,  24,  26,  28,  36,  48, 72,
                               80, 88, 96, 104, 120, 144, 200, 250, 300, 350, 400, 500, 600, 700, 800, 900, 1000 };

} // namespace

void QTextWatermarkWgt::setColorChooser(ColorChooser chooser)
{
    textPageChooser() = std::move(chooser);
}

// The opacity spin box sets its slider half a step up, unrounded.
QTextWatermarkWgt::QTextWatermarkWgt(QWidget* parent) : QBaseWatermarkPageWgt(parent, 0.5)
{
    InitCtrl();
}

// The record belongs to the page, and pointers handed out by pageFields() end with it.
QTextWatermarkWgt::~QTextWatermarkWgt()
{
    delete m_setting;
    m_setting = nullptr;
}

// Returns addresses inside the record, in the order PageFields expects. The angle is nAngle here,
// not a member of the nested setting as on the image page. Before the record exists the result is
// empty.
QBaseWatermarkPageWgt::PageFields QTextWatermarkWgt::pageFields()
{
    if (!m_setting)
        return {};
    return { &m_setting->setting.alpha, &m_setting->nAngle,  &m_setting->nTileSpace,
             &m_setting->nTileStaggered, &m_setting->bTiled, &m_setting->nAlign };
}

void QTextWatermarkWgt::InitCtrl()
{
    m_labText = named(new QLabel(this), "m_labText");
    m_teText = named(new QZVTextEdit(this), "m_teText");
    m_btnDel = named(new QZVBaseButton(this), "m_btnDel");
    m_labStyle = named(new QLabel(this), "m_labStyle");
    m_cmbFont = named(new QZVSDComboBox(this), "m_cmbFont");
    m_cmbSize = named(new QZVSDComboBox(this), "m_cmbSize");
    m_btnColor = named(new QColorButton(this), "m_btnColor");
    m_btnBold = named(new QZVBaseButton(this), "m_btnBold");
    m_btnItalic = named(new QZVBaseButton(this), "m_btnItalic");
    m_btnUnderLine = named(new QZVBaseButton(this), "m_btnUnderLine");
    m_btnDeleteLine = named(new QZVBaseButton(this), "m_btnDeleteLine");
    m_btnVertically = named(new QZVBaseButton(this), "m_btnVertically");
    m_labOpacity = named(new QLabel(this), "m_labOpacity");
    m_sliderOpacity = named(new QZVBaseSlider(this), "m_sliderOpacity");
    m_sbOpacity = named(new QZVSpinBox(this), "m_sbOpacity");
    m_labRotate = named(new QLabel(this), "m_labRotate");
    m_sliderRotate = named(new QZVBaseSlider(this), "m_sliderRotate");
    m_sbRotate = named(new QZVSpinBox(this), "m_sbRotate");
    m_labPosition = named(new QLabel(this), "m_labPosition");
    m_wgtAlign = named(new QNineGridsAlignmentWgt(this), "m_wgtAlign");
    m_chkTiled = named(new QZVCheckBox(this), "m_chkTiled");
    m_labSpace = named(new QLabel(this), "m_labSpace");
    m_sliderSpace = named(new QZVBaseSlider(this), "m_sliderSpace");
    m_sbSpace = named(new QZVSpinBox(this), "m_sbSpace");
    m_labStaggered = named(new QLabel(this), "m_labStaggered");
    m_sliderStaggered = named(new QZVBaseSlider(this), "m_sliderStaggered");
    m_sbStaggered = named(new QZVSpinBox(this), "m_sbStaggered");

    // Fills in texts and tooltips on the controls, so they must all have been created by now.
    retranslateUi();
    QInitCtrlStyle::InitZVSDCombox(m_cmbFont, 143, 24);
    QInitCtrlStyle::InitZVSDCombox(m_cmbSize, 72, 24);
    m_cmbFont->setMaxVisibleItems(20);
    m_cmbSize->setMaxVisibleItems(20);
    // A combo box has no line edit until it is editable, so this has to precede the validator and
    // the connection below.
    m_cmbSize->setEditable(true);
    // The validator admits 1 to 5 although the smallest size used is 6; OnFontSizeEditFinished()
    // raises those values. The combo box is the validator's parent and deletes it.
    m_cmbSize->lineEdit()->setValidator(new QIntValidator(1, 1000, m_cmbSize));
    connect(m_cmbSize->lineEdit(), &QLineEdit::editingFinished, this, &QTextWatermarkWgt::OnFontSizeEditFinished);

    initSharedCtrls("/image/WatermarkDlg/btn_text_align.png");
    QInitCtrlStyle::InitTextEdit(m_teText);

    m_btnColor->resize(18, 18);
    m_btnColor->SetBackgroundColor(Qt::white, false);
    m_btnColor->SetForegroundColor(Qt::black, false);
    m_btnColor->SetBorderWidth(2);

    // One table supplies both the pictures and the click connections. The five buttons share
    // OnBtnFont(), so a new style also needs a branch there.
    const std::pair<QZVBaseButton*, const char*> styles[] = {
        { m_btnBold, "/image/WatermarkDlg/btn_bold.png" },
        { m_btnItalic, "/image/WatermarkDlg/btn_italic.png" },
        { m_btnUnderLine, "/image/WatermarkDlg/btn_underline.png" },
        { m_btnDeleteLine, "/image/WatermarkDlg/btn_strikeout.png" },
        { m_btnVertically, "/image/WatermarkDlg/btn_vertical.png" },
    };
    for (const auto& s : styles) {
        s.first->setButtonImage(pageResource(s.second), true);
        s.first->setCheckable(true);
    }

    m_cmbFont->addItems(QUiAnyUtiliy::familieNames());
    for (int size : kTextPageSizes)
        m_cmbSize->addItem(QString::number(size));

    // These slots do not follow the on_<name>_<signal> pattern, so connectSlotsByName() would not
    // find them and they are connected by hand.
    connect(m_btnColor, &QAbstractButton::clicked, this, &QTextWatermarkWgt::OnBtnColor);
    for (const auto& s : styles)
        connect(s.first, &QAbstractButton::clicked, this, &QTextWatermarkWgt::OnBtnFont);
    // The frame's text signal carries the plain text; the slot reads it back.
    connect(m_teText, &QZVTextEdit::textChanged, this, [this](QString) { on_m_teText_textChanged(); });
    // Runs once the controls are named and before the record is created; slots called in between
    // find m_setting null and return.
    QMetaObject::connectSlotsByName(this);

    const QProjectSetting* central = QProjectSetting::installed();
    // The page edits this copy, or a default record when no project settings are installed.
    m_setting = central ? new WatermarkTextSetting(central->textWatermark()) : new WatermarkTextSetting();
    InitCtrlValue();
}

void QTextWatermarkWgt::retranslateUi()
{
    retranslateSharedCtrls();
    QInitCtrlStyle::InitLabel(m_labText, 0, 0, 12, QObject::tr("Text watermark:"), true);
    QInitCtrlStyle::InitLabel(m_labStyle, 0, 0, 12, QObject::tr("Style:"), true);
    if (QZVBaseTextEdit* inner = m_teText->baseTextEdit())
        inner->setCustomPlaceholderText(QObject::tr("Please enter text."));
    m_btnBold->setToolTip(QObject::tr("Bold"));
    m_btnItalic->setToolTip(QObject::tr("Italic"));
    m_btnUnderLine->setToolTip(QObject::tr("Underline"));
    m_btnDeleteLine->setToolTip(QObject::tr("Strikeout"));
    m_btnVertically->setToolTip(QObject::tr("Vertical"));
}

// Selects a size, adding it at the end of the list if it is missing: 33 is appended after 1000 the
// first time and found there later. setCurrentIndex() does not raise activated, so
// on_m_cmbSize_activated() does not run and the scale is not recomputed.
void QTextWatermarkWgt::selectSize(int size)
{
    const QString text = QString::number(size);
    int index = m_cmbSize->findText(text, Qt::MatchExactly);
    if (index < 0) {
        m_cmbSize->addItem(text);
        index = m_cmbSize->count() - 1;
    }
    m_cmbSize->setCurrentIndex(index);
}

// Loads the controls from the record and also completes the record where a font name or size is
// missing or unusable.
void QTextWatermarkWgt::InitCtrlValue()
{
    if (!m_setting)
        return;
    loadSharedSliders();
    loadSharedBoxes();
    m_btnColor->SetForegroundColor(QColor::fromRgba(m_setting->colorText), true);
    m_btnBold->setChecked(m_setting->setting.bold != 0);
    m_btnItalic->setChecked(m_setting->setting.italic != 0);
    m_btnUnderLine->setChecked(m_setting->setting.underline != 0);
    m_btnDeleteLine->setChecked(m_setting->setting.strikeout != 0);
    m_btnVertically->setChecked(m_setting->bVertically);
    loadPlacement();

    int font = 0;
    if (!m_setting->strFontName.isEmpty()) {
        // findText() returns -1 for a font that is not in the list, and max() turns that into the
        // first entry.
        font = std::max(0, m_cmbFont->findText(m_setting->strFontName, Qt::MatchExactly));
    } else {
        // With no stored name the choice is Arial Unicode MS, then Arial, then the first family in
        // the list.
        font = m_cmbFont->findText("Arial Unicode MS", Qt::MatchExactly);
        if (font < 0)
            font = std::max(0, m_cmbFont->findText("Arial", Qt::MatchExactly));
    }
    // The record takes over the name actually shown, so text is measured with the font the user
    // sees. An empty list leaves the stored name alone and avoids selecting an entry that does not
    // exist.
    if (m_cmbFont->count() > 0) {
        m_cmbFont->setCurrentIndex(font);
        m_setting->strFontName = m_cmbFont->itemText(font);
    }
    if (m_setting->setting.fontSize <= 0)
        m_setting->setting.fontSize = 28;
    // The shown size is the base size times the scale, rounded to the nearest whole number: 28
    // points at 150 percent show 42, and 20 points at 112 percent give 22.4 and show 22.
    selectSize(int(std::trunc(m_setting->dPointSize * m_setting->dScaleX / 100.0 + 0.5)));
    // The text goes in last because its change signal leads to on_m_teText_textChanged(), which
    // measures it with the font and style settled above.
    m_teText->baseTextEdit()->setPlainText(m_setting->strText);
}

// Resets the page's own record and reloads the controls; the project settings change only with
// Save().
void QTextWatermarkWgt::Reset()
{
    if (!m_setting)
        return;
    m_setting->Reset();
    InitCtrlValue();
    emit emitUpdateWatermarkText();
}

// Hands the page's record to the project settings. With none installed the call does nothing.
void QTextWatermarkWgt::Save()
{
    if (!m_setting)
        return;
    if (QProjectSetting* central = QProjectSetting::installed())
        central->setTextWatermark(*m_setting);
}

// Measures the text at its base size and stores the result in nWidth and nHeight. dScaleX and
// dScaleY are left out, so listeners have to apply the scale themselves. A base size of zero or
// less keeps the default point size of QFont.
void QTextWatermarkWgt::CalcTextSize()
{
    if (!m_setting)
        return;
    QFont font(m_setting->strFontName);
    if (m_setting->dPointSize > 0)
        font.setPointSizeF(m_setting->dPointSize);
    font.setStyleName(m_setting->setting.bold ? QStringLiteral("Bold") : QStringLiteral("Normal"));
    font.setBold(m_setting->setting.bold != 0);
    font.setItalic(m_setting->setting.italic != 0);
    font.setUnderline(m_setting->setting.underline != 0);
    font.setStrikeOut(m_setting->setting.strikeout != 0);
    const QFontMetrics fm(font);
    // Vertical text is taken as one column of square cells, one per QChar: five characters at a
    // line height of 40 give 40 x 200. Line breaks count as cells too.
    if (m_setting->bVertically) {
        m_setting->nWidth = fm.height();
        m_setting->nHeight = int(m_setting->strText.size()) * fm.height();
    } else {
        const QSize size = fm.size(Qt::TextExpandTabs, m_setting->strText);
        m_setting->nWidth = size.width();
        m_setting->nHeight = size.height();
    }
    emit emitUpdateTextGeometry();
}

// Silences only the controls that OnUpdateCtrlsVal() sets, plus the size box. The flag does not
// nest, so one call with false ends the blocking.
void QTextWatermarkWgt::BlockCtrlsSignal(bool block)
{
    for (QObject* o : std::initializer_list<QObject*>{ m_wgtAlign, m_sliderRotate, m_sbRotate, m_cmbSize })
        o->blockSignals(block);
}

void QTextWatermarkWgt::on_m_teText_textChanged()
{
    if (!m_setting)
        return;
    // Must be read before the new text is stored, as it detects the step from empty to non-empty.
    // Only that step emits emitShowTextGestureRect(), and it does so after CalcTextSize() has
    // stored the new extent.
    const bool wasEmpty = m_setting->strText.isEmpty();
    m_setting->strText = m_teText->baseTextEdit()->toPlainText();
    m_btnDel->setVisible(!m_setting->strText.isEmpty());
    CalcTextSize();
    if (wasEmpty && !m_setting->strText.isEmpty())
        emit emitShowTextGestureRect();
    emit emitUpdateWatermarkText();
    update();
}

// Clears only the edit box. The record, the measured size and the visibility of this button follow
// through on_m_teText_textChanged().
void QTextWatermarkWgt::on_m_btnDel_clicked()
{
    m_teText->baseTextEdit()->clear();
}

// activated comes from a user's choice and not from setCurrentIndex(), so loading the page does
// not pass through here.
void QTextWatermarkWgt::on_m_cmbFont_activated(int)
{
    if (!m_setting)
        return;
    m_setting->strFontName = m_cmbFont->currentText();
    CalcTextSize();
    emit emitUpdateWatermarkText();
}

// Turns a wanted size into a scale on the unchanged base size: 42 on a base of 28 gives 42 * 100 /
// 28 = 150 percent. Both axes get the same value, which removes any earlier difference between
// them. Callers must have checked m_setting, because it is dereferenced at once.
void QTextWatermarkWgt::applySize(int size)
{
    // A record without a base size (hand-edited, older) keeps its scales.
    if (m_setting->dPointSize != 0) {
        m_setting->dScaleX = size * 100.0 / m_setting->dPointSize;
        m_setting->dScaleY = m_setting->dScaleX;
    }
    CalcTextSize();
    emit emitUpdateWatermarkText();
}

void QTextWatermarkWgt::on_m_cmbSize_activated(int index)
{
    if (!m_setting)
        return;
    applySize(m_cmbSize->itemText(index).toInt());
}

void QTextWatermarkWgt::OnFontSizeEditFinished()
{
    if (!m_setting)
        return;
    int n = m_cmbSize->currentText().toInt();
    // One edit can be reported more than once, for example by Return and then by the loss of
    // focus. An unchanged number ends here without another round of signals.
    if (n == m_setting->setting.fontSize)
        return;
    m_setting->setting.fontSize = n;
    // Sizes are held between 6 and 1000, and the box is corrected along with the value: typing 3
    // shows 6 and applies 6.
    if (n <= 5) {
        m_cmbSize->setEditText("6");
        n = 6;
    } else if (n > 1000) {
        m_cmbSize->setEditText("1000");
        n = 1000;
    }
    applySize(n);
}

// Corrects only the displayed text to the same limits; neither the record nor the scale is
// touched.
void QTextWatermarkWgt::OnFontSizeEdited(QString text)
{
    const int n = text.toInt();
    if (n <= 5)
        m_cmbSize->setEditText("6");
    else if (n > 1000)
        m_cmbSize->setEditText("1000");
}

void QTextWatermarkWgt::mousePressEvent(QMouseEvent* e)
{
    QZVWidget::mousePressEvent(e);
    // A press on the page itself finishes an edit in the size box. The number is committed
    // explicitly first, and only then is the focus dropped.
    if (m_cmbSize->hasFocus()) {
        OnFontSizeEditFinished();
        // Losing the focus would commit the shown (clamped) number a second time.
        const QSignalBlocker block(m_cmbSize->lineEdit());
        m_cmbSize->clearFocus();
    }
}

void QTextWatermarkWgt::OnBtnColor()
{
    if (!m_setting)
        return;
    // The colour is kept as a packed QRgb. fromRgba() and rgba() are used in both directions so
    // that the alpha part survives the round trip.
    const QColor start = QColor::fromRgba(m_setting->colorText);
    const QColor chosen = textPageChooser()
                              ? textPageChooser()(this, start)
                              : QColorDialog::getColor(start, this, QString(), QColorDialog::DontUseNativeDialog);
    // A cancelled dialog returns an invalid colour, and the record and button then stay as they
    // are.
    if (!chosen.isValid())
        return;
    m_btnColor->SetForegroundColor(chosen, true);
    m_setting->colorText = chosen.rgba();
    emit emitUpdateWatermarkText();
}

// The button is known only through sender(), so a direct call would find none and return. The text
// is measured again after each change because weight and slant can alter its width, and the
// vertical setting switches to a different calculation.
void QTextWatermarkWgt::OnBtnFont(bool checked)
{
    QObject* from = sender();
    if (!from || !m_setting)
        return;
    if (from == m_btnBold)
        m_setting->setting.bold = checked;
    else if (from == m_btnItalic)
        m_setting->setting.italic = checked;
    else if (from == m_btnUnderLine)
        m_setting->setting.underline = checked;
    else if (from == m_btnDeleteLine)
        m_setting->setting.strikeout = checked;
    else if (from == m_btnVertically)
        m_setting->bVertically = checked;
    CalcTextSize();
    emit emitUpdateWatermarkText();
}

// Shows an angle and alignment that were changed in the record from outside. Blocking keeps the
// controls from reporting these values as new edits.
void QTextWatermarkWgt::OnUpdateCtrlsVal()
{
    if (!m_setting)
        return;
    BlockCtrlsSignal(true);
    m_sliderRotate->setValue(double(m_setting->nAngle));
    m_sbRotate->setValue(m_setting->nAngle);
    m_wgtAlign->SetCurrentAlignment(NineGridsAlignment(m_setting->nAlign));
    BlockCtrlsSignal(false);
}

// Shows the size that results from a scale changed outside the page. The display stops at 6 while
// the record keeps its scale: 28 points at 10 percent give 2.8, rounded to 3 and shown as 6.
void QTextWatermarkWgt::OnUpdateFontSizeVal()
{
    if (!m_setting)
        return;
    const QSignalBlocker block(m_cmbSize);
    selectSize(std::max(6, int(std::trunc(m_setting->dPointSize * m_setting->dScaleX / 100.0 + 0.5))));
}

// Rows are placed from top to bottom, each measured from the one above, so the order of the moves
// matters.
void QTextWatermarkWgt::resetControlLocation()
{
    const int w = width();
    auto rightAligned = [w](QWidget* x, int y) { x->move(w - 20 - x->width(), y); };
    m_labText->move(20, 20);
    // Both corners belong to the rectangle, so ending at w - 21 leaves a margin of 20 pixels on
    // the right, equal to the left one. At a width of 300 the box covers 20 to 279, which is 260
    // pixels.
    m_teText->setGeometry(QRect(QPoint(20, bottomOf(m_labText) + 8), QPoint(w - 21, bottomOf(m_labText) + 60)));
    m_btnDel->move(rightOf(m_teText) - 7 - m_btnDel->width() + 1, bottomOf(m_teText) - 7 - m_btnDel->height() + 1);
    m_labStyle->move(20, bottomOf(m_teText) + 15);
    m_cmbFont->move(20, bottomOf(m_labStyle) + 8);
    rightAligned(m_cmbSize, m_cmbFont->y());
    const int rowY = bottomOf(m_cmbFont) + 20;
    // Spreads the colour button and five style buttons over the row with five equal gaps, taking
    // the bold button's width for all five. With w = 300, a colour button of 18 and style buttons
    // of 30 this is trunc(92 / 5 + 1.5) = trunc(19.9) = 19.
    const int g = int(std::trunc((w - 40 - m_btnColor->width() - 5 * m_btnBold->width()) / 5.0 + 1.5));
    // The bold button is placed before the colour button although it stands to its right, because
    // the colour button is centred on the bold button's row.
    m_btnBold->move(20 + m_btnColor->width() + g, rowY);
    centreOnRow(m_btnColor, m_btnBold, 20);
    QWidget* previous = m_btnBold;
    // Each button is placed from the right edge of the one before it, so this list is also the
    // order on screen.
    for (QWidget* b : std::initializer_list<QWidget*>{ m_btnItalic, m_btnUnderLine, m_btnDeleteLine, m_btnVertically }) {
        b->move(rightOf(previous) + g, rowY);
        previous = b;
    }
    rightAligned(m_sbOpacity, bottomOf(m_btnBold) + 30);
    placeSliderBeside(m_sliderOpacity, m_sbOpacity, 114);
    rightAligned(m_sbRotate, bottomOf(m_sbOpacity) + 8);
    placeSliderBeside(m_sliderRotate, m_sbRotate, 114);
    centreOnRow(m_labOpacity, m_sbOpacity, 20);
    centreOnRow(m_labRotate, m_sbRotate, 20);
    m_labPosition->move(20, bottomOf(m_sbRotate) + 8);
    m_wgtAlign->move(rightOf(m_labPosition) + 1 + 20, m_labPosition->y());
    m_chkTiled->move(20, bottomOf(m_wgtAlign) + 15);
    layoutTileRows();
}

#include "moc_QTextWatermarkWgt.cpp"
