/*
 * Combines Qt's text editors with a shared image-drawing base, so that a picture can sit behind
 * editable text. QZVLineEdit is itself the editor and inherits both sides, while QZVTextEdit is a
 * plain widget that inherits the drawing and holds a QZVBaseTextEdit to take the input. Focus
 * changes reach the frame from that inner editor through signals.
 */
#pragma once

#include "QZVBaseRectImageDraw.h"

#include <QLineEdit>
#include <QPointer>
#include <QTextEdit>

// Skinned line edit with a placeholder colour swapped on focus and an own
// painted placeholder.
class QZVLineEdit : public QLineEdit, public QZVBaseRectImageDraw
{
    Q_OBJECT
public:
    explicit QZVLineEdit(QWidget* parent = nullptr);
    ~QZVLineEdit() override;

    void setBackgroundImage(QString file);
    // Digits only, with at least one digit other than 0.
    void onlyInputNumber();
    void setBtnMode(bool on);
    void setAlignment(Qt::Alignment a);
    // Hides the non-virtual QWidget::setPalette: a call through a QWidget pointer bypasses it and
    // leaves the remembered normal text colour unchanged.
    void setPalette(const QPalette& palette);
    void setPlaceholderText(const QString& text);
    void setPlaceholderTextColor(QColor color, bool swapOnFocus);
    void setCustomPlaceholderText(QString text);
    QString customPlaceholderText() const;
    void setCustomPlaceholderColor(const QColor& color);
    QColor customPlaceholderColor() const;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void enterEvent(QEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void setTextColorRole(const QColor& c);
    struct Private;
    // Owned: created in the constructor and deleted in the destructor.
    Private* d;
};

// The inner editor of QZVTextEdit: a text edit with an own placeholder and
// start/end of editing signals.
class QZVBaseTextEdit : public QTextEdit
{
    Q_OBJECT
public:
    explicit QZVBaseTextEdit(QWidget* parent = nullptr);
    QZVBaseTextEdit(const QString& text, QWidget* parent = nullptr);

    void setCustomPlaceholderText(QString text);
    QString customPlaceholderText() const;
    void setCustomPlaceholderColor(const QColor& color);
    QColor customPlaceholderColor() const;

signals:
    void emitStartEditing();
    // Sent on each loss of focus, whether or not the text changed.
    void editingFinished();

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    QString m_customPlaceholderText;
    QColor m_customPlaceholderColor{0, 0, 0};
};

// A skinned frame around an inner QZVBaseTextEdit placed inside margins.
class QZVTextEdit : public QWidget, public QZVBaseRectImageDraw
{
    Q_OBJECT
public:
    explicit QZVTextEdit(QWidget* parent = nullptr);
    ~QZVTextEdit() override;

    void setBackgroundImage(QString file);
    void setEditMargins(int left, int top, int right, int bottom);
    void setEditMargins(const QMargins& m);
    void resetEditRect();
    void setBtnMode(bool on);
    QWidget* textEdit();
    QZVBaseTextEdit* baseTextEdit();
    void setBaseTextEdit(QZVBaseTextEdit* edit);
    bool drawHaveFocus() override;

signals:
    void textChanged(QString text);

protected slots:
    void textEditChange();
    // Virtual, so a subclass override is reached through the constructor's connections. An
    // override that skips the base version has to repaint the frame itself.
    virtual void editInfocus();
    virtual void editOutfocus();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    qint16 m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
    // Becomes null by itself if the editor is destroyed elsewhere, which is why the methods test
    // it before use.
    QPointer<QZVBaseTextEdit> m_textEdit;
};
