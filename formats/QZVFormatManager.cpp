/*
 * Loads a template of output formats into a tree, adds the custom and recent lists, and keeps one
 * current format that it stores in a file and publishes as a flat description. A choice consists
 * of three names, which bind resolves to a source node; formatChunkToFormatInfo then turns that
 * node's defaults into the published values. The tree has to be loaded first, because the lists
 * are created with its root pointer and names are resolved against it. Filtering changes only
 * whether nodes are shown and leaves the tree's structure alone.
 */
#include "QZVFormatManager.h"

#include "KXLogFile.h"
#include "QFormatConfigFile.h"
#include "QProjectConfig.h"
#include "QXMLElement.h"
#include "ZVFormatFiles.h"

#include <QDir>

using namespace MEDIA_FORMAT;

QZVFormatManager::QZVFormatManager(QObject* parent, FormatFilters filter, QString templatePath,
                                   QString customPath, QString recentPath, QString currentPath)
    : QDQBaseFromatManager(parent), m_filter(filter)
{
    // Has to exist before loadData, which fills it from the same document as the tree.
    m_formatList = new QMediaFormatList();
    InitSubject();
    loadData(templatePath);
    const QString formatDir = QZVProjectPath::getAppDataPath(QString(), QString()) + "/format/";
    if (!QDir(formatDir).exists())
        QDir().mkpath(formatDir);
    // The custom list is read before the recent one because recent entries may name custom
    // formats. The current format comes last, since it can refer to either tree.
    CostomList()->readFile(customPath);
    RecentList()->readFile(recentPath);
    readCurFormat(currentPath);
}

QZVFormatManager::~QZVFormatManager()
{
    // The current format is written while it still exists. The recent list then goes before the
    // custom list and the tree, because its entries refer to nodes in both.
    saveCurFormat(m_currentPath);
    delete m_recentList;
    m_recentList = nullptr;
    delete m_costomList;
    m_costomList = nullptr;
    delete m_root;
    m_root = nullptr;
    delete m_formatList;
    m_formatList = nullptr;
    delete m_current;
    m_current = nullptr;
}

QDQBaseFormatSetting* QZVFormatManager::createFormatSetting()
{
    return new QDQBaseFormatSetting();
}

void QZVFormatManager::loadData(QString path)
{
    QZVProjectPath::formatPath(path);
    m_templatePath = path;
    readDataNode(path);
}

void QZVFormatManager::readDataNode(QString path)
{
    QXMLElement* doc = QXMLElement::CreateElementByFile(path);
    if (!doc) {
        KXLog("Error: [UI] format template %s not read", path.toUtf8().constData());
        // A failed read leaves everything as it was. On the first load m_root stays null, so bind
        // refuses every format and the recent list does not write its file.
        return;
    }
    m_formatList->loadDatas(doc);
    // An existing root is emptied and reused, not replaced, because the custom and recent lists
    // were given its address when they were created.
    if (m_root)
        m_root->ClearChilds(true);
    else
        m_root = new QFEBaseChunk(false);
    {
        // The inner block ends the reader's life before the document it works on is released.
        QReadFormatConfigFile reader(this);
        reader.readConfigFile(doc, m_root, unsigned(int(m_filter)));
    }
    QXMLElement::ReleaseElement(doc);
}

void QZVFormatManager::saveDate(QString path)
{
    // An empty path means the template file that was loaded last.
    if (path.isEmpty())
        path = m_templatePath;
    QXMLElement* doc = QXMLElement::CreateElementByName(QStringLiteral("root"));
    if (!doc)
        return;
    QSaveFormatConfigFile writer;
    writer.saveConfigFile(doc, m_root);
    m_formatList->saveDatas(doc);
    ZVFormatFiles::writeFormatFile(doc, path);
    QXMLElement::ReleaseElement(doc);
}

void QZVFormatManager::readCurFormat(QString path)
{
    QZVProjectPath::formatPath(path);
    m_currentPath = path;
    QXMLElement* doc = ZVFormatFiles::readFormatFile(path);
    if (!doc)
        return;
    QFEFormatChunk* format = QReadFormatConfigFile::readCurrentFormatInfo(doc);
    // Released before the check below so that neither way out leaks the document.
    QXMLElement::ReleaseElement(doc);
    if (!format)
        return;
    delete m_current;
    m_current = format;
    // The result is not tested: a stored format whose names no longer resolve still becomes
    // current, whereas setCurrentFormat with three names rejects it.
    bind(m_current);
    publishCurrent();
}

