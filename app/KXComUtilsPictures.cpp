// The picture and font helpers of KXComUtils, apart from the file and folder
// helpers: the scheduler program links those and no Qt Gui.
#include "KXComUtils.h"

#include <QFontDatabase>

QImage KXComUtils::croppedImage(const QImage& image, QSizeF bounds)
{
    if (image.isNull() || bounds.width() <= 0 || bounds.height() <= 0)
        return QImage();
    const QSize target = fitSize(QSizeF(image.size()), bounds).toSize();
    if (target.isEmpty())
        return QImage();
    return image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QFont KXComUtils::defaultFontWithSize(double pointSize)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setPointSizeF(pointSize);
    return f;
}
