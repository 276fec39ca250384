#pragma once

#include "NineGridsAlignment.h"
#include "QBaseDrawWidget.h"

class QNineGridsAlignmentWgt;
class QZVBaseButton;

namespace Ui {
class QCameraAlignWgt
{
public:
    ::QNineGridsAlignmentWgt* m_wgtAlign = nullptr;
    QZVBaseButton* m_btnSetting = nullptr;

    void setupUi(QDialog* form);
    void retranslateUi(QDialog* form);
};
} // namespace Ui

// The popup under the camera panel's align button: a nine-position grid that
// anchors the screen overlay, and a Settings button; it hides when it loses
// activation.
class QCameraAlignWgt : public QZVDialog, public Ui::QCameraAlignWgt
{
    Q_OBJECT
public:
    explicit QCameraAlignWgt(QWidget* parent = nullptr);
    ~QCameraAlignWgt() override;

    void CancelAlign();
    void SetAlignmentHidden(bool hidden);
    bool IsAlignmentHidden() const { return m_bAlignHidden; }
    void retranslateUi();
    void resetControlLocation() override;

signals:
    void emitCameraPreviewAlignmentChanged();
    void emitOpenCameraSetting();

private slots:
    void OnAlignment(NineGridsAlignment eAlign);

protected:
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void InitCtrl();

    bool m_bAlignHidden = false;
};
