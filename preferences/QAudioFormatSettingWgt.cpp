/*
 * Lets the user pick an audio format, its encoder and a quality preset, and keeps the choice in
 * m_curFormat until SaveSetting() passes it on with the format manager. The format list reports a
 * chosen node to OnNodeChange(), which loads that node's encoder into both m_curFormat and the
 * detail panel. The preset box drives the panel, and a change in the panel turns the box to
 * Customized. Much of the logic is shared through static helpers of QVideoFormatSettingWgt.
 */
#include "QAudioFormatSettingWgt.h"

#include "KXLogFile.h"
#include "QFormatSetWgt.h"
#include "QFormatSettingDlg.h"
#include "QFormatSortModel.h"
#include "QFormatWidget.h"
#include "QInitCtrlStyle.h"
#include "QProjectConfig.h"
#include "QVideoFormatSettingWgt.h"
#include "QZVBaseButton.h"
#include "QZVFormatManager.h"
#include "QZVListView.h"
#include "QZVSDComboBox.h"
#include "QZVScrollBar.h"

#include <QLabel>

using namespace MEDIA_FORMAT;

QAudioFormatSettingWgt::QAudioFormatSettingWgt(QZVFormatManager* manager, QWidget* parent)
    : QBaseFormatSettingWgt(parent), m_pFormatManager(manager)
{
    // The order matters: InitCtrl() styles controls that setupUi() provides, RetranslateUi() uses
    // the widgets InitCtrl() creates, and InitFormat() reads the categories.
    setupUi(this);
    setBackgrounColor(QColor(24, 24, 24));
    InitCtrl();
    InitCategories();
    RetranslateUi();
    InitFormat();
}

QAudioFormatSettingWgt::~QAudioFormatSettingWgt()
{
    delete m_pFormatSetWgt;
    // The format widget was given the address of m_curFormat, so it is deleted here, while that
    // member still exists, and not left to the base class.
    delete m_pFormatWidget;
    delete m_pScrollBar;
    delete m_pSortModel;
    delete m_pListView;
    delete m_pFormatDlg;
    // m_pRows owns its elements: they have to be freed before the vector itself goes.
    ReleaseDatas();
    delete m_pRows;
}

QString QAudioFormatSettingWgt::GetTagName()
{
    return tr("Audio");
}

void QAudioFormatSettingWgt::InitCtrl()
{
    QInitCtrlStyle::InitLabel(m_labPreset, 0, 0, 12, QString(), false);
    QInitCtrlStyle::InitZVSDCombox(m_cmbPreset, 100, 25);
    m_cmbPreset->setDrawTextMargins(5, 0, 17, 1);
    m_cmbPreset->clear();
    // The positions are used as bare numbers elsewhere in the class, 0 for High Quality and 2 for
    // Customized, so the order must stay.
    m_cmbPreset->addItem(tr("High Quality"));
    m_cmbPreset->addItem(tr("Small Size"));
    m_cmbPreset->addItem(tr("Customized"));
    // activated reports user choices only; the setCurrentIndex() calls in this class therefore
    // move the box without applying a preset over the panel's values.
    connect(m_cmbPreset, QOverload<int>::of(&QComboBox::activated), this, &QAudioFormatSettingWgt::OnPresetChange);

    m_btnSetting->setButtonImage(QZVProjectPath::getResourcePath() + "/image/settingdlg/btn_format_setting.png", true);
    m_btnSetting->setToolTip(tr("Setting"));
    connect(m_btnSetting, &QPushButton::clicked, this, &QAudioFormatSettingWgt::OnBtnSetting);
    connect(m_btnReset, &QPushButton::clicked, this, &QAudioFormatSettingWgt::ResetDefault);

    m_pFormatWidget = new QFormatWidget(this);
    m_pFormatWidget->setBackgrounColor(QColor(36, 36, 36));
    m_pFormatWidget->SetCurrentFormat(&m_curFormat);
    m_pFormatWidget->SetIconSize(18, 18);

    m_pFormatSetWgt = new QFormatSetWgt(this);
    m_pFormatSetWgt->setBackgrounColor(QColor(36, 36, 36));
    m_pFormatSetWgt->SetIsOnlyAudio(true);
    m_pFormatSetWgt->SelectWidget(false);
    m_pFormatSetWgt->setInitSetModel(SetModel0);
    m_pFormatSetWgt->hide();
    connect(m_pFormatWidget, &QFormatWidget::emitCurNodeChange, this, &QAudioFormatSettingWgt::OnNodeChange);
    connect(m_pFormatSetWgt, &QFormatSetWgt::sigFormatSetChanged, this, &QAudioFormatSettingWgt::OnFormatSetChanged);
}

