/*
 * Edits the mouse record: cursor visibility, highlight, click effects and click sounds, with a
 * live preview. The constructor builds the controls and InitCtrlVal() loads them from the record,
 * or from defaults if no settings are installed. Edits then change the controls, the preview and
 * the page's own indices and sound lists; the record is written only in SaveSetting(). The left
 * and right sound rows run through the same helpers with a `left` flag and share one player, so at
 * most one row shows its pause button.
 */
#include "QMouseSettingWgt.h"

#include "QColorButton.h"
#include "QCursorPreviewWidget.h"
#include "QCursorSelectDlg.h"
#include "QGASender.h"
#include "QInitCtrlStyle.h"
#include "QProjectConfig.h"
#include "QProjectSetting.h"
#include "QZVBaseButton.h"
#include "QZVBaseSlider.h"
#include "QZVCheckBox.h"
#include "QZVRadioButton.h"
#include "ZvCursorImages.h"
#include "ZvPrefsModal.h"
#include "kxcodec.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>

namespace {

// Joins the sound paths into one stored string in SaveSetting() and splits them again in
// InitCtrlVal().
const char* const kMouseSoundSep = "||";

// `rel` is appended as it is, so callers begin it with a slash.
QString mouseRes(const QString& rel)
{
    return QZVProjectPath::getResourcePath() + rel;
}

QString highlightPictureFolder()
{
    return mouseRes(QStringLiteral("/Cursor/Hightlight/"));
}

QString clickPictureFolder()
{
    return mouseRes(QStringLiteral("/Cursor/Click/"));
}

// Null if no project settings are installed; InitCtrlVal() then loads defaults and SaveSetting()
// does nothing.
MouseSetting* mousePageRecord()
{
    QProjectSetting* s = QProjectSetting::installed();
    return s ? &s->q_mouse : nullptr;
}

// fromRgba() keeps the alpha byte, which the QColor constructor taking a QRgb would ignore.
QColor mouseColour(QRgb rgba)
{
    return QColor::fromRgba(rgba);
}

// Horizontal band of a group box row: centred in its 30-pixel height.
int mouseBandY(const QWidget* w)
{
    // A control 22 high gets y = 4; one 34 high gets -2 and sticks out of the band on both sides.
    return (30 - w->height()) / 2;
}

// The last pixel column inside the widget, not the first one after it: x 10 and width 20 give 29,
// so adding 8 leaves a gap of 7 pixels.
int mouseRight(const QWidget* w)
{
    return w->x() + w->width() - 1;
}

// The last pixel row inside the widget, counted like mouseRight().
int mouseBottom(const QWidget* w)
{
    return w->y() + w->height() - 1;
}

int mouseCentredOn(const QWidget* on, const QWidget* w)
{
    // The result may lie above `on`: at y 100 and height 16, a widget 22 high is placed at 100 +
    // (16 - 22) / 2 = 97.
    return on->y() + (on->height() - w->height()) / 2;
}

} // namespace

// ---- sound combo and player ------------------------------------------------

QClickSoundPlayer::QClickSoundPlayer(QWidget* parent) : QBasePlayWidget(parent, true)
{
    hide();
}

void QClickSoundPlayer::playFinished()
{
    // The base class finishes first, because the signal leads to OnStopClickSound(), which calls
    // back into the player.
    QBasePlayWidget::playFinished();
    emit emitPlayFinished();
}

// ---- form --------------------------------------------------------------------

void Ui::QMouseSettingWgt::setupUi(QWidget* form)
{
    // An object name the caller has set is kept.
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("QMouseSettingWgt"));
    form->resize(521, 260);
    // Returns the widget so that a resize can be chained to the naming.
    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };
    m_chkShowCursor = new QZVCheckBox(form);
    named(m_chkShowCursor, "m_chkShowCursor");
    m_chkHighlightShow = new QZVCheckBox(form);
    named(m_chkHighlightShow, "m_chkHighlightShow");
    m_labSize = new QLabel(form);
    named(m_labSize, "m_labSize");
    m_labOpacity = new QLabel(form);
    named(m_labOpacity, "m_labOpacity");
    m_sliderSize = new QZVBaseSlider(form);
    named(m_sliderSize, "m_sliderSize")->resize(151, 16);
    m_wgtPreview = new QCursorPreviewWidget(form);
    named(m_wgtPreview, "m_wgtPreview")->resize(100, 100);
    m_labHighlightClick = new QLabel(form);
    named(m_labHighlightClick, "m_labHighlightClick");
    m_chkLClick = new QZVCheckBox(form);
    named(m_chkLClick, "m_chkLClick");
    m_chkRClick = new QZVCheckBox(form);
    named(m_chkRClick, "m_chkRClick");
    m_sliderOpacity = new QZVBaseSlider(form);
    named(m_sliderOpacity, "m_sliderOpacity")->resize(151, 16);

    // Builds one colour-or-picture row and fills the form's pointers through the references. The
    // radio buttons are children of the row's own group box, which keeps their exclusive choice
    // within that row.
    auto group = [&](QGroupBox*& box, const char* name, int width, QZVRadioButton*& image, QZVRadioButton*& colour,
                     QColorButton*& button, QZVComboBox*& combo, const char* imageName, const char* colourName,
                     const char* buttonName, const char* comboName) {
        box = new QGroupBox(form);
        named(box, name)->resize(width, 31);
        image = new QZVRadioButton(box);
        named(image, imageName);
        colour = new QZVRadioButton(box);
        named(colour, colourName);
        button = new QColorButton(box);
        named(button, buttonName)->resize(22, 22);
        combo = new QZVComboBox(box);
        named(combo, comboName);
    };
    group(m_groupShow, "m_groupShow", 241, m_radioShowImage, m_radioShowColor, m_btnShowColor, m_cmbShowImage,
          "m_radioShowImage", "m_radioShowColor", "m_btnShowColor", "m_cmbShowImage");
    group(m_groupLClick, "m_groupLClick", 231, m_radioLImage, m_radioLColor, m_btnLColor, m_cmbLImage, "m_radioLImage",
          "m_radioLColor", "m_btnLColor", "m_cmbLImage");
    group(m_groupRClick, "m_groupRClick", 231, m_radioRImage, m_radioRColor, m_btnRColor, m_cmbRImage, "m_radioRImage",
          "m_radioRColor", "m_btnRColor", "m_cmbRImage");
    retranslateUi(form);
}

