/*
 * Lets the user pick an output format and a quality preset, and makes the choice current in the
 * format manager on save. The category bar feeds the format list, whose node change selects an
 * encoder for m_curFormat and the settings panel, while the preset box and the panel are kept in
 * step. m_curFormat is a working copy of the manager's current format, and SaveSetting stores it
 * with the panel's values. InitView and InitData build a second list, of profiles read from a
 * plist, and ReleaseDatas frees its rows.
 */
#include "QVideoFormatSettingWgt.h"

#include "KXLogFile.h"
#include "QConverterSetting.h"
#include "QFECostomFormatList.h"
#include "QFormatChunk.h"
#include "QFormatListDelegate.h"
#include "QFormatSetWgt.h"
#include "QFormatSettingDlg.h"
#include "QFormatSortModel.h"
#include "QFormatType.h"
#include "QFormatWidget.h"
#include "QGASender.h"
#include "QInitCtrlStyle.h"
#include "QPlistRead.h"
#include "QProjectConfig.h"
#include "QVideoSettingXml.h"
#include "QZVBaseButton.h"
#include "QZVFormatManager.h"
#include "QZVListView.h"
#include "QZVSDComboBox.h"
#include "QZVScrollBar.h"

#include <QLabel>

using namespace MEDIA_FORMAT;

namespace {

void vfmtLogError(const char* page, const char* text)
{
    // The page name goes last because the text ends in "on the ", which gives "... as it was on
    // the Video page."
    KXLog("[UI] Error: %s%s", text, page);
}

} // namespace

// ---- shared with the Audio page -----------------------------------------------

FormatSetModel QVideoFormatSettingWgt::presetModelOfIndex(int index)
{
    // The box order and the model numbers differ: index 1 is SetModel2 and index 2 is SetModel1,
    // so an index must not be cast to a model. An index outside the box, such as -1, also gives
    // SetModel1.
    return index == 0 ? SetModel0 : index == 1 ? SetModel2 : SetModel1;
}

// Chooses the encoder that stands for a whole format node. The first child with sourceFile set
// wins, else the first non-null child of whatever type: A, B and C with sourceFile set on B give
// B, and without it A. A node without children gives null. With deviceRule, a node flagged
// "Device" stands for itself.
QFEBaseChunk* QVideoFormatSettingWgt::encoderOfNode(QFEBaseChunk* node, bool deviceRule)
{
    if (!node)
        return nullptr;
    if (deviceRule && node->getBoolValue("Device"))
        return node;
    QFEBaseChunk* first = nullptr;
    for (int i = 0; i < node->GetChildCount(); ++i) {
        QFEBaseChunk* child = node->GetChildByIndex(i);
        if (!child)
            continue;
        if (!first)
            first = child;
        auto* encoder = dynamic_cast<MediaEncoderChunk*>(child);
        if (encoder && encoder->sourceFile)
            return encoder;
    }
    return first;
}

// Keeps the tree's order. A missing manager or root gives an empty list.
std::vector<std::string> QVideoFormatSettingWgt::shownCategories(QZVFormatManager* manager)
{
    std::vector<std::string> names;
    QFEBaseChunk* root = manager ? manager->getRootNode() : nullptr;
    if (!root)
        return names;
    for (int i = 0; i < root->GetChildCount(); ++i) {
        QFEBaseChunk* c = root->GetChildByIndex(i);
        if (c && c->getShow() && c->isSupportPlatform())
            names.push_back(c->Name().toStdString());
    }
    return names;
}

