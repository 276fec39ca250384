/*
 * Gives the format tests a manager over per-user files and two ways to inspect the outcome. One
 * flattens a format tree into text lines; the other runs an XPath query on a file. Tests usually
 * build a manager in an inner scope, let it end so that its destructor writes the files, and then
 * query them.
 */
#pragma once

#include "QProjectConfig.h"
#include "QZVFormatManager.h"

#include "ZvTestSupport.h"

#include <QStringList>

#include <memory>

namespace formatstest {

inline QString appData()
{
    return QZVProjectPath::getAppDataPath(QString(), QString());
}

inline QString shippedTemplate()
{
    return QZVProjectPath::getResourcePath() + "/config/FormatConfig.xml";
}

// A manager over the files the front end uses ("A" prefixes the audio files).
inline std::unique_ptr<QZVFormatManager> makeManager(bool video, const QString& templatePath = shippedTemplate())
{
    const QString dir = appData() + "/format/";
    const QString prefix = video ? "" : "A";
    // With no QObject parent, the unique_ptr is the sole owner, so a test decides by scope or
    // reset when the exit writes happen.
    return std::make_unique<QZVFormatManager>(
        nullptr, QZVFormatManager::FormatFilters(video ? 0x18 : 0x14), templatePath,
        dir + prefix + "FormatCostom.xml", dir + prefix + "FormatRecent.xml", dir + prefix + "FormatCurrent.xml");
}

// "Category/MediaType/Encoder kind" for every encoder of a tree.
inline QStringList dumpTree(QFEBaseChunk* root)
{
    QStringList lines;
    if (!root)
        return lines;
    for (int c = 0; c < root->GetChildCount(); ++c) {
        QFEBaseChunk* category = root->GetChildByIndex(c);
        for (int m = 0; m < category->GetChildCount(); ++m) {
            QFEBaseChunk* media = category->GetChildByIndex(m);
            for (int e = 0; e < media->GetChildCount(); ++e) {
                auto* encoder = dynamic_cast<MEDIA_FORMAT::MediaEncoderChunk*>(media->GetChildByIndex(e));
                // An encoder node of another type prints -1 in place of its editModel, so a failed
                // cast shows up in the compared text.
                lines << QStringLiteral("%1/%2/%3 %4")
                             .arg(category->Name(), media->Name(), media->GetChildByIndex(e)->Name())
                             .arg(encoder ? encoder->editModel : -1);
            }
        }
    }
    return lines;
}

// The value of an XPath expression in a file, through xmllint.
inline QString xpath(const QString& file, const QString& expression)
{
    const zvtest::RunResult r = zvtest::run("xmllint", {"--xpath", expression, file});
    // The marker keeps a failed query apart from a real answer such as "0" or an empty string.
    return r.exitCode == 0 ? QString::fromUtf8(r.out).trimmed() : QStringLiteral("<xmllint failed>");
}

} // namespace formatstest