void QAudioFormatSettingWgt::InitCategories()
{
    m_vecCategories = QVideoFormatSettingWgt::shownCategories(m_pFormatManager);
}

void QAudioFormatSettingWgt::InitFormat()
{
    QFEFormatChunk* current = m_pFormatManager ? m_pFormatManager->currentFormat() : nullptr;
    if (!current) {
        m_cmbPreset->setCurrentIndex(0);
    } else {
        m_curFormat = *current;
        // When no encoder is loaded, a format of the Custom category shows Customized, and others
        // keep the entry the box already has, the first one.
        if (QVideoFormatSettingWgt::loadWorkingEncoder(m_curFormat, m_pFormatSetWgt))
            m_cmbPreset->setCurrentIndex(GetPresetCmbIndex(m_pFormatSetWgt->GetCurrentPresetModel()));
        else if (m_curFormat.categorie == QLatin1String("Custom"))
            m_cmbPreset->setCurrentIndex(2);
    }
    const QString category =
        m_vecCategories.empty() ? QStringLiteral("Audio") : QString::fromStdString(m_vecCategories.front());
    QFEBaseChunk* root = m_pFormatManager ? m_pFormatManager->getRootNode() : nullptr;
    m_pFormatWidget->parentNodeChange(root ? root->getChildByName(category) : nullptr);
}

// Switches to the encoder of the chosen node while keeping the preset: the panel gets the new
// encoder first, then the preset is applied again so that it acts on that encoder.
void QAudioFormatSettingWgt::OnNodeChange(QFEBaseChunk* node)
{
    if (!node)
        return;
    if (QFEBaseChunk* encoder = QVideoFormatSettingWgt::encoderOfNode(node, false)) {
        if (auto* chunk = dynamic_cast<MediaEncoderChunk*>(encoder))
            m_pFormatSetWgt->setEncoderInfo(*chunk, false);
        m_curFormat.setEncoderChunk(encoder);
    }
    const FormatSetModel model = m_pFormatSetWgt->GetCurrentPresetModel();
    m_cmbPreset->setCurrentIndex(GetPresetCmbIndex(model));
    m_pFormatSetWgt->OnSetFormatSetMode(model);
}

void QAudioFormatSettingWgt::OnPresetChange(int index)
{
    m_pFormatSetWgt->OnSetFormatSetMode(QVideoFormatSettingWgt::presetModelOfIndex(index));
}

void QAudioFormatSettingWgt::PresetChanged(int index)
{
    OnPresetChange(index);
}

void QAudioFormatSettingWgt::OnBtnSetting()
{
    // isHidden() tells whether the panel itself was hidden, whatever the state of its parents, so
    // the toggle does not depend on the page being visible.
    if (m_pFormatSetWgt->isHidden()) {
        m_pFormatSetWgt->show();
        m_pFormatSetWgt->raise();
    } else {
        m_pFormatSetWgt->hide();
    }
}

void QAudioFormatSettingWgt::OnFormatSetChanged()
{
    m_cmbPreset->setCurrentIndex(2);
}

void QAudioFormatSettingWgt::settingValueChanged()
{
    m_cmbPreset->setCurrentIndex(2);
}

void QAudioFormatSettingWgt::SaveSetting()
{
    QVideoFormatSettingWgt::saveWorkingFormat(m_pFormatManager, m_curFormat, m_pFormatSetWgt, "Audio page.");
}