bool QVideoFormatSettingWgt::loadWorkingEncoder(QFEFormatChunk& format, QFormatSetWgt* panel)
{
    QFEBaseChunk* link = format.sourceChunk();
    if (!link)
        return false;
    // Tried first so that a link in the Custom category loads as a custom encoder even if it would
    // also pass the MediaEncoderChunk cast. Any other link falls through to the general tests, and
    // false means that the panel was not loaded.
    if (format.categorie == QLatin1String("Custom")) {
        if (auto* custom = dynamic_cast<QFECostomEncoder*>(link)) {
            panel->setCostomEncoder(*custom);
            return true;
        }
    }
    if (auto* encoder = dynamic_cast<MediaEncoderChunk*>(link)) {
        panel->setEncoderInfo(*encoder, false);
        return true;
    }
    if (auto* custom = dynamic_cast<QFECostomEncoder*>(link)) {
        panel->setCostomEncoder(*custom);
        return true;
    }
    return false;
}

bool QVideoFormatSettingWgt::saveWorkingFormat(QZVFormatManager* manager, QFEFormatChunk& format,
                                               QFormatSetWgt* panel, const char* page)
{
    QFEBaseChunk* link = format.sourceChunk();
    if (!manager || !link) {
        // Nothing was chosen and there was no current format: keep what the
        // manager has rather than store a format without an encoder.
        vfmtLogError(page, "no output format is chosen; the current format stays as it was on the ");
        return false;
    }
    if (auto* encoder = dynamic_cast<MediaEncoderChunk*>(link)) {
        // The panel's values reach the encoder before the format is made current. An existing
        // record is updated in place; a new one is filled first and then added to the custom list.
        if (QFECustomDefInfo* record = encoder->customDefInfoIfAny()) {
            panel->getCostomDefInfo(*record);
        } else {
            record = encoder->customDefInfo();
            panel->getCostomDefInfo(*record);
            if (QFECostomFormatList* list = manager->CostomList())
                list->addCustomDefInfo(record);
        }
    } else if (auto* custom = dynamic_cast<QFECostomEncoder*>(link)) {
        // A custom encoder carries its values in its own Default, so it needs no separate record.
        panel->getCostomDefInfo(custom->Default);
    }
    manager->setCurrentFormat(format);
    return true;
}

// ---- the page ----------------------------------------------------------------

QVideoFormatSettingWgt::QVideoFormatSettingWgt(QZVFormatManager* manager, QWidget* parent)
    : QBaseFormatSettingWgt(parent), m_pFormatManager(manager)
{
    // The order matters: setupUi makes the controls that InitCtrls styles, InitCategories needs
    // the category bar made there, RetranslateUi sets text on all of them, and InitFormat selects
    // among the finished buttons and presets.
    setupUi(this);
    setBackgrounColor(QColor(24, 24, 24));
    InitCtrls();
    InitCategories();
    RetranslateUi();
    InitFormat();
}

QVideoFormatSettingWgt::~QVideoFormatSettingWgt()
{
    // A Qt child leaves its parent when it is deleted, so the base destructor does not free these
    // again. The rows go after the list and sort model that show them, and before the vector that
    // lists them.
    delete m_pFormatSetWgt;
    delete m_pFormatWidget;
    delete m_pScrollBar;
    delete m_pSortModel;
    delete m_pFormatType;
    delete m_pListView;
    delete m_pFormatDlg;
    ReleaseDatas();
    delete m_pRows;
    delete m_pPresetInfo;
}

QString QVideoFormatSettingWgt::GetTagName()
{
    return tr("Video");
}

