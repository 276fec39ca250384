/*
 * Keeps the rules that the settings panels share for reading and showing combo box values.
 * setMediaEncoderInfo loads an encoder and derives the edited values and the Auto flags from it;
 * showValue and applyPreset later consult those flags when they choose between "Auto" and a
 * number. The text helpers turn entries such as "128 kbps" back into numbers.
 */
#include "QBaseFormatSet.h"

#include <QComboBox>
#include <QObject>

using namespace MEDIA_FORMAT;

QBaseFormatSet::QBaseFormatSet() = default;

void QBaseFormatSet::setCurFormatInfo(const MediaDefInfo& info)
{
    m_curInfo = info;
    m_useAuto = QFlags<formatAutoPolicy>(info.UseAutoFlags);
}

MediaDefInfo QBaseFormatSet::sourceDefaultInfo()
{
    return m_encoder.Default;
}

void QBaseFormatSet::setMediaEncoderInfo(const MediaEncoderChunk& chunk)
{
    m_encoder = chunk;
    m_sameSource = chunk.sourceFile;
    m_supportAuto = QFlags<formatAutoPolicy>(chunk.formatAuto);
    m_editModel = EnCoderEditModel(chunk.editModel);
    // Editing starts from the custom values if the encoder has them, otherwise from its defaults.
    // The assignment copies just the MediaDefInfo part, and m_encoder.Default stays untouched for
    // sourceDefaultInfo.
    MediaDefInfo working = chunk.Default;
    if (QFECustomDefInfo* custom = chunk.customDefInfoIfAny())
        working = static_cast<const MediaDefInfo&>(*custom);
    m_curInfo = working;
    m_useAuto = QFlags<formatAutoPolicy>(working.UseAutoFlags);
}

QString QBaseFormatSet::autoText()
{
    return QObject::tr("Auto");
}

bool QBaseFormatSet::isAutoText(const QString& text)
{
    return text.trimmed() == autoText();
}

QString QBaseFormatSet::valuePart(const QString& text)
{
    const QString t = text.trimmed();
    const int blank = t.indexOf(QLatin1Char(' '));
    return blank < 0 ? t : t.left(blank);
}

int QBaseFormatSet::readInt(const QString& text)
{
    // "128 kbps" is cut to "128" and gives 128. Text that is not a number gives 0, which
    // applyPreset treats as no bit rate.
    return valuePart(text).toInt(nullptr, 10);
}

float QBaseFormatSet::readFloat(const QString& text)
{
    return valuePart(text).toFloat();
}

QString QBaseFormatSet::frameRateText(float value)
{
    // Widening the float 29.97 gives about 29.969999 as a double; six significant digits round
    // that back to 29.97.
    return QString::number(double(value), 'g', 6) + QStringLiteral(" fps");
}

bool QBaseFormatSet::offersAuto(formatAutoPolicy field) const
{
    return m_supportAuto.testFlag(field) && m_sameSource;
}

bool QBaseFormatSet::inAutoUse(formatAutoPolicy field) const
{
    return m_useAuto.testFlag(field);
}

void QBaseFormatSet::addAutoEntry(QComboBox* box, formatAutoPolicy field) const
{
    if (offersAuto(field))
        box->addItem(autoText());
}

void QBaseFormatSet::showValue(QComboBox* box, formatAutoPolicy field, bool valueSet, const QString& valueText) const
{
    // testFlag(0) is true on an empty flag set, so the test of field itself keeps a field without
    // an Auto policy from showing "Auto".
    if (field && m_supportAuto.testFlag(field) && m_useAuto.testFlag(field))
        box->setCurrentText(autoText());
    else if (valueSet)
        box->setCurrentText(valueText);
    else
        box->setCurrentIndex(0);
}

void QBaseFormatSet::takeSetModelFrom(const MediaDefInfo& info, bool video)
{
    m_curSetModel = FormatSetModel(info.SetModel);
    if (info.SetModel == SetModel1)
        m_rememberBitRate = video ? info.VBitRate : info.ABitRate;
    else
        m_rememberBitRate = video ? m_encoder.Default.VBitRate : m_encoder.Default.ABitRate;
}

bool QBaseFormatSet::userChange(QComboBox* box) const
{
    // Setting a box from code also fires its change signals; the focus test separates those from a
    // choice made by the user.
    return box && box->hasFocus();
}

void QBaseFormatSet::applyPreset(FormatSetModel model, QMediaFormatsParam* entry, int& bitRate, QComboBox* box,
                                 formatAutoPolicy field)
{
    m_curSetModel = model;
    if (!entry)
        return;
    // For SetModel0 with highData 320, bitRate becomes 320 and the box shows "320 kbps". A
    // candidate of 0 or less leaves bitRate as it was.
    int candidate = bitRate;
    if (model == SetModel0)
        candidate = entry->highData;
    else if (model == SetModel2)
        candidate = entry->lowData;
    else if (model == SetModel1)
        candidate = m_rememberBitRate;
    if (candidate > 0)
        bitRate = candidate;
    // While Auto is in use the box keeps reading "Auto", although bitRate has already taken the
    // preset's value.
    if (m_supportAuto.testFlag(field) && m_useAuto.testFlag(field))
        box->setCurrentText(autoText());
    else if (candidate > 0)
        box->setCurrentText(QString::number(candidate) + QStringLiteral(" kbps"));
}
