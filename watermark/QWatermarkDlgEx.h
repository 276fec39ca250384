#pragma once

#include "QBaseDrawWidget.h"

#include <functional>

class QGestureEditWindow;
class QGestureSubject;
class QImageWatermarkWgt;
class QLabel;
class QTextWatermarkWgt;
class QWatermarkViewWgt;
class QZVBaseButton;
class QZVRadioButton;

// The modal dialog in which the text and image watermarks of recordings are
// designed over a preview of the record area. The pages edit copies; only OK
// stores them and the preview background.
class QWatermarkDlgEx : public QZVDialog
{
    Q_OBJECT
public:
    // Usage events of the tab buttons (11 text, 12 image). The analytics layer
    // sits above this library and installs the sender at start-up.
    static void setUsageSender(std::function<void(int event)> sender);

    explicit QWatermarkDlgEx(QWidget* parent = nullptr);
    ~QWatermarkDlgEx() override;

    void resetControlLocation() override;
    QGestureSubject* gestureSubject() const { return m_subject; }
    QGestureEditWindow* editWindow() const { return m_editWindow; }

    QZVBaseButton* m_btnClose = nullptr;
    QZVBaseButton* m_btnMin = nullptr;
    QZVBaseButton* m_btnMax = nullptr;
    QZVBaseButton* m_btnRestore = nullptr;
    QZVBaseButton* m_btnText = nullptr;
    QZVBaseButton* m_btnImage = nullptr;
    QTextWatermarkWgt* m_wgtTextWMParams = nullptr;
    QImageWatermarkWgt* m_wgtImgWMParams = nullptr;
    QLabel* m_labPreview = nullptr;
    QZVRadioButton* m_rbTransparent = nullptr;
    QZVRadioButton* m_rbLight = nullptr;
    QZVRadioButton* m_rbDark = nullptr;
    QWatermarkViewWgt* m_wgtView = nullptr;
    QZVBaseButton* m_btnFullScreen = nullptr;
    QZVBaseButton* m_btnRemove = nullptr;
    QZVBaseButton* m_btnOK = nullptr;
    QZVBaseButton* m_btnCancel = nullptr;

private slots:
    void OnBtnOK();
    void OnBtnTabs();
    void OnBtnRemoveAll();
    void OnBtnFullScreen();
    void SetCtrlsHidden(bool bHidden);
    void OnUpdateGestureGeometry();
    void OnUpdateGestureRotate();
    void OnShowTextGestureRect();
    void OnNewAddImageWatermark();
    void OnSelectWatermarkGestureRect(bool bText);
    void OnWatermarkGestureOperated(bool bText);
    void OnWatermarkGestureOperatedEnd(bool bText);
    void on_m_rbTransparent_clicked();
    void on_m_rbLight_clicked();
    void on_m_rbDark_clicked();
    void OnWatermarkTextEdited();
    void OnWatermarkImageEdited();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void moveEvent(QMoveEvent* e) override;

private:
    void setupUi();
    void InitCtrl();
    void retranslateUi();
    void ChangeRadioBtnTextColor(QZVRadioButton* button);
    void ChangedWatermarkSelectedUI(bool bText) { OnSelectWatermarkGestureRect(bText); }
    void showTab(bool text);

    QGestureSubject* m_subject = nullptr;
    QGestureEditWindow* m_editWindow = nullptr;
};