void Ui::QMouseSettingWgt::retranslateUi(QWidget* form)
{
    form->setWindowTitle(QCoreApplication::translate("QMouseSettingWgt", "Form"));
    // Placeholder captions only; InitCtrl() and RetranslateUi() of the page set the real ones
    // afterwards.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{ m_chkShowCursor, m_chkHighlightShow, m_chkLClick,
                                                                       m_chkRClick })
        b->setText(QCoreApplication::translate("QMouseSettingWgt", "CheckBox"));
    for (QLabel* l : { m_labSize, m_labOpacity, m_labHighlightClick })
        l->setText(QCoreApplication::translate("QMouseSettingWgt", "TextLabel"));
}

// ---- the page ----------------------------------------------------------------

QMouseSettingWgt::QMouseSettingWgt(QWidget* parent) : QBaseSettingWgt(parent)
{
    // The order counts: InitCtrl() styles and connects what setupUi() creates, InitCtrlVal() fills
    // the sound combos that InitCtrl() adds, and RetranslateUi() renames entries that
    // InitCtrlVal() has put into them.
    setupUi(this);
    setBackgrounColor(QColor(24, 24, 24));
    InitCtrl();
    InitCtrlVal();
    RetranslateUi();
}

QMouseSettingWgt::~QMouseSettingWgt()
{
    // Stops the sound while the player and the buttons still exist; child widgets not deleted here
    // go later, in the QWidget destructor.
    OnStopClickSound();
    delete m_player;
    m_player = nullptr;
    delete m_pShowDlg;
    delete m_pLClickDlg;
    delete m_pRClickDlg;
}

QString QMouseSettingWgt::GetTagName()
{
    return tr("Mouse");
}

// Both paths serve as item data in both combos, where comparing with them tells a built-in entry
// from a user's file.
QString QMouseSettingWgt::builtInSound(bool left)
{
    return mouseRes(left ? QStringLiteral("/Cursor/Sound/LMouseClick.mp3") : QStringLiteral("/Cursor/Sound/RMouseClick.mp3"));
}

// `which` is 0 for the highlight and 1 for the left click; other values mean the right click.
// pictureIndex() and pictureIcon() count the same way.
QCursorSelectDlg* QMouseSettingWgt::picker(int which) const
{
    return which == 0 ? m_pShowDlg : which == 1 ? m_pLClickDlg : m_pRClickDlg;
}

int QMouseSettingWgt::pictureIndex(int which) const
{
    return which == 0 ? m_nShowIndex : which == 1 ? m_nLClickIndex : m_nRClickIndex;
}

QImage QMouseSettingWgt::pictureIcon(int which) const
{
    return which == 0 ? m_iconShow : which == 1 ? m_iconL : m_iconR;
}

void QMouseSettingWgt::InitCtrl()
{
    QInitCtrlStyle::InitZVSlider(m_sliderSize);
    // SaveSetting() stores the slider values as whole numbers; 500 on this scale is the size that
    // ResetDefault() sets.
    m_sliderSize->setRange(0, 1000);
    QInitCtrlStyle::InitZVSlider(m_sliderOpacity);
    m_sliderOpacity->setRange(0, 255);

    // The sound rows are not part of the form, so their controls are created here.
    m_labSound = new QLabel(this);
    m_chkLSound = new QZVCheckBox(this);
    m_chkRSound = new QZVCheckBox(this);
    for (QZVCheckBox* c : { m_chkShowCursor, m_chkHighlightShow, m_chkLClick, m_chkRClick, m_chkLSound, m_chkRSound })
        QInitCtrlStyle::InitCheckBox(c);
    QInitCtrlStyle::InitLabel(m_labHighlightClick, 0, 0, 12, tr("Highlight clicks:"), true);
    QInitCtrlStyle::InitLabel(m_labSize, 0, 0, 12, tr("Size:"), true);
    QInitCtrlStyle::InitLabel(m_labOpacity, 0, 0, 12, tr("Opacity:"), true);
    for (QZVComboBox* c : { m_cmbShowImage, m_cmbLImage, m_cmbRImage }) {
        QInitCtrlStyle::InitZVCombox4(c, 55, 23);
        c->setIconRect(QRect(6, -1, 20, 20));
    }
    for (QZVRadioButton* r :
         { m_radioShowImage, m_radioShowColor, m_radioLImage, m_radioLColor, m_radioRImage, m_radioRColor })
        QInitCtrlStyle::InitRadio(r);
    for (QColorButton* b : { m_btnShowColor, m_btnLColor, m_btnRColor }) {
        b->SetBackgroundColor(QColor(72, 72, 72), false);
        b->SetBorderWidth(4);
    }
    for (QGroupBox* g : { m_groupShow, m_groupLClick, m_groupRClick })
        g->setStyleSheet(QStringLiteral("QGroupBox{border:0px;}"));
    QInitCtrlStyle::InitLabel(m_labSound, 0, 0, 12, QString(), false);

    m_cmbLSound = new QSoundComboBox(this);
    m_cmbRSound = new QSoundComboBox(this);
    QInitCtrlStyle::InitZVCombox1(m_cmbLSound, 146, 22);
    QInitCtrlStyle::InitZVCombox1(m_cmbRSound, 146, 22);
    auto makeButton = [this](const char* image) {
        auto* b = new QZVBaseButton(this);
        b->setButtonImage(mouseRes(QLatin1String(image)), true);
        return b;
    };
    m_btnLPlay = makeButton("/image/SettingDlg/btn_play.png");
    m_btnLPause = makeButton("/image/SettingDlg/btn_pause.png");
    m_btnLDelete = makeButton("/image/SettingDlg/btn_delete.png");
    m_btnRPlay = makeButton("/image/SettingDlg/btn_play.png");
    m_btnRPause = makeButton("/image/SettingDlg/btn_pause.png");
    m_btnRDelete = makeButton("/image/SettingDlg/btn_delete.png");
    // Play and pause lie on the same spot, so only one of each pair may be visible.
    m_btnLPause->hide();
    m_btnRPause->hide();
    m_player = new QClickSoundPlayer(this);
    m_player->hide();

    QGASender* ga = QGASender::GASenderObject();
    // clicked and activated come from user actions only, so loading values with setChecked() or
    // setCurrentIndex() does not run these slots.
    for (QZVCheckBox* c : { m_chkLSound, m_chkRSound })
        connect(c, &QCheckBox::clicked, this, &QMouseSettingWgt::OnChkClickSound);
    for (QSoundComboBox* c : { m_cmbLSound, m_cmbRSound })
        connect(c, QOverload<int>::of(&QComboBox::activated), this, &QMouseSettingWgt::OnCmbClickSound);
    for (QZVBaseButton* b : { m_btnLDelete, m_btnRDelete })
        connect(b, &QPushButton::clicked, this, &QMouseSettingWgt::OnBtnDeleteClickSound);
    for (QZVBaseButton* b : { m_btnLPlay, m_btnRPlay })
        connect(b, &QPushButton::clicked, this, &QMouseSettingWgt::OnBtnPlayClickSound);
    for (QZVBaseButton* b : { m_btnLPause, m_btnRPause })
        connect(b, &QPushButton::clicked, this, &QMouseSettingWgt::OnBtnPauseClickSound);
    connect(m_player, &QClickSoundPlayer::emitPlayFinished, this, &QMouseSettingWgt::OnStopClickSound);
    connect(m_chkLSound, &QCheckBox::clicked, ga, &QGASender::OnPreferenMouseLeftSound);
    connect(m_chkRSound, &QCheckBox::clicked, ga, &QGASender::OnPreferenMouseRightSound);
    connect(m_cmbShowImage, &QZVComboBox::emitClicked, this, &QMouseSettingWgt::OnCursorShowedImageDlg);
    connect(m_cmbLImage, &QZVComboBox::emitClicked, this, &QMouseSettingWgt::OnCursorLClickImageDlg);
    connect(m_cmbRImage, &QZVComboBox::emitClicked, this, &QMouseSettingWgt::OnCursorRClickImageDlg);
    // toggled also fires when code changes the state, so InitCtrlVal() and ResetDefault() reach
    // the preview and the group boxes through these slots. It stays silent when the state does not
    // change.
    connect(m_chkShowCursor, &QCheckBox::toggled, this, &QMouseSettingWgt::OnIsShowChanged);
    connect(m_chkHighlightShow, &QCheckBox::toggled, this, &QMouseSettingWgt::OnIsHighlightMouseChanged);
    connect(m_chkLClick, &QCheckBox::toggled, this, &QMouseSettingWgt::OnIsHighlightLClickChanged);
    connect(m_chkRClick, &QCheckBox::toggled, this, &QMouseSettingWgt::OnIsHighlightRClickChanged);
    for (QColorButton* b : { m_btnShowColor, m_btnLColor, m_btnRColor })
        connect(b, &QPushButton::clicked, this, &QMouseSettingWgt::OnBtnColor);
    connect(m_btnReset, &QPushButton::clicked, this, &QMouseSettingWgt::ResetDefault);
    for (QZVRadioButton* r :
         { m_radioShowImage, m_radioShowColor, m_radioLImage, m_radioLColor, m_radioRImage, m_radioRColor })
        connect(r, &QAbstractButton::toggled, this, &QMouseSettingWgt::OnRadioButton);
    connect(m_sliderSize, &QZVBaseSlider::valueChanged, this, &QMouseSettingWgt::OnSliderPosChanged);
    connect(m_sliderOpacity, &QZVBaseSlider::valueChanged, this, &QMouseSettingWgt::OnSliderPosChanged);
}

