#pragma once

#include "QBaseDrawWidget.h"

class QLabel;
class QScreenToolBox;
class QZVBaseButton;
class QZVBaseSlider;
class QZVSpinBox;

namespace Ui {
// The image bar's form, built in code under its object names.
class QImageControlWgt
{
public:
    QZVSpinBox* m_sbScale = nullptr;
    QZVBaseSlider* m_sliderScale = nullptr;
    QZVBaseButton* m_btnSub = nullptr;
    QZVBaseButton* m_btnAdd = nullptr;
    QZVBaseButton* m_btnFullScreen = nullptr;
    QLabel* m_labScale = nullptr;

    void setupUi(QWidget* form);
};
}  // namespace Ui

// The bar under the image viewer: zoom (1-400 %), full screen, and the edit
// button that swaps in the drawing tool box.
class QImageControlWgt : public QZVWidget, public Ui::QImageControlWgt
{
    Q_OBJECT
public:
    explicit QImageControlWgt(QWidget* parent = nullptr);

    // Shows a scale; without notify no emitScale follows.
    void SetScale(double scale, bool notify);
    double scale() const { return m_dScale; }
    void setIsEditing(bool editing);
    bool isEditing() const { return m_bEditing; }
    QScreenToolBox* toolBox() const { return m_toolBox; }
    QZVBaseButton* editButton() const { return m_btnEdit; }
    void SetIsFullscreenMode(bool) {}
    void resetControlLocation() override;

signals:
    void emitScale(double scale);
    void emitFullScreen();
    void emitRefreshShowSize();

public slots:
    void OnSliderValChanged(double dVal);
    void OnSpinboxValChanged(int nVal);
    void on_m_btnSub_clicked();
    void on_m_btnAdd_clicked();
    void on_m_btnFullScreen_clicked();
    void onClickBtnEidt();

private:
    void InitCtrl();
    void showEditing();

    double m_dScale = 1.0;
    QScreenToolBox* m_toolBox = nullptr;
    QZVBaseButton* m_btnEdit = nullptr;
    bool m_bEditing = false;
};