void QZVFormatManager::saveCurFormat(QString path)
{
    if (path.isEmpty())
        path = m_currentPath;
    QXMLElement* doc = QXMLElement::CreateElementByName(QStringLiteral("root"));
    if (!doc)
        return;
    QSaveFormatConfigFile::saveCurrentFormatInfo(doc, m_current);
    ZVFormatFiles::writeFormatFile(doc, path);
    QXMLElement::ReleaseElement(doc);
}

QFECostomFormatList* QZVFormatManager::CostomList()
{
    // Created on first use with the root of that moment, so a call before loadData would fix a
    // null root in the list.
    if (!m_costomList)
        m_costomList = new QFECostomFormatList(m_root);
    return m_costomList;
}

QRecentFormatList* QZVFormatManager::RecentList()
{
    // Going through CostomList() makes sure the custom root exists before the recent list takes
    // its address.
    if (!m_recentList)
        m_recentList = new QRecentFormatList(m_root, CostomList()->rootChunk());
    return m_recentList;
}

void QZVFormatManager::clearMediaDatas()
{
    if (m_root)
        m_root->ClearChilds(true);
}

bool QZVFormatManager::bind(QFEFormatChunk* format)
{
    return QRecentFormatList::bindSourceChunk(format, m_root, CostomList()->rootChunk());
}

void QZVFormatManager::publishCurrent()
{
    if (!m_current)
        return;
    QDQFormatInfo info = formatChunkToFormatInfo(*m_current);
    setFormatInfo(info);
}

bool QZVFormatManager::setCurrentFormat(QString categorie, QString mediaType, QString encoder)
{
    // The names are resolved on a new object first, so a failed choice leaves the current format
    // untouched. On success the old object is deleted, and pointers obtained from currentFormat()
    // become invalid.
    auto* format = new QFEFormatChunk();
    format->categorie = categorie;
    format->mediaType = mediaType;
    format->encoder = encoder;
    if (!bind(format)) {
        delete format;
        return false;
    }
    delete m_current;
    m_current = format;
    publishCurrent();
    return true;
}

void QZVFormatManager::setInitCurrentFormat(QString categorie, QString mediaType, QString encoder)
{
    // Sets a default only: a format restored from the file or chosen earlier is kept.
    if (m_current)
        return;
    m_current = new QFEFormatChunk();
    m_current->categorie = categorie;
    m_current->mediaType = mediaType;
    m_current->encoder = encoder;
    bind(m_current);
    publishCurrent();
}

void QZVFormatManager::setCurrentFormat(const QFEFormatChunk& format)
{
    if (!m_current)
        return;
    // A caller may edit the object from currentFormat() in place and pass it back; then only
    // publishing is left to do. Otherwise the contents are copied into the existing object, so
    // pointers to it stay valid.
    if (&format != m_current)
        *m_current = format;
    publishCurrent();
}

void QZVFormatManager::releaseCurFormat()
{
    delete m_current;
    m_current = nullptr;
}

bool QZVFormatManager::getFormatInfo(QDQFormatInfo& out, QString categorie, QString mediaType, QString encoder)
{
    // A temporary format is resolved here, so neither the current format nor its observers are
    // affected, and out is written only on success.
    QFEFormatChunk format;
    format.categorie = categorie;
    format.mediaType = mediaType;
    format.encoder = encoder;
    if (!bind(&format))
        return false;
    out = formatChunkToFormatInfo(format);
    return true;
}

bool QZVFormatManager::getMediaChunk(MediaEncoderChunk& out, QString categorie, QString mediaType, QString encoder)
{
    // Only encoders of the template are handed out, as copies; custom formats are refused before
    // any lookup.
    if (!m_root || categorie == QLatin1String("Custom"))
        return false;
    QFEFormatChunk format;
    format.categorie = categorie;
    format.mediaType = mediaType;
    format.encoder = encoder;
    if (!bind(&format))
        return false;
    auto* source = dynamic_cast<MediaEncoderChunk*>(format.sourceChunk());
    if (!source)
        return false;
    out = *source;
    return true;
}

