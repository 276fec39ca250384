#pragma once

#include <QString>
#include <QVariantMap>

// XML property lists: string, boolean, integer, real, date, data, array and
// dict values map to QString, bool, qlonglong, double, QDateTime, QByteArray,
// QVariantList and QVariantMap.
namespace ZvPlist {

// False (with *error set) when the file cannot be read or is not a property
// list whose top value is a dictionary.
bool read(const QString& path, QVariantMap* dict, QString* error = nullptr);
bool parse(const QByteArray& xml, QVariantMap* dict, QString* error = nullptr);
QByteArray serialize(const QVariantMap& dict);
// Written whole or not at all (temporary file then rename).
bool write(const QString& path, const QVariantMap& dict);

} // namespace ZvPlist
