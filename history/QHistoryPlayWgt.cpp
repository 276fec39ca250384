/*
 * Adapts the base player for history playback: progress goes back to zero only after a file was
 * accepted, and a double click merely asks the owner for full screen.
 */
#include "QHistoryPlayWgt.h"

QHistoryPlayWgt::QHistoryPlayWgt(QWidget* parent) : QBasePlayWidget(parent, true)
{
    setPlayWgtMargin(QMargins(8, 8, 8, 8));
}

bool QHistoryPlayWgt::setPlayFile(QString path, uint a, uint b)
{
    const bool ok = QBasePlayWidget::setPlayFile(path, a, b, nullptr);
    if (ok)
        setCtrlProgress(0.0);
    return ok;
}

void QHistoryPlayWgt::OnSetPlayFile(QString strFilePath)
{
    setPlayFile(strFilePath, 0, 0);
}

void QHistoryPlayWgt::mouseDoubleClickEvent(QMouseEvent*)
{
    emit emitFullScreen();
}

#include "moc_QHistoryPlayWgt.cpp"
