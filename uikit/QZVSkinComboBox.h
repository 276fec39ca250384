#pragma once

#include "QZVBaseRectImageDraw.h"

#include <QComboBox>

class QLineEdit;
class QZVBaseButton;

// The skinned face both kit combo boxes share: the drawn face with its image
// arrow button, the assembled style sheet, and the mouse, wheel and state
// handling of the face. The popups (a list of self-drawn rows, or the
// standard list with a painting delegate) stay with each combo box.
class QZVSkinComboBox : public QComboBox, public QZVBaseRectImageDraw
{
    Q_OBJECT
public:
    explicit QZVSkinComboBox(QWidget* parent = nullptr);
    ~QZVSkinComboBox() override;

    void setBtnMode(bool on);
    bool isBtnMode() const;
    void setIconBtnMode(bool on);
    bool IsIconBtnMode() const;
    void setBtnMargins(int left, int top, int right, int bottom);
    void setBtnMargins(const QMargins& margins);
    void setButtonKeepSize(bool keep);
    bool buttonKeepSize() const;
    QZVBaseButton* dropButton() const;
    void resetBtnLocation();
    virtual void setShowText(QString text);
    QString assembledStyleSheet() const;

signals:
    void emitShowPopup();
    void emitClicked();

protected:
    // Adds the transparent face rules once the background image is taken;
    // false when the image could not be read.
    bool applyFaceBackground(const QString& path);
    // A new arrow button with the image at path that opens the popup; null
    // when the file does not exist.
    QZVBaseButton* replaceDropButton(const QString& path, bool keepSize);
    QString& faceStyleSheet();
    // Called after the face moved the line edit of an editable box into its
    // text margins.
    virtual void editPlaced(QLineEdit*) {}
    // The face colour of a box without a face picture; invalid: chosen from
    // the text colour.
    virtual QColor plainFaceColor() const;

    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void enterEvent(QEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void changeEvent(QEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    void paintPlainFace();
    struct Private;
    Private* d;
};