void QVideoFormatSettingWgt::InitCtrls()
{
    QInitCtrlStyle::InitLabel(m_labPreset, 0, 0, 12, QString(), false);
    QInitCtrlStyle::InitZVSDCombox(m_cmbPreset, 100, 25);
    m_cmbPreset->setDrawTextMargins(5, 0, 17, 1);
    m_cmbPreset->clear();
    m_cmbPreset->addItem(tr("High Quality"));
    m_cmbPreset->addItem(tr("Small Size"));
    m_cmbPreset->addItem(tr("Customized"));
    connect(m_cmbPreset, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &QVideoFormatSettingWgt::OnPresetChange);
    // activated fires only for a choice by the user, while currentIndexChanged also fires on
    // setCurrentIndex. Code can therefore move the box without changing the panel or reporting a
    // click.
    connect(m_cmbPreset, QOverload<int>::of(&QComboBox::activated), this, &QVideoFormatSettingWgt::OnPresetActived);

    m_pFormatType = new QFormatType(this);
    m_pFormatType->setBackgrounColor(QColor(24, 24, 24));
    connect(m_pFormatType, &QFormatType::emitTypeChange, this, &QVideoFormatSettingWgt::changeCategories);

    m_btnSetting->setButtonImage(QZVProjectPath::getResourcePath() + "/image/settingdlg/btn_format_setting.png", true);
    m_btnSetting->setToolTip(tr("Setting"));
    connect(m_btnSetting, &QPushButton::clicked, this, &QVideoFormatSettingWgt::OnBtnSetting);
    connect(m_btnSetting, &QPushButton::clicked, QGASender::GASenderObject(),
            &QGASender::OnPreferencesVideoCustomizedSetClick);
    connect(m_btnReset, &QPushButton::clicked, this, &QVideoFormatSettingWgt::ResetDefault);

    m_pFormatWidget = new QFormatWidget(this);
    m_pFormatWidget->setBackgrounColor(QColor(36, 36, 36));
    // The list works on the address of m_curFormat, so it shares the page's working copy, and the
    // destructor deletes it while that member still exists.
    m_pFormatWidget->SetCurrentFormat(&m_curFormat);
    m_pFormatWidget->SetIconSize(18, 18);
    m_pFormatWidget->setFormatManager(m_pFormatManager);

    m_pFormatSetWgt = new QFormatSetWgt(this);
    m_pFormatSetWgt->setBackgrounColor(QColor(36, 36, 36));
    m_pFormatSetWgt->SelectWidget(true);
    m_pFormatSetWgt->setInitSetModel(SetModel0);
    m_pFormatSetWgt->hide();
    connect(m_pFormatWidget, &QFormatWidget::emitCurNodeChange, this, &QVideoFormatSettingWgt::OnNodeChange);
    connect(m_pFormatSetWgt, &QFormatSetWgt::sigFormatSetChanged, this, &QVideoFormatSettingWgt::OnFormatSetChanged);
}

void QVideoFormatSettingWgt::InitCategories()
{
    m_vecCategories = shownCategories(m_pFormatManager);
    m_pFormatType->createTypeBtn(m_vecCategories);
    m_pFormatType->RefreshBtn(true);
}

// Goes from panel to box only; setting the index does not drive the panel back.
void QVideoFormatSettingWgt::showPresetOfPanel()
{
    m_cmbPreset->setCurrentIndex(GetPresetCmbIndex(m_pFormatSetWgt->GetCurrentPresetModel()));
}

void QVideoFormatSettingWgt::InitFormat()
{
    QFEFormatChunk* current = m_pFormatManager ? m_pFormatManager->currentFormat() : nullptr;
    if (!current) {
        m_cmbPreset->setCurrentIndex(0);
        return;
    }
    // Later choices change this copy; the manager's current format is not replaced until
    // saveWorkingFormat.
    m_curFormat = *current;
    if (m_curFormat.categorie != QLatin1String("Custom")) {
        m_pFormatType->setCheckType(m_curFormat.categorie);
        if (loadWorkingEncoder(m_curFormat, m_pFormatSetWgt))
            showPresetOfPanel();
        return;
    }
    // The categorie of a custom format is just "Custom", so the button to check comes from a
    // lookup in the list widget. If no encoder can be loaded, the box falls back to index 2,
    // "Customized".
    m_pFormatType->setCheckType(GetCategoryOfCustomFormat(&m_curFormat));
    if (loadWorkingEncoder(m_curFormat, m_pFormatSetWgt))
        showPresetOfPanel();
    else
        m_cmbPreset->setCurrentIndex(2);
}

QString QVideoFormatSettingWgt::GetCategoryOfCustomFormat(QFEFormatChunk* format)
{
    return m_pFormatWidget->GetCategoryOfCustomFormat(format);
}

