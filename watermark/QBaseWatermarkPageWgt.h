#pragma once

#include "NineGridsAlignment.h"
#include "QBaseDrawWidget.h"

class QLabel;
class QNineGridsAlignmentWgt;
class QZVBaseButton;
class QZVBaseSlider;
class QZVCheckBox;
class QZVSpinBox;

// What the text and image pages of the watermark dialog share: the opacity,
// rotate, space and staggered slider/spin-box pairs, the tiling check box,
// the nine-grid picker and the delete button. Each page creates the controls
// in its own order (so its focus chain stays its own) and tells the base which
// record fields they write and which of its signals to raise.
class QBaseWatermarkPageWgt : public QZVWidget
{
    Q_OBJECT
public:
    void ChangeSliderTopImage(bool enabled);

    QZVBaseButton* m_btnDel = nullptr;
    QLabel* m_labOpacity = nullptr;
    QLabel* m_labRotate = nullptr;
    QLabel* m_labPosition = nullptr;
    QLabel* m_labSpace = nullptr;
    QLabel* m_labStaggered = nullptr;
    QZVBaseSlider* m_sliderOpacity = nullptr;
    QZVBaseSlider* m_sliderRotate = nullptr;
    QZVBaseSlider* m_sliderSpace = nullptr;
    QZVBaseSlider* m_sliderStaggered = nullptr;
    QZVSpinBox* m_sbOpacity = nullptr;
    QZVSpinBox* m_sbRotate = nullptr;
    QZVSpinBox* m_sbSpace = nullptr;
    QZVSpinBox* m_sbStaggered = nullptr;
    QZVCheckBox* m_chkTiled = nullptr;
    QNineGridsAlignmentWgt* m_wgtAlign = nullptr;

protected:
    // The record fields the shared controls write; all null while the page
    // has no record.
    struct PageFields
    {
        int* alpha = nullptr;
        int* angle = nullptr;
        int* tileSpace = nullptr;
        int* tileStaggered = nullptr;
        bool* tiled = nullptr;
        int* align = nullptr;
    };

    // opacityBoxToSlider: added to the slider value the opacity spin box sets
    // (the text page rounds it half up, the image page keeps it unrounded).
    QBaseWatermarkPageWgt(QWidget* parent, double opacityBoxToSlider);

    virtual PageFields pageFields() = 0;
    virtual void emitPageChanged() = 0;
    virtual void emitPageGeometry() = 0;
    virtual void emitPageRotate() = 0;

    static QString pageResource(const char* path);

    template <class W>
    static W* named(W* w, const char* name)
    {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    }

    // Styles, ranges, the picker (with its button image) and the hidden
    // delete button; the controls must exist.
    void initSharedCtrls(const char* alignImage);
    void retranslateSharedCtrls();
    // Loads the four pairs from the record (sliders first, then spin boxes;
    // their handlers run), then the picker and the tiling state.
    void loadSharedSliders();
    void loadSharedBoxes();
    void loadPlacement();
    // The space and staggered rows under the tiling check box.
    void layoutTileRows();
    static void placeSliderBeside(QZVBaseSlider* slider, QWidget* box, int from);
    static void centreOnRow(QWidget* w, QWidget* row, int x);
    static int bottomOf(QWidget* w);
    static int rightOf(QWidget* w);

    void paintEvent(QPaintEvent* e) override;

protected slots:
    void on_m_sliderOpacity_valueChanged(double x);
    void on_m_sliderRotate_valueChanged(double x);
    void on_m_sliderSpace_valueChanged(double x);
    void on_m_sliderStaggered_valueChanged(double x);
    void on_m_sbOpacity_valueChanged(int a);
    void on_m_sbRotate_valueChanged(int a);
    void on_m_sbSpace_valueChanged(int a);
    void on_m_sbStaggered_valueChanged(int a);
    void on_m_chkTiled_toggled(bool on);
    void OnAlingmentChanged(NineGridsAlignment a);

private:
    void syncBox(QZVSpinBox* box, int value);
    void syncSlider(QZVBaseSlider* slider, double value);

    double m_opacityBoxToSlider = 0.0;
};
