#pragma once

// Image arrow buttons of the kit's spin boxes and time edits: creation,
// placement and the auto-repeat while a button is held. Internal to the kit.

#include "QZVBaseButton.h"

#include <QAbstractSpinBox>
#include <QFile>
#include <QTimerEvent>

// State of the two buttons and their repeat timer.
struct ZvSpinButtons
{
    QZVBaseButton* upButton = nullptr;
    QZVBaseButton* downButton = nullptr;
    qint16 left = -1, top = 0, right = 0, bottom = 0;
    bool fixedButtonSize = true;
    int repeatTimerId = 0;
    bool repeatUp = true;
    int repeatCount = 0;

    void deleteButtons()
    {
        delete upButton;
        delete downButton;
        upButton = nullptr;
        downButton = nullptr;
    }

    template <typename Box>
    void setImages(Box* box, const QString& upImage, const QString& downImage, bool fixedSize)
    {
        stopRepeat(box);
        deleteButtons();
        if (!QFile::exists(upImage))
            return;
        upButton = new QZVBaseButton(box);
        downButton = new QZVBaseButton(box);
        upButton->setButtonImage(upImage, true);
        downButton->setButtonImage(downImage, true);
        for (QZVBaseButton* b : {upButton, downButton}) {
            b->setFocusPolicy(Qt::NoFocus);
            b->show();
            QObject::connect(b, SIGNAL(pressed()), box, SLOT(pressBtn()));
            QObject::connect(b, SIGNAL(released()), box, SLOT(releseBtn()));
        }
        fixedButtonSize = fixedSize;
        QObject::connect(upButton, &QAbstractButton::clicked, box, &Box::stepUp);
        QObject::connect(downButton, &QAbstractButton::clicked, box, &Box::stepDown);
    }

    void setMargins(int l, int t, int r, int b)
    {
        left = qint16(l);
        top = qint16(t);
        right = qint16(r);
        bottom = qint16(b);
    }

    void place(QWidget* box)
    {
        if (!upButton || !downButton)
            return;
        const int W = box->width(), H = box->height();
        if (left < 0)
            left = qint16(W - upButton->width() - right);
        if (fixedButtonSize) {
            upButton->move(left, top);
            downButton->move(left, H - bottom - downButton->height());
        } else {
            const int upH = (H - top - bottom) / 2;
            upButton->setGeometry(left, top, W - left - right, upH);
            downButton->setGeometry(left, H - bottom - upH, upButton->width(), H - top - bottom - upH);
        }
    }

    void startRepeat(QObject* box, QObject* sender)
    {
        if (!upButton)
            return;
        // A second press never leaves the first timer running.
        stopRepeat(box);
        repeatUp = sender == upButton;
        repeatCount = 0;
        repeatTimerId = box->startTimer(100, Qt::CoarseTimer);
    }

    void stopRepeat(QObject* box)
    {
        if (repeatTimerId)
            box->killTimer(repeatTimerId);
        repeatTimerId = 0;
    }

    // True when the tick should step.
    bool tick(QTimerEvent* e)
    {
        if (!e || e->timerId() != repeatTimerId || !repeatTimerId)
            return false;
        const bool step = repeatCount > 5;
        ++repeatCount;
        return step;
    }

    // Steps box the way the held button points, once the repeat has begun.
    void repeatStep(QAbstractSpinBox* box, QTimerEvent* e)
    {
        if (!tick(e))
            return;
        if (repeatUp)
            box->stepUp();
        else
            box->stepDown();
    }
};
