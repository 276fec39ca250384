/*
 * Runs a dialog that edits one video: a tab strip switches between a trim page with a preview and
 * a tag page. The file, its size and the starting configuration have to be set before the first
 * show, because showEvent then creates the player and loads everything once through InitSettings.
 * From there the edit settings object is the shared state that both pages are given and that onOK
 * reads. The trim page and the player manager talk through signals connected in initControls. On
 * OK the results leave as signals, or as tags written straight to the file when there is no trim
 * range.
 */
#include "QVideoEditingDlg.h"

#include "KXLogFile.h"
#include "QAudioTagForm.h"
#include "QCaptureSettingDlg.h"
#include "QMediaForm.h"
#include "QMessageOpacityForm.h"
#include "QTrimOperationForm.h"
#include "QVEInitCtrlStyle.h"
#include "QVedioEditSettingXml.h"
#include "QVideoEditTag.h"
#include "QVideoEditingSettings.h"
#include "QZVBaseButton.h"
#include "QZVMenu.h"
#include "QZVMessageBox.h"
#include "VECommonClass.h"
#include "ZVInfoClass.h"
#include "ZVInfoManager.h"
#include "ZVPlayerManager.h"
#include "ZvFailureReasons.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QDesktopWidget>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

namespace {

QString editDlgImage(const char* name)
{
    return VECommonClass::getCustomResPath() + QLatin1String(name);
}

}  // namespace

void Ui::QVideoEditingDlg::setupUi(QDialog* form)
{
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("QVideoEditingDlg"));
    form->resize(803, 586);
    auto button = [&](const char* name, int x, int y, int w, int h) {
        QZVBaseButton* b = new QZVBaseButton(form);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(x, y, w, h);
        return b;
    };
    m_btnMin = button("m_btnMin", 690, 30, 31, 23);
    m_btnClose = button("m_btnClose", 726, 30, 31, 23);
    m_btnCancel = button("m_btnCancel", 680, 490, 75, 23);
    m_btnOK = button("m_btnOK", 590, 490, 75, 23);
    m_btnMax = button("m_btnMax", 660, 30, 31, 23);
    m_btnNextFile = button("m_btnNextFile", 140, 510, 75, 23);
    m_btnPreviousFile = button("m_btnPreviousFile", 40, 510, 75, 23);
    m_btnRecognize = button("m_btnRecognize", 240, 510, 75, 23);
    retranslateUi(form);
    QMetaObject::connectSlotsByName(form);
}

void Ui::QVideoEditingDlg::retranslateUi(QDialog* form)
{
    form->setWindowTitle(QCoreApplication::translate("QVideoEditingDlg", "Dialog"));
    // Clears the captions of all eight buttons. initControls sets the OK and Cancel texts
    // afterwards, so running this again later would blank them.
    for (QZVBaseButton* b : {m_btnMin, m_btnClose, m_btnCancel, m_btnOK, m_btnMax, m_btnNextFile, m_btnPreviousFile,
                             m_btnRecognize})
        b->setText(QString());
}

QVideoEditingDlg::QVideoEditingDlg(QWidget* parent) : QZVDialog(parent)
{
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setBackgroundImage(editDlgImage("/background.png"), true);
    setStretchPolicy(QBaseDrawWidget::NoStretch);
    setFixedSize(686, 540);
    setWindowTitle(QStringLiteral("Edit"));
    setDlgTitle(QStringLiteral("Edit"));
    setTitleRect(QRect());
    setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    QVEInitCtrlStyle::SetPalette(this, QPalette::WindowText, QColor(255, 255, 255));
    QVEInitCtrlStyle::SetFont(this, 12);
    setGridViewInfo(rectSize(70, 70), rectSize(70, 70), rectSize(70, 70), rectSize(70, 70));
    m_editConfig.reset();
    setWindowTitle(QObject::tr("Video Edit"));
    qRegisterMetaType<VECropSettings>("VECropSettings");
    qRegisterMetaType<VEWatermarkSettings>("VEWatermarkSettings");
    initControls();
    initMenu();
    ininScreenshotsInfo();
    initEditTag();
    // The Tag tab starts disabled; isHaveVideo enables it when it is called with false.
    m_pEditTag->setDisableTag(1, true);
}

