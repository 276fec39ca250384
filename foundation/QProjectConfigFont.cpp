/*
 * Stores the font as a fresh copy and returns it by value.
 */
#include "QProjectConfig.h"
#include "QProjectConfig_p.h"

#include <QFont>

void QProjectConfig::setFont(const QFont& font) { d->font = std::make_shared<QFont>(font); }

QFont QProjectConfig::font() const { return d->font ? *d->font : QFont(); }