// Tells whether a media type has nothing left to offer, which also holds for a null or empty one.
// Lossless encoders count as filtered whatever the flags, but their own shown state is not
// changed. With one lossless encoder and two of editModel 1, DropAudioKind gives 3 of 3 and the
// result is true.
bool QZVFormatManager::FileTypeChunkFilter(QMediaTypeChunk* mediaType, FormatFilters flags)
{
    if (!mediaType || mediaType->GetChildCount() == 0)
        return true;
    int filtered = 0;
    for (int i = 0; i < mediaType->GetChildCount(); ++i) {
        auto* encoder = dynamic_cast<MediaEncoderChunk*>(mediaType->GetChildByIndex(i));
        if (!encoder || encoder->lossless) {
            ++filtered;
            continue;
        }
        if ((encoder->editModel == 0 && flags.testFlag(DropVideoKind))
            || (encoder->editModel == 1 && flags.testFlag(DropAudioKind))
            || (encoder->editModel == 2 && flags.testFlag(DropOtherKind))) {
            encoder->setShow(false);
            ++filtered;
        }
    }
    return filtered == mediaType->GetChildCount();
}

void QZVFormatManager::setFormatFilter(FormatFilters flags)
{
    if (flags == m_filter || !m_root)
        return;
    m_filter = flags;
    // NoFilter is a bit of its own and not zero, so this matches only when it is set alone.
    // Combined with DropVideoKind the value is 0x6 and filtering goes ahead.
    if (int(flags) == NoFilter || m_root->GetChildCount() == 0)
        return;
    for (int c = 0; c < m_root->GetChildCount(); ++c) {
        QFEBaseChunk* category = m_root->GetChildByIndex(c);
        if (!category || !category->isSupportPlatform())
            continue;
        int counter = 0;
        for (int m = 0; m < category->GetChildCount(); ++m) {
            auto* media = dynamic_cast<QMediaTypeChunk*>(category->GetChildByIndex(m));
            if (!media)
                continue;
            // A source file entry is shown but still counted, so it cannot keep a category visible
            // by itself.
            if (media->sourceFile) {
                media->setShow(true);
                ++counter;
            } else if (FileTypeChunkFilter(media, flags)) {
                media->setShow(false);
                ++counter;
            }
        }
        // The category is hidden when every child was counted, 3 of 3 for example, or when it has
        // no children. A child that is not a media type is never counted and so keeps it visible.
        category->setShow(counter != category->GetChildCount());
    }
}

void QZVFormatManager::setUseSourceFile(bool use)
{
    if (!m_root)
        return;
    for (int c = 0; c < m_root->GetChildCount(); ++c) {
        QFEBaseChunk* category = m_root->GetChildByIndex(c);
        if (!category)
            continue;
        for (int m = 0; m < category->GetChildCount(); ++m) {
            auto* media = dynamic_cast<QMediaTypeChunk*>(category->GetChildByIndex(m));
            // Only the first matching entry of each category is switched; the category's own shown
            // state stays as it is.
            if (media && media->sourceFile && media->isSupportPlatform()) {
                media->setShow(use);
                break;
            }
        }
    }
}