void QMouseSettingWgt::InitCtrlVal()
{
    // Declared at function level because `m` refers to it for the whole function when there is no
    // stored record.
    MouseSetting defaults;
    defaults.Reset();
    const MouseSetting* stored = mousePageRecord();
    const MouseSetting& m = stored ? *stored : defaults;

    m_chkShowCursor->setChecked(m.bShow);
    m_wgtPreview->setBShow(m.bShow, true);
    m_chkHighlightShow->setChecked(m.bHighlightShow);
    // Called directly as well, because toggled stays silent if the box already had this state, and
    // the group, the sliders and their fill must match it in either case.
    OnIsHighlightMouseChanged(m.bHighlightShow);
    (m.eHmShow ? m_radioShowImage : m_radioShowColor)->setChecked(true);
    // The pickers are created on the first load only; a second load would reuse them and not
    // connect them twice.
    if (!m_pShowDlg) {
        m_pShowDlg = new QCursorSelectDlg(highlightPictureFolder(), this);
        connect(m_pShowDlg, &QCursorSelectDlg::emitCurrIndex, this, &QMouseSettingWgt::OnCursorShowedImageChanged);
    }
    // setCursorHgIndex() sets only the icon, so the index is stored here. It is stored before
    // setSelectIndex(), so that a report of the same index, without a change, is ignored by
    // OnCursorShowedImageChanged().
    m_nShowIndex = m.nShowIndex;
    setCursorHgIndex(m_nShowIndex);
    m_pShowDlg->setSelectIndex(m_nShowIndex);

    m_chkLClick->setChecked(m.bHighlightLeftClick);
    m_groupLClick->setEnabled(m.bHighlightLeftClick);
    m_wgtPreview->setBHighLightLClick(m.bHighlightLeftClick, true);
    (m.eHmLeftClick ? m_radioLImage : m_radioLColor)->setChecked(true);
    if (!m_pLClickDlg) {
        m_pLClickDlg = new QCursorSelectDlg(clickPictureFolder(), this);
        connect(m_pLClickDlg, &QCursorSelectDlg::emitCurrIndex, this, &QMouseSettingWgt::OnCursorLClickImageChanged);
    }
    setCursorClickIndex(true, m.nLeftClickIndex);
    m_pLClickDlg->setSelectIndex(m_nLClickIndex);

    m_chkRClick->setChecked(m.bHighlightRightClick);
    m_groupRClick->setEnabled(m.bHighlightRightClick);
    m_wgtPreview->setBHighLightRClick(m.bHighlightRightClick, true);
    (m.eHmRightClick ? m_radioRImage : m_radioRColor)->setChecked(true);
    if (!m_pRClickDlg) {
        m_pRClickDlg = new QCursorSelectDlg(clickPictureFolder(), this);
        connect(m_pRClickDlg, &QCursorSelectDlg::emitCurrIndex, this, &QMouseSettingWgt::OnCursorRClickImageChanged);
    }
    setCursorClickIndex(false, m.nRightClickIndex);
    m_pRClickDlg->setSelectIndex(m_nRClickIndex);

    SetBtnColor(m_btnShowColor, mouseColour(m.showColor));
    SetBtnColor(m_btnLColor, mouseColour(m.leftClickColor));
    SetBtnColor(m_btnRColor, mouseColour(m.rightClickColor));
    m_sliderSize->setValue(double(m.nSize));
    m_sliderOpacity->setValue(double(m.nOpacity));

    // The preview is set from the record directly, because the slots above run only for controls
    // whose state has changed.
    QCursorPreviewWidget* p = m_wgtPreview;
    p->setBShow(m_chkShowCursor->isChecked(), true);
    p->setBackgrounColor(Qt::gray);
    p->setBShow(m.bShow, false);
    p->setBHighLightShow(m.bHighlightShow, false);
    // A mode of 0 means colour and any other value means picture, which matches the 0 and 1 that
    // SaveSetting() writes.
    p->setBIsHLColor(m.eHmShow == 0, false);
    p->setColHighLightShow(mouseColour(m.showColor), false);
    p->SetHighLightShowPixmapIndex(m.nShowIndex, false);
    p->setBHighLightLClick(m.bHighlightLeftClick, false);
    p->setBIsHLLColor(m.eHmLeftClick == 0, false);
    p->setColHighLightLClick(mouseColour(m.leftClickColor), false);
    p->SetHighLightLClickPixmapIndex(m.nLeftClickIndex, false);
    p->setBHighLightRClick(m.bHighlightRightClick, false);
    p->setBIsHLRColor(m.eHmRightClick == 0, false);
    p->setColHighLightRClick(mouseColour(m.rightClickColor), false);
    p->SetHighLightRClickPixmapIndex(m.nRightClickIndex, true);

    m_chkLSound->setChecked(m.bSoundLeftClick);
    m_chkRSound->setChecked(m.bSoundRightClick);
    // An empty stored string splits into one empty entry, not into an empty list. Adding a file
    // then saves "||file", which loads as an empty entry and the file; InitSoundCombox() skips the
    // empty one.
    m_lstLSound = m.soundLeftFiles.split(QLatin1String(kMouseSoundSep), Qt::KeepEmptyParts, Qt::CaseSensitive);
    m_lstRSound = m.soundRightFiles.split(QLatin1String(kMouseSoundSep), Qt::KeepEmptyParts, Qt::CaseSensitive);
    InitSoundCombox(true, m_lstLSound, m.curSoundLeftFile);
    InitSoundCombox(false, m_lstRSound, m.curSoundRightFile);
    // The remembered index is the entry to return to when no sound is added, so it is read after
    // InitSoundCombox() has made its choice.
    m_nLSoundIndex = m_cmbLSound->currentIndex();
    m_nRSoundIndex = m_cmbRSound->currentIndex();
    setClickSoundEnable(true, m.bSoundLeftClick);
    setClickSoundEnable(false, m.bSoundRightClick);
}

