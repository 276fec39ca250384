#pragma once

#include <QtGlobal>

class QString;
class QWidget;
class QZVBaseButton;
class QZVBaseRectImageDraw;

// The image arrow button on a skinned combo face, shared by the kit's combo
// boxes. Margins place it: a left or top of -1 means right-aligned or
// centred, worked out (and kept) on the first placement. Unless it keeps its
// own size it stretches to the right and bottom margins.
class ZvComboDropButton
{
public:
    QZVBaseButton* button() const { return m_button; }
    bool keepSize() const { return m_keepSize; }
    void setKeepSize(bool keep) { m_keepSize = keep; }
    void destroy();
    // Replaces the button by a hidden one showing the image at path; null
    // (and no button) when the file does not exist.
    QZVBaseButton* replace(QWidget* combo, const QString& path);
    void setMargins(int left, int top, int right, int bottom);
    void place(const QWidget* combo);
    // A button in the right half of the face must not be painted over by text.
    void keepTextClear(const QWidget* combo, QZVBaseRectImageDraw* face) const;

private:
    QZVBaseButton* m_button = nullptr;
    // The margins keep 16 bits like the face's own.
    qint16 m_left = -1, m_top = -1, m_right = 0, m_bottom = 0;
    bool m_keepSize = true;
};