QVideoEditingDlg::~QVideoEditingDlg()
{
    // Deleting a child takes it off its Qt parent's list, so the base class will not free it
    // again. The two managers are created without a parent and have to be freed by hand.
    delete m_pEditTag;
    m_pEditTag = nullptr;
    delete m_pInfoManager;
    m_pInfoManager = nullptr;
    delete m_pPlayerManager;
    m_pPlayerManager = nullptr;
    delete m_pMediaForm;
    m_pMediaForm = nullptr;
    delete m_pTrimForm;
    m_pTrimForm = nullptr;
    delete m_pEditSettings;
    m_pEditSettings = nullptr;
    delete m_pTagForm;
    m_pTagForm = nullptr;
    delete m_pSnapshotMenu;
    m_pSnapshotMenu = nullptr;
    delete m_pActOpenFolder;
    m_pActOpenFolder = nullptr;
    delete m_pActSettings;
    m_pActSettings = nullptr;
    delete m_pToast;
    m_pToast = nullptr;
}

void QVideoEditingDlg::initControls()
{
    m_pPlayerManager = new ZVPlayerManager();
    connect(m_pPlayerManager, &ZVPlayerManager::emitIsHaveVideo, this, &QVideoEditingDlg::isHaveVideo);
    m_pInfoManager = new ZVInfoManager();
    m_pInfoManager->createrPlayer();
    m_pEditSettings = new QVideoEditingSettings(this);
    m_pEditSettings->setPlayerManager(m_pPlayerManager);

    m_btnClose->setButtonImage(editDlgImage("/btn_close.png"), true);
    connect(m_btnClose, &QAbstractButton::clicked, this, &QWidget::close);
    m_btnMin->setButtonImage(editDlgImage("/btn_min.png"), true);
    m_btnMin->setEnabled(false);
    connect(m_btnMin, &QAbstractButton::clicked, this, &QWidget::showMinimized);
    m_btnMax->setButtonImage(editDlgImage("/btn_max.png"), true);
    m_btnMax->setEnabled(false);

    QVEInitCtrlStyle::SetZVButton(m_btnOK, 70, 28);
    QVEInitCtrlStyle::SetZVButton(m_btnCancel, 70, 28);
    m_btnOK->setText(QObject::tr("OK"));
    m_btnCancel->setText(QObject::tr("Cancel"));
    connect(m_btnOK, &QAbstractButton::clicked, this, &QVideoEditingDlg::onOK);
    connect(m_btnCancel, &QAbstractButton::clicked, this, &QWidget::close);

    m_btnPreviousFile->setButtonImage(editDlgImage("/btn_previous.png"), true);
    m_btnNextFile->setButtonImage(editDlgImage("/btn_next.png"), true);
    connect(m_btnPreviousFile, &QAbstractButton::clicked, this, &QVideoEditingDlg::emitPreviousFile);
    connect(m_btnNextFile, &QAbstractButton::clicked, this, &QVideoEditingDlg::emitNextFile);
    m_btnPreviousFile->hide();
    m_btnNextFile->hide();

    m_pMediaForm = new QMediaForm(m_pPlayerManager, this);

    m_pTrimForm = new QTrimOperationForm(this);
    ZVPlayerManager* pm = m_pPlayerManager;
    QTrimOperationForm* tf = m_pTrimForm;
    // The connections run in two directions: the player's reports update the trim form, and the
    // form's requests drive the player. The form holds no pointer to the player, so a request
    // signal that is not connected here would have no effect on it.
    connect(pm, &ZVPlayerManager::emitPlayFinish, tf, &QTrimOperationForm::playFinish);
    connect(pm, &ZVPlayerManager::emitPlayProgress, tf, &QTrimOperationForm::setPlayProcess);
    connect(pm, &ZVPlayerManager::emitPlayTime2, tf, &QTrimOperationForm::setTime);
    connect(pm, QOverload<bool>::of(&ZVPlayerManager::emitPlayState), tf, &QTrimOperationForm::showPlayOrPause);
    connect(pm, &ZVPlayerManager::emitTrimPlayState, tf, &QTrimOperationForm::showTrimPlayOrPause);
    connect(pm, &ZVPlayerManager::emitStartEndProgressValue, tf, &QTrimOperationForm::setStartEndProgressValue);
    connect(pm, &ZVPlayerManager::emitTrimTimeChange, tf, &QTrimOperationForm::trimTimeChange);
    connect(tf, &QTrimOperationForm::emitTrimPlay, pm, &ZVPlayerManager::onTrimPlay);
    connect(tf, &QTrimOperationForm::emitPause, pm, &ZVPlayerManager::onPause);
    connect(tf, &QTrimOperationForm::emitTrimPause, pm, &ZVPlayerManager::onTrimPause);
    connect(tf, &QTrimOperationForm::emitStop, pm, &ZVPlayerManager::onStop);
    connect(tf, &QTrimOperationForm::emitPlay, pm, &ZVPlayerManager::onPlay);
    connect(tf, &QTrimOperationForm::emitSliderSendPlayProToPlay, pm, &ZVPlayerManager::progressValueChange);
    connect(tf, &QTrimOperationForm::emitSliderMousePress, pm, &ZVPlayerManager::beginAsyncSeek);
    connect(tf, &QTrimOperationForm::emitSliderMouseRelease, pm, &ZVPlayerManager::endAsyncSeek);
    connect(tf, &QTrimOperationForm::emitPreviousStep, pm, &ZVPlayerManager::onPreviousStep);
    connect(tf, &QTrimOperationForm::emitNextStep, pm, &ZVPlayerManager::onNextStep);
    connect(tf, &QTrimOperationForm::emitTrim, pm, &ZVPlayerManager::onTrim);
    connect(tf, &QTrimOperationForm::emitTrimChapter, pm, &ZVPlayerManager::onTrimChapter);
    connect(tf, &QTrimOperationForm::emitReset, pm, &ZVPlayerManager::onReset);
    connect(tf, &QTrimOperationForm::emitSnapshot, this, &QVideoEditingDlg::onSnapshot);
    connect(tf, &QTrimOperationForm::emitSnapshotMenu, this, &QVideoEditingDlg::onSnapshotMenu);

    m_pTagForm = new QAudioTagForm(this);
    m_pTagForm->hide();
    m_btnRecognize->hide();

    m_pTrimForm->setEditSettings(m_pEditSettings);
    m_pTagForm->setEditSettings(m_pEditSettings);
}