void QMouseSettingWgt::RetranslateUi()
{
    QBaseSettingWgt::RetranslateUi();
    m_chkShowCursor->setText(tr("Show Cursor"));
    m_chkHighlightShow->setText(tr("Hightlight Cursor:"));
    m_chkLClick->setText(tr("Left Button Click Effect:"));
    m_chkRClick->setText(tr("Right Button Click Effect:"));
    m_labHighlightClick->setText(tr("Hightlight Clicks"));
    // The size must follow the new text, because resetControlLocation() places the neighbours by
    // the edges of these widgets.
    m_labHighlightClick->adjustSize();
    m_btnReset->setText(tr("Reset"));
    m_labSound->setText(tr("Mouse Click Sound:"));
    m_labSound->adjustSize();
    m_chkLSound->setText(tr("Left Button Click Sound:"));
    m_chkRSound->setText(tr("Right Button Click Sound:"));
    for (QZVCheckBox* c : { m_chkShowCursor, m_chkHighlightShow, m_chkLClick, m_chkRClick, m_chkLSound, m_chkRSound })
        c->adjustSize();
    for (QZVBaseButton* b : { m_btnLPlay, m_btnRPlay })
        b->setToolTip(tr("Play"));
    for (QZVBaseButton* b : { m_btnLPause, m_btnRPause })
        b->setToolTip(tr("Pause"));
    for (QZVBaseButton* b : { m_btnLDelete, m_btnRDelete })
        b->setToolTip(tr("Delete"));
    // The defaults hold entries 0 and 1 and the add entry is last; the user's files between them
    // keep their file names. With two files the count is 5 and the add entry has index 4. A combo
    // that is not filled yet is passed over.
    for (QSoundComboBox* c : { m_cmbLSound, m_cmbRSound }) {
        if (c->count() <= 1)
            continue;
        c->setItemText(0, tr("Default1"));
        c->setItemText(1, tr("Default2"));
        c->setItemText(c->count() - 1, tr("Add Sound..."));
    }
}

QColor QMouseSettingWgt::GetBtnColor(QPushButton* button)
{
    // A button that is not a QColorButton reads as black, and SetBtnColor() ignores it.
    auto* colour = qobject_cast<QColorButton*>(button);
    return colour ? colour->GetForegroundColor() : QColor(Qt::black);
}

void QMouseSettingWgt::SetBtnColor(QPushButton* button, QColor color)
{
    if (auto* colour = qobject_cast<QColorButton*>(button))
        colour->SetForegroundColor(color, true);
}

// The row's check box is not among these widgets, so the user can switch the row on again.
void QMouseSettingWgt::setClickSoundEnable(bool left, bool enable)
{
    for (QWidget* w : std::initializer_list<QWidget*>{ soundCombo(left), playButton(left), pauseButton(left),
                                                       deleteButton(left) })
        w->setEnabled(enable);
}

