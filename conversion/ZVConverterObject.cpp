/*
 * Runs an export through a converter and turns its callbacks into progress and finish signals.
 * startToConverter() picks a numbered name, reserves it by creating the file and starts the
 * converter; convertPro() records the state it is given and emits seedConvertPro, which brings it
 * to UpdataConverPro(). A callback can still be queued when its job is cancelled or replaced, so
 * m_endShown, m_cancelPending and m_staleEnds tell which job a relayed state belongs to.
 * m_reservedPath names the file that may still be deleted, and is cleared once the export has
 * finished.
 */
#include "ZVConverterObject.h"

#include "CAVEncodeParam.h"
#include "KXLogFile.h"
#include "ZvSafeFiles.h"

#include <QFile>
#include <QFileInfo>

ConvertConfig::ConvertConfig()
{
    clear();
}

ConvertConfig::~ConvertConfig()
{
    delete pEncodeParam;
}

ConvertConfig::ConvertConfig(const ConvertConfig& other)
{
    *this = other;
}

// Makes a deep copy of the encode parameters, so each config deletes its own object. Without the
// self-assignment check, clear() would wipe the values about to be copied. The copy constructor
// also comes through here and relies on pEncodeParam starting as null, since clear() deletes it.
ConvertConfig& ConvertConfig::operator=(const ConvertConfig& other)
{
    if (this == &other)
        return *this;
    clear();
    if (other.pEncodeParam)
        pEncodeParam = new CAVEncodeParam(*other.pEncodeParam);
    strOutputFolder = other.strOutputFolder;
    strSourcePath = other.strSourcePath;
    strSourceSuffix = other.strSourceSuffix;
    strSourceFileName = other.strSourceFileName;
    editConfig = other.editConfig;
    strOutputPath = other.strOutputPath;
    strOutputName = other.strOutputName;
    return *this;
}

void ConvertConfig::clear()
{
    delete pEncodeParam;
    pEncodeParam = nullptr;
    editConfig = VEEditConfig();
    strOutputFolder.clear();
    strSourcePath.clear();
    strSourceSuffix.clear();
    strSourceFileName.clear();
    strOutputPath.clear();
    strOutputName.clear();
}

ZVConverterObject::ZVConverterObject(QObject* parent) : QObject(parent)
{
    // A queued signal stores its arguments by type, so both types must be known to the meta-type
    // system under the names the signal uses.
    qRegisterMetaType<convertState>("convertState");
    qRegisterMetaType<uint32_t>("uint32_t");
    // The default connection type is decided at each emit: from another thread the slot is queued
    // to this object's thread, from the same thread it runs at once.
    connect(this, &ZVConverterObject::seedConvertPro, this, &ZVConverterObject::UpdataConverPro);
}

ZVConverterObject::~ZVConverterObject()
{
    destroyConverter();
}

void ZVConverterObject::setConvertParamConfig(ConvertConfig config)
{
    m_config = config;
}

ConvertConfig ZVConverterObject::getConvertParamConfig() const
{
    return m_config;
}

namespace {

// The folder followed by exactly one separator (none for an empty folder).
QString joinOutputFolder(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith('/'))
        return folder;
    return folder + '/';
}

// Puts the marker and a three-digit number before the suffix. An earlier marker and whatever
// follows it in the base name are cut first, so repeated exports do not pile up markers:
// "clip_Trim_002.mp4" with "_Trim" is reduced to "clip" and gives "clip_Trim_001.mp4", or the next
// free number. A name without a dot gets no suffix.
QString outputPathWithMarker(const QString& folder, const QString& fileName, QString& outName, const QString& marker)
{
    QString base = fileName, suffix;
    const int dot = fileName.lastIndexOf('.');
    if (dot >= 0) {
        suffix = fileName.mid(dot + 1);
        base = fileName.left(dot);
    }
    const int cut = base.lastIndexOf(marker);
    if (cut >= 0)
        base = base.left(cut);
    const QString dir = joinOutputFolder(folder);
    // The multi-argument arg() substitutes in one pass, so a "%1" inside a file name is left as it
    // is.
    auto build = [&](int n, QString& name) {
        const QString number = QString("%1").arg(n, 3, 10, QChar('0'));
        name = dot >= 0 ? QString("%1%2_%3.%4").arg(base, marker, number, suffix)
                        : QString("%1%2_%3").arg(base, marker, number);
        return dir + name;
    };
    QString name;
    QString path = build(1, name);
    // exists() follows links and reports a dangling one as absent, so links are tested separately
    // and their names count as taken.
    for (int n = 1; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n)
        path = build(n, name);
    outName = name;
    return path;
}

} // namespace

QString ZVConverterObject::getOutputPath(QString folder, QString fileName, QString& outName)
{
    return outputPathWithMarker(folder, fileName, outName, QStringLiteral("_Trim"));
}

QString ZVConverterObject::getEditOutputPath(QString folder, QString fileName, QString& outName)
{
    return outputPathWithMarker(folder, fileName, outName, QStringLiteral("_Edit"));
}

// The converter is stopped and destroyed before m_lastState is read, because it may still report
// an end while stopping. Clearing m_reservedPath afterwards lets go of a finished file, so no
// later call deletes it.
void ZVConverterObject::destroyConverter(bool keepFinished)
{
    if (!m_pConverter)
        return;
    m_pConverter->StopConvert();
    DestroyAVConverter(m_pConverter);
    m_pConverter = nullptr;
    // A job that did not finish leaves nothing under the name it reserved.
    if (!keepFinished || m_lastState.load() != convertState_Finished)
        discardReservedOutput();
    m_reservedPath.clear();
}