void QVideoEditingDlg::initMenu()
{
    m_pActOpenFolder = new QAction(QObject::tr("Open Folder"), this);
    m_pActSettings = new QAction(QObject::tr("Settings"), this);
    m_pSnapshotMenu = new QZVMenu(this);
    QZVMenu* m = m_pSnapshotMenu;
    m->setFrameWidth(1);
    m->setFrameColor(QColor(41, 40, 47));
    m->setAreaColor(QColor(36, 36, 36));
    m->setItemColor(QColor(36, 36, 36));
    m->setItemTextColor(QColor(255, 255, 255));
    m->setItemSelectColor(QColor(73, 72, 80));
    m->setItemTextEabledColor(QColor(76, 74, 85));
    m->setItemEabledColor(QColor(36, 36, 36));
    m->setSeparatorColor(QColor(41, 40, 47));
    QVEInitCtrlStyle::SetFont(m, 12);
    m->addAction(m_pActOpenFolder);
    m->addAction(m_pActSettings);
    // Queued, so the folder opens from the event loop after the menu has dealt with the click. The
    // settings action runs directly inside the signal and blocks there until its dialog closes.
    connect(m_pActOpenFolder, &QAction::triggered, this, &QVideoEditingDlg::openImgPath, Qt::QueuedConnection);
    connect(m_pActSettings, &QAction::triggered, this, &QVideoEditingDlg::showPathSettingDlg, Qt::DirectConnection);
}

