/*
 * Keeps one heap-allocated ControlAttribute per widget pointer; the set owns them, and a copy
 * duplicates each one under the same widget key.
 */
#include "QChunkControl.h"

QChunkControl::QChunkControl() = default;

QChunkControl::~QChunkControl()
{
    qDeleteAll(m_attributes);
    m_attributes.clear();
}

QChunkControl::QChunkControl(const QChunkControl& other)
{
    for (auto it = other.m_attributes.constBegin(); it != other.m_attributes.constEnd(); ++it)
        m_attributes.insert(it.key(), new ControlAttribute(*it.value()));
}

void QChunkControl::addControl(QWidget* widget, controlType type)
{
    if (!widget)
        return;
    auto* attribute = new ControlAttribute();
    attribute->type = type;
    // Adding a widget again replaces its settings with defaults and invalidates pointers handed
    // out for it before.
    delete m_attributes.value(widget, nullptr);
    m_attributes.insert(widget, attribute);
}

ControlAttribute* QChunkControl::getControlAttribute(QWidget* widget)
{
    return m_attributes.value(widget, nullptr);
}