bool QMouseSettingWgt::keepOnTop() const
{
    // The host dialog carries the main window's keep-on-top choice.
    const QWidget* top = window();
    // window() returns the page itself when it sits in no other window; its own flags are then not
    // used.
    return top && top != this && top->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void QMouseSettingWgt::WindowTopHint(QDialog& dialog)
{
    if (keepOnTop())
        dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

bool QMouseSettingWgt::senderIsLeft() const
{
    // Valid only inside a slot that a signal has called. The five controls of the left row are
    // tested, and any other sender counts as right, as does a null sender in a direct call.
    const QObject* s = sender();
    return s == m_chkLSound || s == m_cmbLSound || s == m_btnLPlay || s == m_btnLPause || s == m_btnLDelete;
}

// ---- picture rows ------------------------------------------------------------

QImage QMouseSettingWgt::highlightIcon(int index)
{
    // Indices start at 0 and picture numbers at 1, so index 0 asks for picture 1.
    const QImage img(zvCursorImagePath(highlightPictureFolder(), index + 1));
    // For these three pictures the icon is the lower right part only: an image of 100 x 50 is cut
    // at (40, 20) to 60 x 30. An image that failed to load is null, and its copy is null too.
    if (index >= 4 && index <= 6)
        return img.copy(int(0.4 * img.width()), int(0.4 * img.height()), int(0.6 * img.width()),
                        int(0.6 * img.height()));
    return img;
}

void QMouseSettingWgt::setCursorClickIndex(bool left, int index)
{
    // Icon, combo and index are updated together here, so callers do not store the index of a
    // click row themselves.
    QImage icon(zvCursorImagePath(clickPictureFolder(), index + 1));
    (left ? m_cmbLImage : m_cmbRImage)->setRectIcon(icon);
    (left ? m_iconL : m_iconR) = icon;
    (left ? m_nLClickIndex : m_nRClickIndex) = index;
}

void QMouseSettingWgt::setCursorHgIndex(int index)
{
    // Leaves m_nShowIndex alone; each caller sets it next to this call.
    m_iconShow = highlightIcon(index);
    m_cmbShowImage->setRectIcon(m_iconShow);
}

void QMouseSettingWgt::OnCursorShowedImageChanged(int index, bool changed)
{
    // The same index is let through if `changed` is set, so that the icon and the preview are
    // refreshed.
    if (index == m_nShowIndex && !changed)
        return;
    setCursorHgIndex(index);
    m_nShowIndex = index;
    m_wgtPreview->SetHighLightShowPixmapIndex(index, true);
}

void QMouseSettingWgt::OnCursorLClickImageChanged(int index, bool changed)
{
    // The test has to come before setCursorClickIndex(), which overwrites m_nLClickIndex with the
    // new value.
    if (index == m_nLClickIndex && !changed)
        return;
    setCursorClickIndex(true, index);
    m_wgtPreview->SetHighLightLClickPixmapIndex(index, true);
}

void QMouseSettingWgt::OnCursorRClickImageChanged(int index, bool changed)
{
    if (index == m_nRClickIndex && !changed)
        return;
    setCursorClickIndex(false, index);
    m_wgtPreview->SetHighLightRClickPixmapIndex(index, true);
}

void QMouseSettingWgt::showPicker(QCursorSelectDlg* dlg, QZVComboBox* combo, QGroupBox* group)
{
    if (!dlg)
        return;
    // The combo's position is relative to its group box, so the group does the mapping to the
    // screen. The picker opens at the lower left corner of the combo.
    const QPoint at = group->mapToGlobal(QPoint(combo->x(), mouseBottom(combo)));
    // Done before show(), because setWindowFlags() hides a window that is visible. Without the
    // flag the picker could open behind a host that stays on top.
    if (keepOnTop())
        dlg->setWindowFlags(dlg->windowFlags() | Qt::WindowStaysOnTopHint);
    dlg->move(at);
    dlg->show();
}

void QMouseSettingWgt::OnCursorShowedImageDlg()
{
    showPicker(m_pShowDlg, m_cmbShowImage, m_groupShow);
}

void QMouseSettingWgt::OnCursorLClickImageDlg()
{
    showPicker(m_pLClickDlg, m_cmbLImage, m_groupLClick);
}

void QMouseSettingWgt::OnCursorRClickImageDlg()
{
    showPicker(m_pRClickDlg, m_cmbRImage, m_groupRClick);
}

// ---- live edits --------------------------------------------------------------

void QMouseSettingWgt::OnIsShowChanged(bool on)
{
    m_wgtPreview->setBShow(on, true);
}

void QMouseSettingWgt::OnIsHighlightMouseChanged(bool on)
{
    // Disabling the group box disables the controls inside it; the labels and sliders lie outside
    // and need their own call.
    for (QWidget* w : std::initializer_list<QWidget*>{ m_groupShow, m_labSize, m_labOpacity, m_sliderSize,
                                                       m_sliderOpacity })
        w->setEnabled(on);
    // The fill is an image, so a separate one is chosen for the disabled state.
    const QString fill = mouseRes(on ? QStringLiteral("/image/common/slider_top.png")
                                     : QStringLiteral("/image/common/slider_top_dis.png"));
    m_sliderSize->setTopImage(fill);
    m_sliderOpacity->setTopImage(fill);
    m_wgtPreview->setBHighLightShow(on, true);
}

void QMouseSettingWgt::OnIsHighlightLClickChanged(bool on)
{
    m_groupLClick->setEnabled(on);
    m_wgtPreview->setBHighLightLClick(on, true);
}

void QMouseSettingWgt::OnIsHighlightRClickChanged(bool on)
{
    m_groupRClick->setEnabled(on);
    m_wgtPreview->setBHighLightRClick(on, true);
}

void QMouseSettingWgt::OnRadioButton(bool)
{
    // The radio losing its check signals first, so the checked one decides last.
    const QObject* s = sender();
    if (s == m_radioShowColor || s == m_radioShowImage)
        m_wgtPreview->setBIsHLColor(m_radioShowColor->isChecked(), true);
    else if (s == m_radioLColor || s == m_radioLImage)
        m_wgtPreview->setBIsHLLColor(m_radioLColor->isChecked(), true);
    else if (s == m_radioRColor || s == m_radioRImage)
        m_wgtPreview->setBIsHLRColor(m_radioRColor->isChecked(), true);
}

void QMouseSettingWgt::OnSliderPosChanged(double value)
{
    // int() cuts the fraction just as SaveSetting() does, so the preview shows the value that will
    // be stored.
    if (sender() == m_sliderSize)
        m_wgtPreview->setNSize(int(value), true);
    else if (sender() == m_sliderOpacity)
        m_wgtPreview->setNOpacity(int(value), true);
}

void QMouseSettingWgt::OnBtnColor()
{
    auto* button = qobject_cast<QPushButton*>(sender());
    if (!button)
        return;
    const QColor chosen = ZvPrefsModal::chooseColor(this, GetBtnColor(button));
    // An invalid colour means no choice; button and preview stay as they were.
    if (!chosen.isValid())
        return;
    SetBtnColor(button, chosen);
    if (button == m_btnShowColor)
        m_wgtPreview->setColHighLightShow(chosen, true);
    else if (button == m_btnLColor)
        m_wgtPreview->setColHighLightLClick(chosen, true);
    else if (button == m_btnRColor)
        m_wgtPreview->setColHighLightRClick(chosen, true);
}

// ---- click sounds ------------------------------------------------------------

bool QMouseSettingWgt::isClickSoundFile(QString path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    // The stored lists are joined with "||": such a path would split on reload.
    if (path.contains(QLatin1String(kMouseSoundSep)))
        return false;
    // From here on the handle must be closed and released, whether or not the file opens, so the
    // code below has no early return.
    KXCodecInfoHandle info = KXCodec_InfoCreate(-1);
    if (!info)
        return false;
    bool ok = false;
    if (KXCodec_InfoOpen(info, path.toUtf8().constData())) {
        // Audio only: a file with a video stream is refused even if it also has sound.
        if (KXCodec_InfoHasVideo(info) == 0 && KXCodec_InfoHasAudio(info) != 0) {
            const char* brand = KXCodec_InfoGetMetaData(info, "major_brand");
            QString kind = brand ? QString::fromUtf8(brand) : QString();
            // The brand from the metadata is preferred; the format name is asked for only when the
            // brand is absent or empty.
            if (kind.isEmpty()) {
                const char* format = KXCodec_InfoGetFormatName(info);
                kind = format ? QString::fromUtf8(format) : QString();
            }
            // The comparison below is exact apart from case. A brand has four characters, hence
            // the blank at the end of "aax ".
            kind = kind.toLower();
            // Protected audiobooks cannot be played back as a click.
            ok = kind != QLatin1String("aa") && kind != QLatin1String("aax ");
        }
    }
    KXCodec_InfoClose(info);
    KXCodec_InfoRelease(info);
    return ok;
}

void QMouseSettingWgt::InitSoundCombox(bool left, QStringList files, QString current)
{
    QSoundComboBox* combo = soundCombo(left);
    // clear() and addItem() move the current index, so signals are blocked until the list is
    // complete; then the earlier blocking state is restored.
    const bool blocked = combo->blockSignals(true);
    combo->clear();
    const QString l = builtInSound(true);
    const QString r = builtInSound(false);
    combo->addItem(tr("Default1"), l);
    combo->addItem(tr("Default2"), r);
    // -1 means not found yet. A default path settles the choice at once; otherwise the loop
    // selects the last entry whose path equals `current`.
    int selected = current == l ? 0 : current == r ? 1 : -1;
    for (const QString& file : files) {
        // A file that is gone gets no entry in the combo, but its path stays in the page's list
        // and is saved again with the others.
        if (file.isEmpty() || !QFileInfo::exists(file))
            continue;
        combo->addItem(QFileInfo(file).fileName(), file);
        // The new entry is the last one so far: the first file found has index 2, after the two
        // defaults.
        if (selected != 0 && selected != 1 && file == current)
            selected = combo->count() - 1;
    }
    // The add entry is recognised by its empty path, not by its position or text.
    combo->addItem(tr("Add Sound..."), QString());
    combo->blockSignals(blocked);
    // If `current` is empty or its file no longer exists, the first default is selected.
    combo->setCurrentIndex(selected < 0 ? 0 : selected);
    // Called directly, because setCurrentIndex() does not raise the activated signal that
    // OnCmbClickSound() is connected to.
    OnCmbClickSoundChange(left);
}

void QMouseSettingWgt::OnCmbClickSoundChange(bool left)
{
    const QString file = soundCombo(left)->currentData(Qt::UserRole).toString();
    // Both default paths count as built in on either side, so the delete button is hidden for
    // them.
    deleteButton(left)->setVisible(file != builtInSound(true) && file != builtInSound(false));
}

void QMouseSettingWgt::OnChkClickSound(bool on)
{
    const bool left = senderIsLeft();
    // A hidden play button marks the row whose sound is playing; a click in the other row lets it
    // play on. isHidden() is used because isVisible() is also false while the page itself is not
    // shown.
    if (playButton(left)->isHidden())
        OnStopClickSound();
    setClickSoundEnable(left, on);
}

void QMouseSettingWgt::OnCmbClickSound(int index)
{
    const bool left = senderIsLeft();
    int& remembered = left ? m_nLSoundIndex : m_nRSoundIndex;
    // Picking the current entry again changes nothing, so a sound that is playing is not
    // interrupted.
    if (index == remembered)
        return;
    if (playButton(left)->isHidden())
        OnStopClickSound();
    QSoundComboBox* combo = soundCombo(left);
    const QString file = combo->itemData(index, Qt::UserRole).toString();
    // The add entry was picked. `remembered` still holds the previous entry, which
    // OnAddClickSound() needs if no file is taken.
    if (file.isEmpty()) {
        OnAddClickSound(left);
        return;
    }
    remembered = index;
    deleteButton(left)->setVisible(file != builtInSound(true) && file != builtInSound(false));
}

void QMouseSettingWgt::OnAddClickSound(bool left)
{
    QGASender::GASenderObject()->OnPreferenMouseAddSound();
    QProjectSetting* settings = QProjectSetting::installed();
    const QString start = settings ? settings->m_strDefaultOpenPath : QString();
    const QString kinds = QStringLiteral(
        "*.caf *.mp3 *.m4a *.aac *.ac3 *.ogg *.aiff *.ape *.flac *.wav *.wma *.m4b *.m4p *.m4r *.mka *.au ");
    const QString file = ZvPrefsModal::chooseFile(this, tr("Select File"), start,
                                                  tr("All Supported Formats(%1);;All Files(*.*)").arg(kinds));
    QSoundComboBox* combo = soundCombo(left);
    int& remembered = left ? m_nLSoundIndex : m_nRSoundIndex;
    // An empty choice and a refused file both skip this block and end in the restore at the
    // bottom.
    if (!file.isEmpty() && isClickSoundFile(file)) {
        // The start folder of the next file dialog follows accepted files only.
        if (settings)
            settings->m_strDefaultOpenPath = QFileInfo(file).absolutePath();
        QStringList& list = left ? m_lstLSound : m_lstRSound;
        // `list` is the page's own member, which SaveSetting() later joins. A file added twice
        // gets two entries, and InitSoundCombox() selects the later one.
        list.append(file);
        InitSoundCombox(left, list, file);
        remembered = combo->currentIndex();
        return;
    }
    // The combo already shows the add entry at this point, so it is moved back to the last real
    // choice.
    combo->setCurrentIndex(remembered);
    OnCmbClickSoundChange(left);
}

void QMouseSettingWgt::OnBtnPlayClickSound()
{
    const bool left = senderIsLeft();
    if (!m_player)
        return;
    const QString file = soundCombo(left)->currentData(Qt::UserRole).toString();
    if (!file.isEmpty()) {
        // The path is kept so that OnBtnDeleteClickSound() can tell whether the deleted file is
        // the loaded one.
        m_strLoadedSound = file;
        // Leaves before the buttons change, so a file the player does not take keeps its play
        // button.
        if (!m_player->setPlayFile(file, 0, 0, nullptr))
            return;
    }
    if (!m_strLoadedSound.isEmpty() && QFileInfo::exists(m_strLoadedSound)) {
        OnShowPlayOrPause(left, true);
        m_player->OnPlay();
    }
}

void QMouseSettingWgt::OnShowPlayOrPause(bool left, bool play)
{
    playButton(left)->setVisible(!play);
    pauseButton(left)->setVisible(play);
    // Starting one row puts the other back to its play button, because both use the same player
    // and the new file replaces the old one.
    if (play) {
        playButton(!left)->show();
        pauseButton(!left)->hide();
    }
}

void QMouseSettingWgt::OnBtnPauseClickSound()
{
    const bool left = senderIsLeft();
    // Pausing leaves m_strLoadedSound as it is, whereas OnStopClickSound() clears it.
    playButton(left)->show();
    pauseButton(left)->hide();
    if (m_player)
        m_player->OnPause();
}

void QMouseSettingWgt::OnStopClickSound()
{
    // This is also the slot for the end of playback, so both rows return to the play button
    // whether the sound was stopped or ran out.
    for (bool left : { true, false }) {
        if (playButton(left))
            playButton(left)->show();
        if (pauseButton(left))
            pauseButton(left)->hide();
    }
    m_strLoadedSound.clear();
    if (m_player)
        m_player->OnStop();
}

void QMouseSettingWgt::OnBtnDeleteClickSound()
{
    const bool left = senderIsLeft();
    QSoundComboBox* combo = soundCombo(left);
    const QString file = combo->currentData(Qt::UserRole).toString();
    // Playback is stopped only if the loaded file is the one being removed; a different sound in
    // the other row plays on.
    if (!file.isEmpty() && file == m_strLoadedSound) {
        m_strLoadedSound.clear();
        OnStopClickSound();
    }
    QStringList& list = left ? m_lstLSound : m_lstRSound;
    // One entry is taken off the list and the file on disk stays. If the same path was added
    // twice, one entry remains.
    list.removeOne(file);
    // An empty current path matches no entry, so the combo goes back to the first default, index
    // 0.
    InitSoundCombox(left, list, QString());
    (left ? m_nLSoundIndex : m_nRSoundIndex) = combo->currentIndex();
}

// ---- save and reset ----------------------------------------------------------

void QMouseSettingWgt::SaveSetting()
{
    // Without installed settings there is nowhere to save, and the edits remain in the page.
    MouseSetting* m = mousePageRecord();
    if (!m)
        return;
    m->bShow = m_chkShowCursor->isChecked();
    m->bHighlightShow = m_chkHighlightShow->isChecked();
    m->bHighlightLeftClick = m_chkLClick->isChecked();
    m->bHighlightRightClick = m_chkRClick->isChecked();
    m->bSoundLeftClick = m_chkLSound->isChecked();
    m->bSoundRightClick = m_chkRSound->isChecked();
    m->nSize = int(m_sliderSize->value());
    m->nOpacity = int(m_sliderOpacity->value());
    m->eHmShow = m_radioShowColor->isChecked() ? 0 : 1;
    m->eHmLeftClick = m_radioLColor->isChecked() ? 0 : 1;
    m->eHmRightClick = m_radioRColor->isChecked() ? 0 : 1;
    // rgba() includes the alpha value, which mouseColour() brings back on the next load.
    m->showColor = GetBtnColor(m_btnShowColor).rgba();
    m->leftClickColor = GetBtnColor(m_btnLColor).rgba();
    m->rightClickColor = GetBtnColor(m_btnRColor).rgba();
    m->nShowIndex = m_nShowIndex;
    m->nLeftClickIndex = m_nLClickIndex;
    m->nRightClickIndex = m_nRClickIndex;
    m->soundLeftFiles = m_lstLSound.join(QLatin1String(kMouseSoundSep));
    m->soundRightFiles = m_lstRSound.join(QLatin1String(kMouseSoundSep));
    // The selection is stored as a path and not as an index, so it can still be found if other
    // entries disappear from the combo.
    m->curSoundLeftFile = m_cmbLSound->currentData(Qt::UserRole).toString();
    m->curSoundRightFile = m_cmbRSound->currentData(Qt::UserRole).toString();
}

void QMouseSettingWgt::ResetDefault()
{
    // Only the controls and the page's own state are reset; the stored record keeps its values
    // until SaveSetting() runs.
    m_chkShowCursor->setChecked(true);
    m_chkHighlightShow->setChecked(false);
    m_chkLClick->setChecked(false);
    m_chkRClick->setChecked(false);
    SetBtnColor(m_btnShowColor, QColor(252, 202, 0));
    SetBtnColor(m_btnLColor, QColor(217, 37, 43));
    SetBtnColor(m_btnRColor, QColor(55, 136, 228));
    m_sliderSize->setValue(500.0);
    m_sliderOpacity->setValue(255.0);
    // If a picker reports its new index from here, the handlers have already moved the row to 0
    // and the tests below find nothing left to do.
    for (QCursorSelectDlg* d : { m_pShowDlg, m_pLClickDlg, m_pRClickDlg })
        if (d)
            d->setSelectIndex(0);
    if (m_nShowIndex != 0) {
        setCursorHgIndex(0);
        m_nShowIndex = 0;
        m_wgtPreview->SetHighLightShowPixmapIndex(0, true);
    }
    if (m_nLClickIndex != 0) {
        setCursorClickIndex(true, 0);
        m_wgtPreview->SetHighLightLClickPixmapIndex(0, true);
    }
    if (m_nRClickIndex != 0) {
        setCursorClickIndex(false, 0);
        m_wgtPreview->SetHighLightRClickPixmapIndex(0, true);
    }
    m_radioShowColor->setChecked(true);
    m_radioLColor->setChecked(true);
    m_radioRColor->setChecked(true);
    // Comes after the controls, since the slots they trigger write into the preview as well.
    m_wgtPreview->Reset();

    if (m_player)
        m_player->OnStop();
    for (bool left : { true, false }) {
        playButton(left)->show();
        pauseButton(left)->hide();
    }
    m_strLoadedSound.clear();
    // The user's sounds are dropped, so saving after a reset stores two empty lists.
    m_lstLSound.clear();
    m_lstRSound.clear();
    InitSoundCombox(true, m_lstLSound, QString());
    InitSoundCombox(false, m_lstRSound, QString());
    m_nLSoundIndex = m_cmbLSound->currentIndex();
    m_nRSoundIndex = m_cmbRSound->currentIndex();
    m_chkLSound->setChecked(false);
    m_chkRSound->setChecked(false);
    // setChecked() does not raise clicked, so OnChkClickSound() does not run and the rows are
    // disabled here.
    setClickSoundEnable(true, false);
    setClickSoundEnable(false, false);
}

// ---- layout --------------------------------------------------------------------

void QMouseSettingWgt::placeSoundRow(bool left, int comboX)
{
    QZVCheckBox* check = soundCheck(left);
    QSoundComboBox* combo = soundCombo(left);
    combo->move(comboX, mouseCentredOn(check, combo));
    // One x serves play and pause, as they replace each other.
    const int x = mouseRight(combo) + 8;
    playButton(left)->move(x, mouseCentredOn(combo, playButton(left)));
    pauseButton(left)->move(x, mouseCentredOn(combo, pauseButton(left)));
    // Depends on the play button, which has to be in place first.
    deleteButton(left)->move(mouseRight(playButton(left)) + 16, mouseCentredOn(combo, deleteButton(left)));
}

void QMouseSettingWgt::resetControlLocation()
{
    // The rows hang from the title, which this class does not place itself, so the base layout
    // runs first.
    QBaseSettingWgt::resetControlLocation();
    // Stops a layout call that comes before setupUi() and InitCtrl() have created their controls.
    if (!m_chkShowCursor || !m_labSound)
        return;
    // Places a row from left to right, each x taken from the right edge of the control before it.
    // A colour radio 60 wide ends at 59, the button then covers 67 to 88, and the picture radio
    // starts at 108.
    auto placeGroup = [](QZVRadioButton* colour, QColorButton* button, QZVRadioButton* image, QZVComboBox* combo,
                         bool comboOnButton) {
        colour->move(0, mouseBandY(colour));
        button->setGeometry(mouseRight(colour) + 8, 4, 22, 22);
        image->move(mouseRight(button) + 20, colour->y());
        // In the click rows the combo shares the button's top edge at y 4; in the highlight row it
        // is centred in the band.
        combo->move(mouseRight(image) + 8, comboOnButton ? button->y() : mouseBandY(combo));
    };
    // From here on each position builds on widgets placed earlier, so these lines cannot be
    // reordered freely.
    m_chkShowCursor->move(60, mouseBottom(m_labTitle) + 30);
    m_chkHighlightShow->move(60, mouseBottom(m_chkShowCursor) + 15);
    m_groupShow->move(mouseRight(m_chkHighlightShow) + 8,
                      m_chkHighlightShow->y() + (m_chkHighlightShow->height() - 30) / 2);
    placeGroup(m_radioShowColor, m_btnShowColor, m_radioShowImage, m_cmbShowImage, false);
    m_labSize->move(90, mouseBottom(m_chkHighlightShow) + 22);
    // Both sliders start at a fixed x, so they line up however long the translated labels are.
    m_sliderSize->move(145, mouseCentredOn(m_labSize, m_sliderSize));
    m_labOpacity->move(90, mouseBottom(m_labSize) + 15);
    m_sliderOpacity->move(145, mouseCentredOn(m_labOpacity, m_sliderOpacity));
    m_labHighlightClick->move(60, mouseBottom(m_labOpacity) + 30);
    m_chkLClick->move(90, mouseBottom(m_labHighlightClick) + 30);
    m_groupLClick->move(mouseRight(m_chkLClick) + 24, m_chkLClick->y() + (m_chkLClick->height() - 30) / 2);
    placeGroup(m_radioLColor, m_btnLColor, m_radioLImage, m_cmbLImage, true);
    m_chkRClick->move(90, mouseBottom(m_chkLClick) + 20);
    // Takes the x of the left group and not the edge of its own check box, so the two click rows
    // align although their captions differ in length.
    m_groupRClick->move(m_groupLClick->x(), m_chkRClick->y() + (m_chkRClick->height() - 30) / 2);
    placeGroup(m_radioRColor, m_btnRColor, m_radioRImage, m_cmbRImage, true);
    m_wgtPreview->setGeometry(440, m_chkShowCursor->y(), 100, 100);
    m_labSound->move(60, mouseBottom(m_chkRClick) + 30);
    m_chkLSound->move(90, mouseBottom(m_labSound) + 30);
    // The sound combos line up with the click groups above them, which therefore have to be placed
    // first.
    placeSoundRow(true, m_groupLClick->x());
    m_chkRSound->move(90, mouseBottom(m_chkLSound) + 20);
    placeSoundRow(false, m_groupRClick->x());
}

void QMouseSettingWgt::paintEvent(QPaintEvent* e)
{
    QBaseSettingWgt::paintEvent(e);
}

void QMouseSettingWgt::mousePressEvent(QMouseEvent* e)
{
    QBaseSettingWgt::mousePressEvent(e);
}

void QMouseSettingWgt::mouseReleaseEvent(QMouseEvent* e)
{
    QBaseSettingWgt::mouseReleaseEvent(e);
}

#include "moc_QMouseSettingWgt.cpp"