void QVideoEditingDlg::ininScreenshotsInfo()
{
    m_strImgSuffix = QVedioEditSettingXml::getCaptureImgSuffix();
    m_strImgPath = QVedioEditSettingXml::getCaptrueImaSavePath();
    m_strImgPath.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

void QVideoEditingDlg::initEditTag()
{
    m_pEditTag = new QVideoEditTag(this);
    m_pEditTag->resize(width(), 25);
    // The order of the names fixes the indices used across this class: 0 is the trim page and 1
    // the tag page, in selectedTag, isHaveVideo and the tests of m_nCurrentPage.
    m_pEditTag->createTag(QStringList() << QObject::tr("Trim") << QObject::tr("Tag"));
    m_pEditTag->setBackgroundColor(QColor(56, 56, 56));
    m_pEditTag->show();
    connect(m_pEditTag, &QVideoEditTag::emitSelectedTag, this, &QVideoEditingDlg::selectedTag);
}

void QVideoEditingDlg::setVideoFile(QString path, unsigned int width, unsigned int height)
{
    // Just stored until the first show. A width or height of 0 makes InitSettings take that value
    // from the media information instead.
    m_strFilePath = path;
    m_nWidth = width;
    m_nHeight = height;
}

void QVideoEditingDlg::setHiddenTag(int index)
{
    m_pEditTag->setHiddenTag(index);
}

void QVideoEditingDlg::setEditConfig(VEEditConfig& config)
{
    // Handed to the settings object once, in InitSettings, so a config set after the first show
    // does not reach the pages. getEditConfig reads the settings object, not this copy.
    m_editConfig = config;
}

void QVideoEditingDlg::getEditConfig(VEEditConfig& config)
{
    if (m_pEditSettings)
        m_pEditSettings->getEditConfig(config);
}

void QVideoEditingDlg::setIsWatermarkAudioStartTime(bool on)
{
    if (m_pEditSettings)
        m_pEditSettings->setIsWatermarkAudioStartTime(on);
}

void QVideoEditingDlg::hideMediaForm()
{
    // Other methods test both pointers, so nulling them switches features off: showEvent no longer
    // loads a file, onSnapshot takes no picture and onOK reports isTrim as false.
    delete m_pPlayerManager;
    m_pPlayerManager = nullptr;
    delete m_pMediaForm;
    m_pMediaForm = nullptr;
}

void QVideoEditingDlg::updateMediaFormGeometry()
{
    if (m_nCurrentPage != 0 || !m_pMediaForm || !m_pTrimForm)
        return;
    // 47 is the bottom of the tab strip, placed at y 22 with a height of 25; the preview fills the
    // space from there to the trim form.
    m_pMediaForm->resize(width(), m_pTrimForm->y() - 47);
    m_pMediaForm->move(0, 47);
}

QString QVideoEditingDlg::getTrimTimeLength()
{
    if (!m_pEditSettings)
        return QStringLiteral("00:00:00");
    // Dividing by 1000 turns microseconds into milliseconds. 3723500000 gives 3723500 ms: 1 hour,
    // 62 % 60 = 2 minutes and 3723 % 60 = 3 seconds, so "01:02:03". The half second is dropped,
    // and hours may take more than two digits.
    const long long ms = (long long)(double(m_pEditSettings->getTrimTimeLength()) / 1000.0);
    return QStringLiteral("%1:%2:%3")
        .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
        .arg((ms / 60000) % 60, 2, 10, QLatin1Char('0'))
        .arg((ms / 1000) % 60, 2, 10, QLatin1Char('0'));
}

void QVideoEditingDlg::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    QBaseDrawWidget::showEvent(e);
    // Despite its name the flag is true once the first show has happened, so later shows keep the
    // user's edits instead of loading the file again.
    if (m_bFirstShow)
        return;
    m_bFirstShow = true;
    if (m_pPlayerManager) {
        // Order matters: the player is created before InitSettings gives it the file, and clicking
        // tab 0 last runs selectedTag, which shows and sizes the preview.
        m_pPlayerManager->createrPlayer(m_bAudioPlayer);
        InitSettings();
        m_pEditTag->setSelectedTag(0);
    }
}

void QVideoEditingDlg::InitSettings()
{
    m_strFilePath.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // In "C:/clips/a.mp4" the last slash is at 8, so the name starts at 9. Without a slash
    // lastIndexOf gives -1 and the whole string is the name.
    const QString fileName = m_strFilePath.mid(m_strFilePath.lastIndexOf(QLatin1Char('/')) + 1);
    const QString title = QStringLiteral("Edit - ") + fileName;
    setWindowTitle(title);
    setDlgTitle(title);

    // Comes before the calls that ask this manager for sizes, thumbnail, tags and chapters, as
    // they concern the file set here.
    m_pInfoManager->setMediaFile(m_strFilePath, 0, false);
    ZVInfoClass* info = m_pInfoManager->getInfoClass();
    // The caller's size wins; a 0 falls back to the file's own height, and to 0 when there is no
    // information object.
    m_editConfig.resolutionHeight = int(m_nHeight ? m_nHeight : (info ? info->GetVideoHeight_Info() : 0));
    m_editConfig.resolutionWidth = int(m_nWidth ? m_nWidth : (info ? info->GetVideoWidth_Info() : 0));

    emit emitMediaCoverImage(m_pInfoManager->getThumbnail(120));

    m_pPlayerManager->setPlayFile(m_strFilePath, m_nWidth, m_nHeight, 3);
    // Tags are read afresh from the file whatever the caller's config held, whereas chapters
    // handed in by the caller are kept and the file's are taken only for an empty list.
    m_editConfig.audioTagInfo = m_pInfoManager->getAudioTagInfo();
    if (m_editConfig.chapterList.isEmpty())
        m_editConfig.chapterList = m_pInfoManager->getChapterInfo();
    // The settings must be filled before the two loadingSetting calls, as the forms work from this
    // object through the pointer given in initControls.
    m_pEditSettings->setEditConfig(m_editConfig);
    m_pTrimForm->loadingSetting();
    m_pTagForm->loadingSetting();
    m_pPlayerManager->onPlay();
}

