#pragma once

#include "AudioDataAttribute.h"
#include "QZVStandardDialog.h"

#include <QImage>
#include <QPalette>

class QLabel;
class QTextEdit;
class QZVBaseProgress;
class QZVMessageBoxOption;
class QZVScrollBar;

// The editing module's look: fonts, labels, palettes, buttons, waveforms and
// its message boxes.
class QDQStyleConfig
{
public:
    static void InitFont(void* widget, int pixelSize, bool bold);
    static void InitPalette(void* widget, QPalette::ColorRole role, QColor color);
    static void InitLabel(QLabel* label, int pixelSize, bool bold);
    static void InitZVButton(void* button, int width, int height);
    static void InitAudioDataAttribute(ZV_MEDIA_COM::AudioDataAttribute& attr);
    // Every message box made afterwards gets the module's look.
    static void InitMessageBox();
    static void messageBoxOption(QZVMessageBoxOption* option);
};

// Lists the files whose import failed, each path as plain text.
class QFailureListDlg : public QZVStandardDialog
{
    Q_OBJECT
public:
    explicit QFailureListDlg(const QString& framePicture, QWidget* parent = nullptr);
    ~QFailureListDlg() override;

    void appendFailPath(const QString& path);
    void setFailPathsList(const QStringList& paths);
    QTextEdit* textEdit() const { return m_textEdit; }
    QLabel* messageLabel() const { return m_lblMessage; }
    void resetControlLocation() override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QTextEdit* m_textEdit = nullptr;
    QZVScrollBar* m_scrollbar = nullptr;
    QZVBaseButton* m_btnOk = nullptr;
    QLabel* m_lblMessage = nullptr;
    QImage m_warning;
    QImage m_listFrame;
};

// A title, a thin progress bar, a progress text and Cancel.
class QDQProgressDlg : public QZVStandardDialog
{
    Q_OBJECT
public:
    explicit QDQProgressDlg(QWidget* parent = nullptr);
    ~QDQProgressDlg() override;

    void Init();
    void setProgressRange(int minimum, int maximum);
    void setProgress(int value);
    // Cancel and the close button then only signal and leave the dialog open.
    void setCustomClose(bool custom);
    void setLoadTitie(const QString& title);
    void setProgressText(const QString& text);
    void setLoadTitleAndProgressText(const QString& title, const QString& text);
    void resetControlLocation() override;

    QZVBaseProgress* progressBar() const { return m_progressBar; }
    QLabel* titleLabel() const { return m_labLoadName; }
    QLabel* progressLabel() const { return m_labprogress; }
    QZVBaseButton* cancelButton() const { return cancelBtn; }

signals:
    void btnCancelClicked();
    void btnCloseClicked();

public slots:
    void OnBtnCancel();
    void OnBtnClose();

private:
    void placeAboveBar(QLabel* label, bool atStart);

    QZVBaseProgress* m_progressBar = nullptr;
    QLabel* m_labLoadName = nullptr;
    QLabel* m_labprogress = nullptr;
    QZVBaseButton* cancelBtn = nullptr;
    bool m_customClose = false;
};

// The module's default font files and fall-back family.
class QDQCommonFont
{
public:
    static QString getCommonFontPath();
    static QString getDataDefaultFont();
    static int loadCommonFontData();
};
