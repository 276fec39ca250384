#pragma once

#include "KXTransparent.h"

// The dimming overlay as the main widget creates it.
class QTransparentWidget : public KXTransparent
{
    Q_OBJECT
public:
    explicit QTransparentWidget(QObject* parent = nullptr) : KXTransparent(parent) {}
};