// Builds the description from two sets of defaults: a holds the values in effect and b the
// encoder's own, used to fill gaps in a. An unbound format returns the untouched initial
// description.
QDQFormatInfo QZVFormatManager::formatChunkToFormatInfo(const QFEFormatChunk& f)
{
    QDQFormatInfo info;
    QFEBaseChunk* source = f.sourceChunk();
    if (!source)
        return info;
    MediaDefInfo a;
    MediaDefInfo b;
    MediaEncoderChunk* e = nullptr;
    if (f.categorie == QLatin1String("Custom")) {
        // A custom format supplies its own values, and the encoder it is based on supplies the
        // fallback. Without that encoder e stays null, and the suffix, format and automatic flags
        // are left at their initial values.
        auto* custom = dynamic_cast<QFECostomEncoder*>(source);
        if (custom) {
            a = custom->Default;
            e = custom->sourceEncoder();
        }
        if (e)
            b = e->Default;
    } else {
        e = dynamic_cast<MediaEncoderChunk*>(source);
        if (e) {
            // Customised defaults take the place of the template's when the encoder has them; b
            // keeps the template's either way.
            if (QFECustomDefInfo* customDefaults = e->customDefInfoIfAny())
                a = static_cast<const MediaDefInfo&>(*customDefaults);
            else
                a = e->Default;
            b = e->Default;
        }
    }
    auto beforeParen = [](const QString& text) {
        const int at = text.indexOf(QLatin1Char('('));
        return at < 0 ? text : text.left(at);
    };
    if (e) {
        info.bOnlyAudio = e->editModel == 1;
        info.bLossless = e->lossless;
        info.strSuffix = e->suffix;
        info.strFormat = beforeParen(e->format);
        info.bSourceFile = e->sourceFile;
        if (auto* media = dynamic_cast<QMediaTypeChunk*>(e->parentNode())) {
            info.bSourceFileType = media->sourceFile;
            // An empty or "default" value defers to the media type. The format was already cut at
            // the parenthesis, so "default(x)" defers as well.
            if (info.strSuffix.isEmpty() || info.strSuffix == QLatin1String("default"))
                info.strSuffix = media->suffix;
            if (info.strFormat.isEmpty() || info.strFormat == QLatin1String("default"))
                info.strFormat = beforeParen(media->format);
        }
    }
    info.strCategory = f.categorie;
    info.strMediaType = f.mediaType;
    info.strEncoder = f.encoder;
    info.strVideoEncoder = a.VCode.Name();
    info.strAudioEncoder = a.ACode.Name();
    info.nQuality = a.Quality;
    info.nWidth = a.width;
    info.nHeight = a.height;
    info.nFrameRateNum = a.fps;
    info.nFrameRateDen = a.scale;
    info.nBitsPerSample = a.BitDepth;
    // Bitrates are stored in thousands: 128 is published as 128000. The fallbacks below need the
    // same factor.
    info.nVideoBitrate = a.VBitRate * 1000;
    info.nChannels = a.Channels;
    info.nSampleRate = a.SampleRate;
    info.nAudioBitrate = a.ABitRate * 1000;
    if (!e)
        return info;
    // A setting is automatic only if the encoder allows it and the values in effect ask for it. If
    // formatAuto has the resolution and channel bits but UseAutoFlags only the channel bit, just
    // AutoChannels is published. Even then the fallback replaces only a missing value, never one
    // that is set.
    const int both = e->formatAuto & a.UseAutoFlags;
    int flags = 0;
    if (both & AutoVCode) {
        flags |= AutoVCode;
        if (a.VCode.Name().isEmpty())
            info.strVideoEncoder = b.VCode.Name();
    }
    if (both & AutoACode) {
        flags |= AutoACode;
        if (a.ACode.Name().isEmpty())
            info.strAudioEncoder = b.ACode.Name();
    }
    if (both & AutoResolution) {
        flags |= AutoResolution;
        // Width and height are replaced as a pair: 1280 by 0 takes both from b, so sizes from two
        // sources never mix.
        if (a.width == 0 || a.height == 0) {
            info.nWidth = b.width;
            info.nHeight = b.height;
        }
    }
    if (both & AutoFrameRate) {
        flags |= AutoFrameRate;
        // The rate is a fraction, so both parts are replaced together. 30000 over 1001 is kept,
        // while 25 over 0 counts as missing.
        if (a.fps < 2 || a.scale < 1) {
            info.nFrameRateNum = b.fps;
            info.nFrameRateDen = b.scale;
        }
    }
    if (both & AutoVBitRate) {
        flags |= AutoVBitRate;
        if (a.VBitRate < 1)
            info.nVideoBitrate = b.VBitRate * 1000;
    }
    if (both & AutoABitRate) {
        flags |= AutoABitRate;
        if (a.ABitRate < 1)
            info.nAudioBitrate = b.ABitRate * 1000;
    }
    if (both & AutoChannels) {
        flags |= AutoChannels;
        if (a.Channels < 1)
            info.nChannels = b.Channels;
    }
    if (both & AutoSampleRate) {
        flags |= AutoSampleRate;
        if (a.SampleRate < 1)
            info.nSampleRate = b.SampleRate;
    }
    if (both & AutoBitDepth) {
        flags |= AutoBitDepth;
        if (a.BitDepth < 1)
            info.nBitsPerSample = b.BitDepth;
    }
    info.nAutoFlags = flags;
    return info;
}

QDQFormatInfo formatChunkToFormatInfo(const QFEFormatChunk& format)
{
    return QZVFormatManager::formatChunkToFormatInfo(format);
}

#include "moc_QZVFormatManager.cpp"
