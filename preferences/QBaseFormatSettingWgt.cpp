/*
 * Builds the preset row of label, combo box and button, places it under a format list, and maps a
 * preset model to its combo row. setupPresetRow creates the widgets with their sizes, and
 * placeFormatList later moves them using those sizes, so it must run second.
 */
#include "QBaseFormatSettingWgt.h"

#include "QZVBaseButton.h"
#include "QZVSDComboBox.h"

#include <QLabel>

void Ui::QFormatPresetRow::setupPresetRow(QWidget* form, const char* name, int height, int left, int y)
{
    if (form->objectName().isEmpty())
        form->setObjectName(QString::fromLatin1(name));
    form->setWindowTitle(QStringLiteral("Form"));
    form->resize(400, height);
    m_labPreset = new QLabel(form);
    m_labPreset->setObjectName(QStringLiteral("m_labPreset"));
    m_labPreset->setGeometry(left, y, 54, 12);
    m_labPreset->setText(QStringLiteral("TextLabel"));
    m_cmbPreset = new QZVSDComboBox(form);
    m_cmbPreset->setObjectName(QStringLiteral("m_cmbPreset"));
    m_cmbPreset->setGeometry(left + 60, y, 121, 22);
    m_btnSetting = new QZVBaseButton(form);
    m_btnSetting->setObjectName(QStringLiteral("m_btnSetting"));
    m_btnSetting->setGeometry(left + 190, y, 75, 23);
}

namespace {

int presetRowRight(const QWidget* w)
{
    // Last pixel column inside the widget, as QRect::right() counts it: x 62 and width 54 give
    // 115.
    return w->x() + w->width() - 1;
}

int presetRowCentredOn(const QWidget* on, const QWidget* w)
{
    // A taller widget starts higher: a 22 pixel combo on a 12 pixel label gets an offset of -5.
    return on->y() + (on->height() - w->height()) / 2;
}

} // namespace

void QBaseFormatSettingWgt::placeFormatList(QWidget* list, int listY, Ui::QFormatPresetRow* row, QWidget* settings)
{
    list->setGeometry(62, listY, 485, 204);
    const int listBottom = list->y() + list->height() - 1;
    // Move label, combo and button in this order, because each position is computed from the
    // widget placed just before.
    row->m_labPreset->move(62, listBottom + 24);
    row->m_cmbPreset->move(presetRowRight(row->m_labPreset) + 10, presetRowCentredOn(row->m_labPreset, row->m_cmbPreset));
    row->m_btnSetting->move(presetRowRight(row->m_cmbPreset) + 15, presetRowCentredOn(row->m_cmbPreset, row->m_btnSetting));
    // With listY 40 the list ends at 243, so the settings run from 127 to 246.
    settings->setGeometry(list->x(), listBottom - 116, 485, 120);
}

QBaseFormatSettingWgt::QBaseFormatSettingWgt(QWidget* parent)
    : QBaseSettingWgt(parent)
{
}

int QBaseFormatSettingWgt::GetPresetCmbIndex(MEDIA_FORMAT::FormatSetModel model)
{
    switch (model) {
    case MEDIA_FORMAT::SetModel0:
        return 0;
    case MEDIA_FORMAT::SetModel2:
        return 1;
    default:
        return 2;
    }
}

#include "moc_QBaseFormatSettingWgt.cpp"
