#pragma once

#include <QPointer>
#include <QWidget>

// A widget that hosts one native view: the view is a child that always
// covers the whole container. A new view replaces (and deletes) the old one.
class QMacCocoaViewContainer : public QWidget
{
    Q_OBJECT
public:
    explicit QMacCocoaViewContainer(QWidget* view = nullptr, QWidget* parent = nullptr);
    ~QMacCocoaViewContainer() override;

    void setCocoaView(QWidget* view);
    QWidget* cocoaView() const { return m_view; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QWidget> m_view;
};