void QVideoFormatSettingWgt::changeCategories(QString category)
{
    QFEBaseChunk* root = m_pFormatManager ? m_pFormatManager->getRootNode() : nullptr;
    // A category that is not found, or a missing manager, passes a null node to the list.
    m_pFormatWidget->parentNodeChange(root ? root->getChildByName(category) : nullptr);
}

void QVideoFormatSettingWgt::OnNodeChange(QFEBaseChunk* node)
{
    if (!node)
        return;
    // The device rule is on here, so a device node becomes the encoder itself. m_curFormat takes
    // the encoder whatever its type, but the panel loads only a MediaEncoderChunk.
    if (QFEBaseChunk* encoder = encoderOfNode(node, true)) {
        if (auto* chunk = dynamic_cast<MediaEncoderChunk*>(encoder))
            m_pFormatSetWgt->setEncoderInfo(*chunk, false);
        m_curFormat.setEncoderChunk(encoder);
    }
    // Loading another encoder does not end the chosen preset: the panel's model is read, shown in
    // the box and applied again to the new values.
    const FormatSetModel model = m_pFormatSetWgt->GetCurrentPresetModel();
    m_cmbPreset->setCurrentIndex(GetPresetCmbIndex(model));
    m_pFormatSetWgt->OnSetFormatSetMode(model);
}

void QVideoFormatSettingWgt::OnPresetChange(int) {}

void QVideoFormatSettingWgt::PresetChanged(int index)
{
    m_pFormatSetWgt->OnSetFormatSetMode(presetModelOfIndex(index));
}

void QVideoFormatSettingWgt::OnPresetActived(int index)
{
    QGASender* ga = QGASender::GASenderObject();
    if (index == 0)
        ga->OnPreferencesVideoHighqualityClick();
    else if (index == 1)
        ga->OnPreferencesVideoSmallsizeClick();
    else
        ga->OnPreferencesVideoCustomizedClick();
    m_pFormatSetWgt->OnSetFormatSetMode(presetModelOfIndex(index));
}

void QVideoFormatSettingWgt::OnBtnSetting()
{
    // isHidden tells whether the panel itself was hidden, regardless of its parents. raise puts it
    // above its siblings, such as the format list.
    if (m_pFormatSetWgt->isHidden()) {
        m_pFormatSetWgt->show();
        m_pFormatSetWgt->raise();
    } else {
        m_pFormatSetWgt->hide();
    }
}

void QVideoFormatSettingWgt::OnFormatSetChanged()
{
    // A change made in the panel no longer matches a ready preset, so the box turns to
    // "Customized".
    m_cmbPreset->setCurrentIndex(2);
}

void QVideoFormatSettingWgt::settingValueChanged()
{
    m_cmbPreset->setCurrentIndex(2);
}

void QVideoFormatSettingWgt::SetQualityPreset(MediaEncoderChunk* encoder)
{
    // Index 2 has no quality of its own and leaves the stored preset alone. Index 0 gives 80 and
    // index 1 gives 50, set on a copy so that the encoder's Default keeps its value.
    if (!encoder || m_cmbPreset->currentIndex() == 2)
        return;
    if (!m_pPresetInfo)
        m_pPresetInfo = new MediaDefInfo();
    *m_pPresetInfo = encoder->Default;
    m_pPresetInfo->Quality = m_cmbPreset->currentIndex() == 0 ? 80 : 50;
}

void QVideoFormatSettingWgt::SaveSetting()
{
    // Sent before saving, so listeners get the mode even when no format can be stored. The value
    // is the model, not the box index: "Small Size" sends SetModel2.
    emit sigCurrentPresetMode(int(presetModelOfIndex(m_cmbPreset->currentIndex())));
    saveWorkingFormat(m_pFormatManager, m_curFormat, m_pFormatSetWgt, "Video page.");
}