// Returns to the default encoder of the selected format, or of MP3 when none is selected. For MP3
// the path is Audio, MP3, Same as source, and failing that the first child of MP3. A missing
// category or format node ends the method before anything has changed.
void QAudioFormatSettingWgt::ResetDefault()
{
    QString format = m_pFormatWidget->GetCurrentNodeName();
    if (format.isEmpty())
        format = QStringLiteral("MP3");
    QFEBaseChunk* root = m_pFormatManager ? m_pFormatManager->getRootNode() : nullptr;
    QFEBaseChunk* categoryNode = root ? root->getChildByName(QStringLiteral("Audio")) : nullptr;
    if (!categoryNode) {
        KXLog("[UI] Error: Default category node is null.");
        return;
    }
    QFEBaseChunk* formatNode = categoryNode->getChildByName(format);
    if (!formatNode) {
        KXLog("[UI] Error: Default maintype node is null.");
        return;
    }
    QFEBaseChunk* encoder = formatNode->getChildByName(QStringLiteral("Same as source"));
    if (!encoder && formatNode->GetChildCount() > 0)
        encoder = formatNode->GetChildByIndex(0);
    if (encoder) {
        m_curFormat.setEncoderChunk(encoder);
        if (auto* chunk = dynamic_cast<MediaEncoderChunk*>(encoder))
            m_pFormatSetWgt->setEncoderInfo(*chunk, false);
    }
    m_pFormatWidget->parentNodeChange(categoryNode);
    // The preset goes back last, so SetModel0 works on the encoder loaded above.
    m_pFormatSetWgt->Reset();
    m_cmbPreset->setCurrentIndex(0);
    m_pFormatSetWgt->OnSetFormatSetMode(SetModel0);
}

void QAudioFormatSettingWgt::RetranslateUi()
{
    QBaseFormatSettingWgt::RetranslateUi();
    m_labPreset->setText(tr("Preset:"));
    m_labPreset->adjustSize();
    // Texts are replaced in place, which keeps the selected entry; the order repeats that of
    // InitCtrl().
    m_cmbPreset->setItemText(0, tr("High Quality"));
    m_cmbPreset->setItemText(1, tr("Small Size"));
    m_cmbPreset->setItemText(2, tr("Customized"));
    m_btnReset->setText(tr("Reset"));
    m_pFormatSetWgt->retranslateUi();
    m_pFormatWidget->retranslateUi();
}

void QAudioFormatSettingWgt::resetControlLocation()
{
    QBaseFormatSettingWgt::resetControlLocation();
    // Both are null until InitCtrl() has run; a layout call before that places only the base
    // class's controls.
    if (!m_pFormatWidget || !m_pFormatSetWgt)
        return;
    placeFormatList(m_pFormatWidget, 70, this, m_pFormatSetWgt);
}

void QAudioFormatSettingWgt::paintEvent(QPaintEvent* e)
{
    QBaseFormatSettingWgt::paintEvent(e);
}

// ---- the alternative profile list ----------------------------------------------

void QAudioFormatSettingWgt::InitView()
{
    // A second call returns here, so the list is built and connected once.
    if (m_pListView)
        return;
    if (!m_pRows)
        m_pRows = new std::vector<IBaseChunk*>();
    m_pListView = QVideoFormatSettingWgt::buildProfileList(this, m_profileModel, m_pRows, m_pSortModel, m_pDelegate,
                                                           m_pScrollBar);
    connect(m_pListView, &QZVListView::emitCurrentChanged, this, &QAudioFormatSettingWgt::OnItemChanged);
}

void QAudioFormatSettingWgt::InitData()
{
    // InitView() and InitData() share this vector, and whichever runs first creates it.
    if (!m_pRows)
        m_pRows = new std::vector<IBaseChunk*>();
    QVideoFormatSettingWgt::fillProfileRows(m_pRows, { std::string("General Audio") });
    m_profileModel.setDatas(m_pRows);
}

// Frees the rows but keeps the emptied vector, because m_profileModel was handed its address in
// InitData().
void QAudioFormatSettingWgt::ReleaseDatas()
{
    if (!m_pRows)
        return;
    for (IBaseChunk* row : *m_pRows)
        delete row;
    m_pRows->clear();
}

void QAudioFormatSettingWgt::setFormatId(QString id)
{
    QVideoFormatSettingWgt::selectProfileRows(m_pListView, m_pSortModel, id);
}

void QAudioFormatSettingWgt::OnItemChanged(QModelIndex index)
{
    QVideoFormatSettingWgt::profileRowChosen(m_pFormatDlg, m_pSortModel, index, m_cmbPreset);
}

#include "moc_QAudioFormatSettingWgt.cpp"