void ZVConverterObject::discardReservedOutput()
{
    if (m_reservedPath.isEmpty())
        return;
    QFile::remove(m_reservedPath);
    m_reservedPath.clear();
}

void ZVConverterObject::startToConverter()
{
    const QByteArray source = m_config.strSourcePath.toUtf8();
    QString name;
    QString path = getOutputPath(m_config.strOutputFolder, m_config.strSourceFileName, name);
    m_config.strOutputName = name;
    if (path.isEmpty())
        return;
    // The end of a job still running is on its way: it belongs to that job.
    if ((m_pConverter && !m_endShown) || m_cancelPending)
        ++m_staleEnds;
    // The count above must be taken before this flag is reset and before destroyConverter() nulls
    // the pointer, as it depends on both. A converter stays allocated after a normal end, so
    // m_endShown is what tells a running job from a finished one.
    m_cancelPending = false;
    destroyConverter();
    m_endShown = false;

    // Reserve the name: an existing file is never overwritten, and a file
    // that appeared since the name was chosen moves the choice on.
    bool reserved = false;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (ZvSafeFiles::reserveOutputName(path)) {
            reserved = true;
            break;
        }
        // The reservation failed although nothing has this name, so the cause is not a name clash
        // and another number would not help.
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            break;
        path = getOutputPath(m_config.strOutputFolder, m_config.strSourceFileName, name);
    }
    m_config.strOutputName = name;
    m_config.strOutputPath = path;
    // Reset before the new converter exists; otherwise a Finished left by the previous job would
    // make destroyConverter() keep this job's incomplete file.
    m_lastState = 0;
    m_partial = false;
    m_failureReason.clear();
    emit emitConvertedStart();
    if (!reserved) {
        KXLog("Error: [UI] cannot create the export file %s", path.toUtf8().constData());
        m_endShown = true;
        emit emitConvertedFinish(false);
        return;
    }
    // Set only after the reservation succeeded, so the clean-up cannot delete a file this job did
    // not create.
    m_reservedPath = path;
    const QByteArray output = path.toUtf8();
    m_pConverter = CreateAVConverter();
    CAVEncodeParam defaults;
    CAVEncodeParam* param = m_config.pEncodeParam ? m_config.pEncodeParam : &defaults;
    if (!m_pConverter->StartConvert(source.constData(), output.constData(), param, this, convertPro, false)) {
        // The reason has to be fetched while the converter still exists; destroyConverter() below
        // deletes it along with the reserved file.
        m_failureReason = QString::fromStdString(m_pConverter->LastError());
        KXLog("Error: [UI] the export did not start: %s: %s", source.constData(),
              m_failureReason.isEmpty() ? "no reason given" : m_failureReason.toUtf8().constData());
        m_lastState = convertState_Failed;
        destroyConverter();
        m_endShown = true;
        emit emitConvertedFinish(false);
    }
}

void ZVConverterObject::onCancelConvert()
{
    // With no job, or one whose end was already emitted, there is nothing to report: the converter
    // is released and a finished file stays.
    if (!m_pConverter || m_endShown) {
        destroyConverter();
        return;
    }
    // The cancel wins over an end the caller has not been told yet: a job that
    // finished meanwhile is undone, so a cancelled export never leaves its
    // file (nor lets the caller act on it, such as deleting the source).
    destroyConverter(false);
    // Set after the converter has stopped, since a last callback could overwrite it. No signal is
    // emitted here: the end still in the queue is turned into a cancelled one by
    // UpdataConverPro().
    m_lastState = convertState_Cancelled;
    m_cancelPending = true;
}

void ZVConverterObject::setConverProgress(unsigned int value, convertState state)
{
    emit seedConvertPro(value, state);
}

// The converter calls this with the object passed as `user`. It may run on the worker thread,
// hence the atomic m_partial and m_lastState. Progress does not touch m_lastState, which therefore
// holds ends only.
void ZVConverterObject::convertPro(unsigned int value, void* user, convertState state)
{
    auto* self = static_cast<ZVConverterObject*>(user);
    if (!self)
        return;
    if (state == convertState_Finished)
        self->m_partial = self->m_pConverter && self->m_pConverter->WasPartial();
    if (state != convertState_Progress)
        self->m_lastState = state;
    self->setConverProgress(value, state);
}

// Receives the relayed states in the order they were sent. Example: job A is cancelled and job B
// starts before A's end arrives, so m_staleEnds is 1; A's leftover progress is dropped, A's end
// lowers the count to 0, and what follows is B's.
void ZVConverterObject::UpdataConverPro(uint32_t pro, convertState state)
{
    if (m_staleEnds > 0) {
        if (state != convertState_Progress)
            --m_staleEnds;
        return;
    }
    // Progress queued before the cancel is swallowed; the first end, even Finished, is reported as
    // cancelled with progress 0.
    if (m_cancelPending) {
        if (state == convertState_Progress)
            return;
        m_cancelPending = false;
        pro = 0;
        state = convertState_Cancelled;
    }
    emit emitConvertProgress(pro);
    if (state == convertState_Progress)
        return;
    m_endShown = true;
    // Only the current job's own end touches its file: a relay of an earlier,
    // cancelled job may still arrive after a new start.
    if (m_lastState.load() == int(state)) {
        if (state == convertState_Finished)
            m_reservedPath.clear();  // the file is the export's now
        else
            discardReservedOutput();
        if (state == convertState_Failed && m_pConverter)
            m_failureReason = QString::fromStdString(m_pConverter->LastError());
    }
    // Emitted last, so a connected slot finds failureReason() filled in and the file already kept
    // or removed, and may start the next job.
    emit emitConvertedFinish(state == convertState_Finished);
}

#include "moc_ZVConverterObject.cpp"