// Resets the settings of the checked category and current format, with "Video" and "MP4" standing
// in when nothing is chosen. The result stays in m_curFormat and the panel until SaveSetting. When
// a node is not found, the method returns before changing either of them.
void QVideoFormatSettingWgt::ResetDefault()
{
    QString category = m_pFormatType->GetCheckType();
    if (category.isEmpty())
        category = QStringLiteral("Video");
    QString format = m_pFormatWidget->GetCurrentNodeName();
    if (format.isEmpty())
        format = QStringLiteral("MP4");
    QString encoderName = QStringLiteral("Same as source");
    QFEBaseChunk* root = m_pFormatManager ? m_pFormatManager->getRootNode() : nullptr;
    QFEBaseChunk* categoryNode = root ? root->getChildByName(category) : nullptr;
    if (!categoryNode) {
        KXLog("[UI] Error: Default category node is null.");
        return;
    }
    QFEBaseChunk* formatNode = nullptr;
    // Under "Device" the format name sits one level lower. The first device with a child of that
    // name becomes the format node, and the name itself becomes the encoder to look for, in place
    // of "Same as source".
    if (category == QLatin1String("Device")) {
        for (int i = 0; i < categoryNode->GetChildCount() && !formatNode; ++i) {
            QFEBaseChunk* device = categoryNode->GetChildByIndex(i);
            if (device && device->getChildByName(format)) {
                formatNode = device;
                encoderName = format;
            }
        }
    } else {
        formatNode = categoryNode->getChildByName(format);
    }
    if (!formatNode) {
        KXLog("[UI] Error: Default maintype node is null.");
        return;
    }
    // Without an encoder of that name the first child is used.
    QFEBaseChunk* encoder = formatNode->getChildByName(encoderName);
    if (!encoder)
        encoder = formatNode->GetChildCount() > 0 ? formatNode->GetChildByIndex(0) : nullptr;
    if (!encoder)
        return;
    m_curFormat.setEncoderChunk(encoder);
    if (auto* chunk = dynamic_cast<MediaEncoderChunk*>(encoder))
        m_pFormatSetWgt->setEncoderInfo(*chunk, false);
    m_pFormatSetWgt->Reset();
    m_cmbPreset->setCurrentIndex(0);
    // Called explicitly because setting the box index alone does not reach the panel.
    m_pFormatSetWgt->OnSetFormatSetMode(SetModel0);
}

void QVideoFormatSettingWgt::RetranslateUi()
{
    QBaseFormatSettingWgt::RetranslateUi();
    m_labPreset->setText(tr("Preset:"));
    m_labPreset->adjustSize();
    // The item texts are replaced in place, so the selected preset survives a language change.
    m_cmbPreset->setItemText(0, tr("High Quality"));
    m_cmbPreset->setItemText(1, tr("Small Size"));
    m_cmbPreset->setItemText(2, tr("Customized"));
    m_btnReset->setText(tr("Reset"));
    m_pFormatSetWgt->retranslateUi();
    m_pFormatWidget->retranslateUi();
    m_pFormatType->retranslateUi();
}

void QVideoFormatSettingWgt::resetControlLocation()
{
    QBaseFormatSettingWgt::resetControlLocation();
    // A layout request that comes before InitCtrls has made these widgets ends here.
    if (!m_pFormatType || !m_pFormatWidget || !m_pFormatSetWgt)
        return;
    // The last pixel row of the title: at y 10 and height 20 it is 29, so the bar starts at 69,
    // ends at 93, and the list starts at 113.
    const int titleBottom = m_labTitle->y() + m_labTitle->height() - 1;
    m_pFormatType->setGeometry(0, titleBottom + 40, width(), 25);
    const int barBottom = m_pFormatType->y() + m_pFormatType->height() - 1;
    placeFormatList(m_pFormatWidget, barBottom + 20, this, m_pFormatSetWgt);
}

