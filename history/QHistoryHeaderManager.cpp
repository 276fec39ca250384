/*
 * Keeps the columns of a table as a list of owned header objects, each carrying its own column
 * number. Lookups scan the list by number or by first key, so a header's place in the list may
 * differ from its column. Adding, deleting and clearing announce themselves through
 * emitHeaderChange, while the display, tool tip and text setters change a header silently. Column
 * numbers must stay without gaps, because the range check compares them with the number of
 * headers.
 */
#include "QHistoryHeaderManager.h"

#include <QCoreApplication>

QHistoryHeader::QHistoryHeader(QStringList keys, int column, HistoryDisplay type)
    : m_keys(std::move(keys))
    , m_column(column)
    , m_type(type)
{
}

QString headerNameCallBack(const QString& key)
{
    const QByteArray utf8 = key.toUtf8();
    const QString translated = QCoreApplication::translate("QObject", utf8.constData());
    return translated.isEmpty() ? key : translated;
}

QHistoryHeaderManager::QHistoryHeaderManager(QObject* parent)
    : QObject(parent)
{
}

QHistoryHeaderManager::~QHistoryHeaderManager()
{
    qDeleteAll(m_headers);
}

QHistoryHeader* QHistoryHeaderManager::atColumn(int column) const
{
    if (!isValid(column))
        return nullptr;
    for (QHistoryHeader* header : m_headers)
        if (header->column() == column)
            return header;
    return nullptr;
}

QHistoryHeader* QHistoryHeaderManager::atColumn(const QString& key) const
{
    // Only a header's first key identifies its column; further keys are not searched.
    const QString trimmed = key.trimmed();
    for (QHistoryHeader* header : m_headers)
        if (header->keyCount() > 0 && header->key(0) == trimmed)
            return header;
    return nullptr;
}

int QHistoryHeaderManager::getColumn(const QString& key) const
{
    QHistoryHeader* header = atColumn(key);
    return header ? header->column() : -1;
}

QString QHistoryHeaderManager::getKey(int column) const
{
    QHistoryHeader* header = atColumn(column);
    // An empty result can mean an unknown column or a header without keys.
    return header ? header->key(0) : QString();
}

QString QHistoryHeaderManager::getHeaderName(const QString& key) const
{
    return m_callback ? m_callback(key) : QString();
}

void QHistoryHeaderManager::removeColumnHeaders(int column)
{
    // Walks backwards so that takeAt does not shift entries still to be visited.
    for (int i = m_headers.size() - 1; i >= 0; --i)
        if (m_headers[i]->column() == column)
            delete m_headers.takeAt(i);
}

int QHistoryHeaderManager::addHistoryHeader(QStringList keys, int column, HistoryDisplay type)
{
    // With three columns, -1 or 7 appends column 3, while 1 frees the old column 1 and puts its
    // successor at the end of the list, still numbered 1.
    if (!isValid(column))
        column = columnCount();
    else
        removeColumnHeaders(column);
    m_headers.append(new QHistoryHeader(std::move(keys), column, type));
    emit emitHeaderChange();
    return column;
}

void QHistoryHeaderManager::deleteColumn(int column)
{
    if (!isValid(column))
        return;
    removeColumnHeaders(column);
    // Closes the gap: after deleting column 1 of 0 to 3, columns 2 and 3 become 1 and 2.
    for (QHistoryHeader* header : m_headers)
        if (header->column() > column)
            header->setColumn(header->column() - 1);
    emit emitHeaderChange();
}

void QHistoryHeaderManager::clear()
{
    qDeleteAll(m_headers);
    m_headers.clear();
    emit emitHeaderChange();
}

void QHistoryHeaderManager::setHistoryToolTip(int column, HistoryToolTipDisplay tip)
{
    if (QHistoryHeader* header = atColumn(column))
        header->setToolTip(tip);
}

void QHistoryHeaderManager::setColumnDisplay(int column, HistoryDisplay type)
{
    if (QHistoryHeader* header = atColumn(column))
        header->setType(type);
}

void QHistoryHeaderManager::setColumnDisplay(const QString& key, HistoryDisplay type)
{
    if (QHistoryHeader* header = atColumn(key))
        header->setType(type);
}

void QHistoryHeaderManager::setAllShowText(bool show)
{
    for (QHistoryHeader* header : m_headers)
        header->setShowText(show);
}

#include "moc_QHistoryHeaderManager.cpp"
