#pragma once

#include "QBasePlayWidget.h"

// The History window's player: finish notification on, an 8-pixel margin,
// full screen asked for by a double click.
class QHistoryPlayWgt : public QBasePlayWidget
{
    Q_OBJECT
public:
    explicit QHistoryPlayWgt(QWidget* parent = nullptr);

    virtual bool setPlayFile(QString path, uint a, uint b);
    using QBasePlayWidget::setPlayFile;

signals:
    void emitFullScreen();

public slots:
    void OnSetPlayFile(QString strFilePath);

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent*) override {}
};