void QVideoFormatSettingWgt::paintEvent(QPaintEvent* e)
{
    QBaseFormatSettingWgt::paintEvent(e);
}

// ---- the alternative profile list ----------------------------------------------

QZVListView* QVideoFormatSettingWgt::buildProfileList(QWidget* host, QIconListModel& model,
                                                     std::vector<IBaseChunk*>* rows, QFormatSortModel*& sort,
                                                     QFormatListDelegate*& delegate, QZVScrollBar*& bar)
{
    auto* view = new QZVListView(host);
    view->setStyleSheet(
        QStringLiteral("QListView{background:%1;}QScrollBar:vertical {width:10px;}").arg(QColor(0, 0, 0).name()));
    view->setAttribute(Qt::WA_MacShowFocusRect, false);
    model.setDatas(rows);
    model.setItemSize(QSize(147, 46));
    // Unlike the scroll bar and the delegate, the sort model gets no parent, so the caller that
    // receives it must delete it.
    sort = new QFormatSortModel();
    sort->setSourceModel(&model);
    sort->setDynamicSortFilter(true);
    // -1 makes the filter look at all columns.
    sort->setFilterKeyColumn(-1);
    model.setItemBgColor(QColor(51, 51, 51), QColor(51, 51, 51));
    model.setItemTextColor(QColor(153, 153, 153), QColor(153, 153, 153));
    model.setHoverBgColor(QColor(255, 255, 255), QColor(24, 24, 24));
    // The view's indexes now belong to the sort model and need mapToSource before they lead to a
    // row.
    view->setModel(sort);
    view->setSourceModel(&model);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setResizeMode(QListView::Adjust);
    view->setSpacing(8);
    bar = new QZVScrollBar(view);
    bar->setOrientation(Qt::Vertical);
    QInitCtrlStyle::InitZvScrollBar1(bar);
    view->setVerticalScrollBar(bar);
    delegate = new QFormatListDelegate(view);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(12);
    delegate->setFont(font);
    delegate->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    delegate->setDrawTextMargins(40, 0, 0, 0);
    // Taken as left, top, right and bottom in a 147 by 46 item, these leave 20 by 20 for the icon,
    // which ends at 30; the text starts at 40.
    delegate->setImageMargins(10, 13, 117, 13);
    delegate->setSelectedBackgroundColor(QColor(255, 255, 255));
    delegate->setSelectTextColor(QColor(24, 24, 24));
    view->setItemDelegate(delegate);
    return view;
}

void QVideoFormatSettingWgt::fillProfileRows(std::vector<IBaseChunk*>* rows, const std::vector<std::string>& categories)
{
    const QString res = QZVProjectPath::getResourcePath();
    QPlistRead* plist = QPlistRead::getPlistRead((res + "/profile/profiles_mac.plist").toStdString());
    if (!plist || !rows)
        return;
    // Rows are appended in category order to what the vector already holds, and its owner must
    // delete them. A category without entries is skipped.
    for (const std::string& category : categories) {
        const std::vector<FormatBaseInfo>* entries = plist->getCategoriesInfoList(category);
        if (!entries)
            continue;
        for (const FormatBaseInfo& e : *entries) {
            auto* row = new QFormatChunk();
            row->SetTitle(e.title);
            // toInt gives 0 for text that is not a number. selectProfileRows compares the number's
            // decimal text, so an id of "12" matches but "012" would not.
            row->SetID(QString::fromStdString(e.id).toInt());
            row->setStringValue("Categories", e.category);
            row->setStringValue("KEY_Exten", e.ext);
            const QString icon = QStringLiteral("icon_%1.png").arg(QString::fromStdString(e.icon));
            row->setStringValue("NormarIcon", (res + "/image/Format/Normal/" + icon).toStdString());
            row->setStringValue("SelectedIcon", (res + "/image/Format/Selected/" + icon).toStdString());
            rows->push_back(row);
        }
    }
}