void QVideoEditingDlg::selectedTag(int index)
{
    m_nCurrentPage = index;
    if (m_pMediaForm) {
        m_pMediaForm->show();
        m_pMediaForm->setOperationType(index);
    }
    if (index == 1) {
        m_pTrimForm->hide();
        m_pTagForm->show();
        if (m_pMediaForm)
            m_pMediaForm->hide();
    } else if (index == 0) {
        m_pTrimForm->show();
        m_pTagForm->hide();
        if (m_pMediaForm) {
            m_pMediaForm->show();
            // Repeated here because resizeEvent leaves the preview alone while another page is
            // open.
            m_pMediaForm->resize(width(), m_pTrimForm->y() - 47);
            m_pMediaForm->move(0, 47);
        }
    }
}

void QVideoEditingDlg::isHaveVideo(bool flag)
{
    // One flag with opposite effects: true disables the Tag tab and allows snapshots, false opens
    // the tab and disables them.
    m_pEditTag->setDisableTag(1, flag);
    m_pTrimForm->setDisableSnapshot(!flag);
}

void QVideoEditingDlg::onSnapshot()
{
    if (!QFileInfo(m_strImgPath).isDir()) {
        showOpacityMsgDlg(QStringLiteral("\"%1\"").arg(m_strImgPath) + QObject::tr("is not exists"));
        return;
    }
    // The stored format names the writer and the suffix only when it is one we
    // write: a stored value never becomes part of a path.
    const QString stored = m_strImgSuffix.toUpper();
    const QString format = stored == QLatin1String("PNG") ? QStringLiteral("PNG") : QStringLiteral("JPG");
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz"));
    const QString fileName = QStringLiteral("ScreenCapture_%1.%2").arg(stamp, format.toLower());
    const QString path = QStringLiteral("%1/%2").arg(m_strImgPath, fileName);
    if (!m_pPlayerManager)
        return;
    if (m_pPlayerManager->captureImage(path, format))
        showOpacityMsgDlg(QObject::tr("Snapshot successfully!"));
    else
        showOpacityMsgDlg(QObject::tr("Snapshot failed!"));
}

void QVideoEditingDlg::showOpacityMsgDlg(QString text)
{
    if (!m_pToast)
        m_pToast = new QMessageOpacityForm(this);
    m_pToast->setBackgroundImage(editDlgImage("/bg_3.png"), false);
    m_pToast->setMessageText(text);
    m_pToast->startOpacity();
    m_pToast->setShowlink(0, 0, false);
    m_pToast->setCheckShow(false);
    QScreen* screen = QGuiApplication::primaryScreen();
    const int desktopWidth = screen ? screen->geometry().width() : 0;
    m_pToast->move(desktopWidth - m_pToast->width() - 30, 10);
    m_pToast->show();
}

void QVideoEditingDlg::onSnapshotMenu()
{
    m_pSnapshotMenu->popup(QCursor::pos() - QPoint(2, 0));
}

void QVideoEditingDlg::openImgPath()
{
    VECommonClass::setOpenFinder(m_strImgPath);
}

void QVideoEditingDlg::showPathSettingDlg()
{
    QCaptureSettingDlg dlg(this);
    dlg.setWindowFlags(windowFlags());
    // exec() returns 1 for an accepted dialog, and then the folder and format are read again;
    // after a cancel the loaded ones stay.
    if (dlg.exec() == 1)
        ininScreenshotsInfo();
}

