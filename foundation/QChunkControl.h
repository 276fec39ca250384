#pragma once

#include <QMap>
#include <QString>

class QWidget;

// Kind of an in-cell widget of a row.
enum controlType
{
    ControlButton = 0,
    ControlProgress = 1,
};

// One row's settings of one in-cell widget.
struct ControlAttribute
{
    bool hidden = false;
    double value = 0;
    bool hoverOnly = false;
    bool enabled = true;
    QString toolTip;
    controlType type = ControlButton;
};

// The per-row settings of every in-cell widget of a row; owned by the row record.
class QChunkControl
{
public:
    QChunkControl();
    ~QChunkControl();
    QChunkControl(const QChunkControl& other);
    QChunkControl& operator=(const QChunkControl& other) = delete;

    void addControl(QWidget* widget, controlType type);
    // Callers change the row's settings through the returned pointer; null for
    // a widget that was never added.
    ControlAttribute* getControlAttribute(QWidget* widget);

private:
    QMap<QWidget*, ControlAttribute*> m_attributes;
};
