#pragma once

#include "QBaseDrawWidget.h"

#include <QImage>
#include <QMargins>
#include <QString>

class QImageControlWgt;
class QScreenToolBoxCtr;
class QUndoStack;
class QZVScreenDrawWidget;

// The History window's picture area: a snapshot fitted into the drawing
// widget, zoomed between 1 % and 400 %, annotated and cropped with the
// screenshot drawing tools and handed on as an edited picture for export.
class QImageShowWgt : public QZVWidget
{
    Q_OBJECT
public:
    explicit QImageShowWgt(QWidget* parent = nullptr);
    ~QImageShowWgt() override;

    void SetMargins(QMargins margins) { m_margins = margins; }
    void SetControlWidget(QImageControlWgt* bar);
    void SetImage(QString path);

    double scale() const { return m_dScale; }
    QString imagePath() const { return m_strPath; }
    QZVScreenDrawWidget* drawWidget() const { return m_drawWidget; }
    QScreenToolBoxCtr* toolBoxCtrl() const { return m_ctrl; }
    QUndoStack* undoStack() const { return m_undoStack; }

    static constexpr double kMinScale = 0.01;
    static constexpr double kMaxScale = 4.0;

signals:
    void emitFullScreen();
    void emitExport(bool bDelOriginFile, QImage image);

public slots:
    void OnSetScale(double dScale);
    void OnBtnExport();
    void OnBtnCancel();
    void refreshShowImage();

protected slots:
    void OnShowSizeChange();
    void OnBtnImageClip(bool b);

protected:
    void paintEvent(QPaintEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Places the drawing widget inside the margins and answers the fit scale
    // of a picture in it.
    double fitDrawWidget(QSize picture);

    QMargins m_margins;
    double m_dScale = 1.0;
    QImageControlWgt* m_pControl = nullptr;
    QZVScreenDrawWidget* m_drawWidget = nullptr;
    QScreenToolBoxCtr* m_ctrl = nullptr;
    QUndoStack* m_undoStack = nullptr;
    QString m_strPath;
};
