#pragma once
// The full-screen window of a screenshot: a frozen capture of one monitor,
// a movable and resizable selection, the drawing tool box beside it and the
// annotations inside it. The result is saved as a file or copied to the
// clipboard at the capture's own pixel resolution.

#include <QDialog>
#include <QImage>
#include <QRect>

class QDrawBorderDlg;
class QScreenToolBox;
class QScreenToolBoxCtr;
class QTimer;
class QUndoStack;
class QZVScreenDrawWidget;

class QZVScreenShotDlg : public QDialog
{
    Q_OBJECT
public:
    explicit QZVScreenShotDlg(QWidget* parent = nullptr);
    ~QZVScreenShotDlg() override;

    void setScreenImage(const QImage& image);
    void setSelectRect(const QRect& rect);
    QRect selectRect() const { return m_selectRect; }
    void onStartShot(const QRect& rect);
    void getScreenShot(QImage& out);

    QDrawBorderDlg* borderDlg() const { return m_border; }
    QZVScreenDrawWidget* drawWidget() const { return m_drawWidget; }
    QScreenToolBox* toolBox() const { return m_toolBox; }
    QScreenToolBoxCtr* toolBoxCtr() const { return m_ctrl; }
    QUndoStack* undoStack() const { return m_undoStack; }

public slots:
    void borderChange(QRect rect);
    void setDrawEnable(bool bDraw);
    void OnItemCountChange(int count);
    void OnStartChangeBorder();
    void OnEndChangeBorder();
    void OnBtnSaveFile();
    void OnBtnCopyClip();

signals:
    void emitSaveFileFinish(QString path);
    void emitCopyClipFinish();
    void emitScreenShotFinished();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void takeKeyboard();

    QRect m_selectRect;
    QZVScreenDrawWidget* m_drawWidget = nullptr;
    QDrawBorderDlg* m_border = nullptr;
    QScreenToolBox* m_toolBox = nullptr;
    QScreenToolBoxCtr* m_ctrl = nullptr;
    QUndoStack* m_undoStack = nullptr;
    QImage* m_screenImage = nullptr;
    bool m_keyboardGrabbed = false;
    QTimer* m_grabRetry = nullptr;
    int m_grabTries = 0;
};