void QVideoFormatSettingWgt::selectProfileRows(QZVListView* view, QFormatSortModel* sort, const QString& id)
{
    if (!view || !sort)
        return;
    // Only rows that pass the filter are searched. The loop does not stop at a match, so with
    // duplicate ids the last one stays current.
    for (int r = 0; r < sort->rowCount(); ++r) {
        const QModelIndex index = sort->index(r, 0);
        auto* row = static_cast<IBaseChunk*>(sort->mapToSource(index).internalPointer());
        if (row && QString::number(row->GetID()) == id)
            view->setCurrentIndex(index);
    }
}

void QVideoFormatSettingWgt::profileRowChosen(QFormatSettingDlg* dlg, QFormatSortModel* sort, QModelIndex index,
                                              QZVSDComboBox* preset)
{
    if (!index.isValid() || !dlg || !sort)
        return;
    // Only a source index carries the row pointer; the sort model keeps its own data in
    // internalPointer.
    auto* row = static_cast<IBaseChunk*>(sort->mapToSource(index).internalPointer());
    if (!row)
        return;
    const std::string category = row->getStringValue("Categories");
    const QString id = QString::number(row->GetID());
    QPlistRead* plist =
        QPlistRead::getPlistRead((QZVProjectPath::getResourcePath() + "/profile/profiles_mac.plist").toStdString());
    FormatAllInfo* info = plist ? plist->GetFormatInfoForPlist(category, id.toStdString(), "", "", "", "") : nullptr;
    // An unknown profile leaves the dialog and the preset box as they were.
    if (!info)
        return;
    dlg->setFormatInfoToCtrl(info, true);
    resetQuality(id);
    const VideoQuality quality = QConverterSetting::getFormatDefaultQuality(id);
    dlg->setVideoQuality(quality);
    // A quality other than HighQuality or SmallSize selects "Customized".
    preset->setCurrentIndex(quality == HighQuality ? 0 : quality == SmallSize ? 1 : 2);
}

void QVideoFormatSettingWgt::InitView()
{
    if (m_pListView)
        return;
    // InitData may have made the vector already; its address goes to the model, so it must exist
    // before the list is built.
    if (!m_pRows)
        m_pRows = new std::vector<IBaseChunk*>();
    m_pListView = buildProfileList(this, m_profileModel, m_pRows, m_pSortModel, m_pDelegate, m_pScrollBar);
    connect(m_pListView, &QZVListView::emitCurrentChanged, this, &QVideoFormatSettingWgt::OnItemChanged);
}

void QVideoFormatSettingWgt::InitData()
{
    if (!m_pRows)
        m_pRows = new std::vector<IBaseChunk*>();
    fillProfileRows(m_pRows, m_vecCategories);
    // Passed again after filling, so that the model takes up the new rows.
    m_profileModel.setDatas(m_pRows);
}

void QVideoFormatSettingWgt::ReleaseDatas()
{
    if (!m_pRows)
        return;
    for (IBaseChunk* row : *m_pRows)
        delete row;
    // Clearing drops the deleted pointers, so a second call frees nothing twice.
    m_pRows->clear();
}

void QVideoFormatSettingWgt::setFormatId(QString category, QString id)
{
    // Until InitView has built the profile list, the checked category stays unchanged too.
    if (!m_pListView)
        return;
    m_pFormatType->setCheckType(category);
    selectProfileRows(m_pListView, m_pSortModel, id);
}

void QVideoFormatSettingWgt::OnItemChanged(QModelIndex index)
{
    profileRowChosen(m_pFormatDlg, m_pSortModel, index, m_cmbPreset);
}

void QVideoFormatSettingWgt::OnItemChangedEx(QModelIndex index)
{
    if (m_pSortModel)
        m_pSortModel->mapToSource(index);
}

void QVideoFormatSettingWgt::resetQuality(QString formatId)
{
    QVideoSettingXml::GetDefaultFormat(formatId);
}

#include "moc_QVideoFormatSettingWgt.cpp"
