#pragma once

#include "QBasePlayWidget.h"
#include "QBaseSettingWgt.h"
#include "QZVComboBox.h"

#include <QImage>
#include <QStringList>

class QColorButton;
class QCursorPreviewWidget;
class QCursorSelectDlg;
class QDialog;
class QGroupBox;
class QLabel;
class QPushButton;
class QZVBaseButton;
class QZVBaseSlider;
class QZVCheckBox;
class QZVRadioButton;

// A sound chooser that the mouse wheel never changes. Items carry the sound
// file path as Qt::UserRole data.
class QSoundComboBox : public QZVComboBox
{
    Q_OBJECT
public:
    explicit QSoundComboBox(QWidget* parent = nullptr) : QZVComboBox(parent) {}

protected:
    void wheelEvent(QWheelEvent*) override {}
};

// A hidden player of one click sound that reports the end of the file.
class QClickSoundPlayer : public QBasePlayWidget
{
    Q_OBJECT
public:
    explicit QClickSoundPlayer(QWidget* parent = nullptr);

signals:
    void emitPlayFinished();

public slots:
    void playFinished() override;
};

namespace Ui {
// The page's form: the cursor, highlight and click-effect rows.
class QMouseSettingWgt
{
public:
    QZVCheckBox* m_chkShowCursor = nullptr;
    QZVCheckBox* m_chkHighlightShow = nullptr;
    QLabel* m_labSize = nullptr;
    QLabel* m_labOpacity = nullptr;
    QZVBaseSlider* m_sliderSize = nullptr;
    QCursorPreviewWidget* m_wgtPreview = nullptr;
    QLabel* m_labHighlightClick = nullptr;
    QZVCheckBox* m_chkLClick = nullptr;
    QZVCheckBox* m_chkRClick = nullptr;
    QZVBaseSlider* m_sliderOpacity = nullptr;
    QGroupBox* m_groupShow = nullptr;
    QZVRadioButton* m_radioShowImage = nullptr;
    QZVRadioButton* m_radioShowColor = nullptr;
    QColorButton* m_btnShowColor = nullptr;
    QZVComboBox* m_cmbShowImage = nullptr;
    QGroupBox* m_groupLClick = nullptr;
    QZVRadioButton* m_radioLImage = nullptr;
    QZVRadioButton* m_radioLColor = nullptr;
    QZVComboBox* m_cmbLImage = nullptr;
    QColorButton* m_btnLColor = nullptr;
    QGroupBox* m_groupRClick = nullptr;
    QZVRadioButton* m_radioRImage = nullptr;
    QZVRadioButton* m_radioRColor = nullptr;
    QZVComboBox* m_cmbRImage = nullptr;
    QColorButton* m_btnRColor = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};
} // namespace Ui

// The "Mouse" page: cursor visibility, the highlight around the cursor, a
// click effect and a click sound per mouse button, with a live preview.
// Changes stay in the controls until SaveSetting().
class QMouseSettingWgt : public QBaseSettingWgt, public Ui::QMouseSettingWgt
{
    Q_OBJECT
public:
    explicit QMouseSettingWgt(QWidget* parent = nullptr);
    ~QMouseSettingWgt() override;

    void RetranslateUi() override;
    void SaveSetting() override;
    QString GetTagName() override;
    void resetControlLocation() override;

    // Whether a file may serve as a click sound: it opens, has audio and no
    // video, and is no protected audiobook.
    static bool isClickSoundFile(QString path);
    // The two sounds that ship with the program.
    static QString builtInSound(bool left);
    // The highlight picture's icon: pictures 4 to 6 are cropped to their middle.
    static QImage highlightIcon(int index);

    QColor GetBtnColor(QPushButton* button);
    void SetBtnColor(QPushButton* button, QColor color);
    void setClickSoundEnable(bool left, bool enable);
    void WindowTopHint(QDialog& dialog);