void QVideoEditingDlg::onOK()
{
    // Runs before the config is read, so that a range it puts into the settings is part of the
    // result.
    if (m_pTrimForm)
        m_pTrimForm->onTrim();
    VEEditConfig config;
    m_pEditSettings->getEditConfig(config);
    config.isTrim = m_pPlayerManager && m_pPlayerManager->getIsTrim();
    m_pEditSettings->setConfigSettings(config);
    const bool tagsChanged = m_pTagForm && m_pTagForm->audioTagInfoChange();
    const QString thumbnail = m_pTagForm ? m_pTagForm->getThumbnailPath() : QString();
    // A range of 0 to 0 stands for no trim. With start 0 and end 5000000 the file goes to
    // conversion, and changed tags are announced before it; with both at 0, changed tags are
    // written straight into the existing file.
    if (config.trimStartTime != 0 || config.trimEndTime != 0) {
        if (tagsChanged)
            emit emitAudioTagChange(config.audioTagInfo, thumbnail);
        emit emitConvertFile(config);
    } else if (tagsChanged) {
        if (m_pInfoManager->setAudioTag(config.audioTagInfo)) {
            emit emitAudioTagChange(config.audioTagInfo, thumbnail);
        } else {
            // A lost edit must not look like success.
            const QString reason = ZvFailureReasons::tagWriteFailure(m_strFilePath, m_pInfoManager->lastTagError());
            KXLog("Error: [UI] the tags of %s could not be written: %s", m_strFilePath.toUtf8().constData(),
                  reason.toUtf8().constData());
            QZVMessageBox::ShowMessage(this, QObject::tr("The tags could not be saved to the file.") + "\n" + reason,
                                       QStringLiteral("Zenvora Screen Recorder"), QZVMessageBox::ErrorIcon,
                                       QFlags<QZVMessageBox::ButtonStyle>(9));
        }
    }
    // Reached on every path, also after a failed tag write, once the message has been shown.
    accept();
}

void QVideoEditingDlg::paintEvent(QPaintEvent* e)
{
    QWidget::paintEvent(e);
    QBaseDrawWidget::paintEvent(e);
    QPainter painter(this);
    painter.setPen(QColor(49, 49, 49));
    painter.setBrush(Qt::NoBrush);
    // A one pixel outline reaches one pixel past the rectangle's width and height, so without the
    // -1 the right and bottom lines would fall outside the dialog.
    painter.drawRect(QRect(0, 0, width() - 1, height() - 1));
}

void QVideoEditingDlg::resizeEvent(QResizeEvent*)
{
    const int W = width();
    const int H = height();
    m_btnClose->move(5, 5);
    m_btnMin->move(m_btnClose->x() + m_btnClose->width() + 8, 5);
    m_btnMax->move(m_btnMin->x() + m_btnMin->width() + 8, 5);
    if (m_pTrimForm) {
        m_pTrimForm->resize(W - 12, 86);
        // In the 540 high dialog this gives y = 540 - 86 - 56 = 398, and the preview then gets 398
        // - 47 = 351 pixels of height.
        m_pTrimForm->move(6, H - m_pTrimForm->height() - 56);
    }
    // Centres the button in the bottom band of 50 pixels: at a height of 28, y is 490 + 11 = 501.
    // OK then takes its place from Cancel.
    m_btnCancel->move(W - m_btnCancel->width() - 15, H - 50 + (50 - m_btnCancel->height()) / 2);
    m_btnOK->move(m_btnCancel->x() - m_btnOK->width() - 15, m_btnCancel->y());
    if (m_pEditTag) {
        m_pEditTag->resize(W, 25);
        m_pEditTag->move(0, 22);
    }
    if (m_pTagForm) {
        // 47 + (540 - 97) = 490, so the tag page ends where the button band begins.
        m_pTagForm->resize(W, H - 97);
        m_pTagForm->move(0, 47);
    }
    if (m_nCurrentPage == 0 && m_pMediaForm && m_pTrimForm) {
        m_pMediaForm->resize(W, m_pTrimForm->y() - 47);
        m_pMediaForm->move(0, 47);
    }
}

void QVideoEditingDlg::keyPressEvent(QKeyEvent* e)
{
    // QDialog closes on Escape by default; returning here means the key never reaches it and the
    // edits stay open.
    if (e->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(e);
}

void QVideoEditingDlg::mouseMoveEvent(QMouseEvent* e)
{
    QWidget::mouseMoveEvent(e);
    QBaseDrawWidget::mouseMoveEvent(e);
}

// Left empty, so a double click is passed on to neither base class.
void QVideoEditingDlg::mouseDoubleClickEvent(QMouseEvent*) {}

#include "moc_QVideoEditingDlg.cpp"
