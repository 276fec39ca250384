#pragma once

#include "QBaseDrawWidget.h"

#include <QColor>
#include <QSize>

class QLabel;
class QTimer;

// Frameless translucent tip with a nine-grid background and one line of text,
// shown modally for 1.5 s by popup().
class QCustomToolTip : public QZVDialog
{
    Q_OBJECT
public:
    explicit QCustomToolTip(QWidget* parent = nullptr);
    ~QCustomToolTip() override;

    static int popup(QWidget* parent, QPoint pos, const QString& text, QString backgroundImage, QSize size);

    void setText(const QString& text);
    QString text() const { return m_text; }
    void setTextSize(QSize size);
    QSize textSize() const { return m_textSize; }
    QLabel* label() const { return m_label; }
    QTimer* closeTimer() const { return m_timer; }

    void resetControlLocation() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void enterEvent(QEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private slots:
    void onTimer();

private:
    void init();

    QTimer* m_timer = nullptr;
    QString m_text;
    QLabel* m_label = nullptr;
    QSize m_textSize{300, 13};
};

// A centred text on a dark rounded plate that stays for a hold time and fades
// out over its last part, then hides itself.
class QTipWidget : public QWidget
{
    Q_OBJECT
public:
    explicit QTipWidget(QWidget* parent = nullptr);
    ~QTipWidget() override;

    void SetTextAlpha(int alpha);
    void SetInterval(int ms);
    void SetHoldTime(int ms);
    void SetGradientTime(int ms);
    void SetText(QString text);
    void SetColor(QColor color);

    QLabel* label() const { return m_label; }
    QTimer* timer() const { return m_timer; }
    double opacityFactor() const { return m_factor; }
    int remainingTime() const { return m_remaining; }
    // The plate colour as painted now.
    QColor plateColor() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private slots:
    void OnTimer();

private:
    QLabel* m_label = nullptr;
    QTimer* m_timer = nullptr;
    int m_holdTime = 3000;
    int m_fadeTime = 1000;
    int m_remaining = 3000;
    int m_interval = 200;
    double m_factor = 1.0;
    QColor m_color{0, 0, 0, 170};
};