    // The page's rows of sound controls and its state, for the host and tests.
    QLabel* soundLabel() const { return m_labSound; }
    QZVCheckBox* soundCheck(bool left) const { return left ? m_chkLSound : m_chkRSound; }
    QSoundComboBox* soundCombo(bool left) const { return left ? m_cmbLSound : m_cmbRSound; }
    QZVBaseButton* playButton(bool left) const { return left ? m_btnLPlay : m_btnRPlay; }
    QZVBaseButton* pauseButton(bool left) const { return left ? m_btnLPause : m_btnRPause; }
    QZVBaseButton* deleteButton(bool left) const { return left ? m_btnLDelete : m_btnRDelete; }
    QClickSoundPlayer* soundPlayer() const { return m_player; }
    QStringList soundFiles(bool left) const { return left ? m_lstLSound : m_lstRSound; }
    QString loadedSound() const { return m_strLoadedSound; }
    // 0 highlight, 1 left click, 2 right click.
    QCursorSelectDlg* picker(int which) const;
    int pictureIndex(int which) const;
    QImage pictureIcon(int which) const;

public slots:
    void ResetDefault() override;
    void OnChkClickSound(bool on);
    void OnCmbClickSound(int index);
    void OnBtnDeleteClickSound();
    void OnBtnPlayClickSound();
    void OnBtnPauseClickSound();
    void OnStopClickSound();
    void OnShowPlayOrPause(bool left, bool play);
    void OnCursorShowedImageDlg();
    void OnCursorLClickImageDlg();
    void OnCursorRClickImageDlg();
    void OnCursorShowedImageChanged(int index, bool changed);
    void OnCursorLClickImageChanged(int index, bool changed);
    void OnCursorRClickImageChanged(int index, bool changed);
    void OnIsShowChanged(bool on);
    void OnIsHighlightMouseChanged(bool on);
    void OnIsHighlightLClickChanged(bool on);
    void OnIsHighlightRClickChanged(bool on);
    void OnBtnColor();
    void OnRadioButton(bool);
    void OnSliderPosChanged(double value);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void InitCtrl();
    void InitCtrlVal();
    void InitSoundCombox(bool left, QStringList files, QString current);
    void OnCmbClickSoundChange(bool left);
    void OnAddClickSound(bool left);
    void setCursorClickIndex(bool left, int index);
    void setCursorHgIndex(int index);
    void showPicker(QCursorSelectDlg* picker, QZVComboBox* combo, QGroupBox* group);
    void placeSoundRow(bool left, int comboX);
    bool senderIsLeft() const;
    bool keepOnTop() const;

    QCursorSelectDlg* m_pShowDlg = nullptr;
    QCursorSelectDlg* m_pLClickDlg = nullptr;
    QCursorSelectDlg* m_pRClickDlg = nullptr;
    int m_nShowIndex = 0;
    int m_nLClickIndex = 0;
    int m_nRClickIndex = 0;
    QImage m_iconShow;
    QImage m_iconL;
    QImage m_iconR;

    QLabel* m_labSound = nullptr;
    QZVCheckBox* m_chkLSound = nullptr;
    QZVCheckBox* m_chkRSound = nullptr;
    QSoundComboBox* m_cmbLSound = nullptr;
    QSoundComboBox* m_cmbRSound = nullptr;
    QZVBaseButton* m_btnLPlay = nullptr;
    QZVBaseButton* m_btnLPause = nullptr;
    QZVBaseButton* m_btnLDelete = nullptr;
    QZVBaseButton* m_btnRPlay = nullptr;
    QZVBaseButton* m_btnRPause = nullptr;
    QZVBaseButton* m_btnRDelete = nullptr;
    QStringList m_lstLSound;
    QStringList m_lstRSound;
    int m_nLSoundIndex = 0;
    int m_nRSoundIndex = 0;
    QString m_strLoadedSound;
    QClickSoundPlayer* m_player = nullptr;
};
