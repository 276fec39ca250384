/*
 * Declares a Qt widget for editing audio tags and, kept apart from it, a plain class holding its
 * child widgets. The form inherits that class publicly, so code with access to the form reaches
 * the controls directly. The control pointers start out null and need setupUi before use. Edits go
 * to a settings object held by pointer, while the form also holds a tag record of its own.
 */
#pragma once

#include "VEEditConfig.h"

#include <QWidget>

#include <string>

class QLabel;
class QZVBaseButton;
class QZVButtonExtend;
class QZVLineEdit;
class QZVSDComboBox;
class QZVTextEdit;
class QVideoEditingSettings;

namespace Ui {
// The form's widgets, built in code with their object names.
class QAudioTagForm
{
public:
    QLabel* m_labTrackOf = nullptr;
    QZVSDComboBox* m_editGenre = nullptr;
    QZVLineEdit* m_editTrack1 = nullptr;
    QZVBaseButton* m_btnDelete = nullptr;
    QLabel* m_labAlbum = nullptr;
    QZVLineEdit* m_editYear = nullptr;
    QLabel* m_labCover = nullptr;
    QLabel* m_labDiscOf = nullptr;
    QZVLineEdit* m_editTitle = nullptr;
    QZVLineEdit* m_editArtist = nullptr;
    QZVLineEdit* m_editAlbum = nullptr;
    QZVLineEdit* m_editTrack2 = nullptr;
    QLabel* m_labArtist = nullptr;
    QLabel* m_labComments = nullptr;
    QZVLineEdit* m_editCopyright = nullptr;
    QZVLineEdit* m_editGrouping = nullptr;
    QLabel* m_labTitle = nullptr;
    QLabel* m_labTrack = nullptr;
    QLabel* m_labDisc = nullptr;
    QZVLineEdit* m_editDisc1 = nullptr;
    QZVTextEdit* m_editComments = nullptr;
    QLabel* m_labGrouping = nullptr;
    QLabel* m_labYear = nullptr;
    QLabel* m_labGenre = nullptr;
    QZVButtonExtend* m_btnTagImg = nullptr;
    QLabel* m_labCopyright = nullptr;
    QLabel* m_labComposer = nullptr;
    QZVLineEdit* m_editComposer = nullptr;
    QZVLineEdit* m_editDisc2 = nullptr;

    void setupUi(QWidget* form);
};
}  // namespace Ui

// Edits the audio tag record of an edit-settings object in place; keeps the
// record as loaded so the owner can ask for changes or restore it.
class QAudioTagForm : public QWidget, public Ui::QAudioTagForm
{
    Q_OBJECT
public:
    explicit QAudioTagForm(QWidget* parent = nullptr);
    ~QAudioTagForm() override;

    void setEditSettings(QVideoEditingSettings* settings);
    void loadingSetting();
    void RefreshTagInfo(VEAudioTagInfo info);
    // False without settings.
    bool audioTagInfoChange();
    void ResetAudioTagInfo();
    QString getThumbnailPath() const { return m_strThumbnailPath; }

    // Both parts come back through the reference arguments, so callers have to pass two named
    // QStrings.
    static void analysisTrackValue(QString value, QString& first, QString& second);
    static QString getDiscAndTrackStr(QString number, QString count);
    bool setTagImg(std::string bytes, int size);
    // The parameter is a non-const reference, so a temporary or a const string will not compile
    // here.
    static QString charToQString(std::string& text);
    static void getYearForDate(QString& out, QString date);
    static QStringList genreNames();

    // Shared by all instances, unlike m_strThumbnailPath, which belongs to one form.
    static QString g_path;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private slots:
    void onTextChanged(QString str);
    void genreTextChanged(QString str);
    void onCommentsTextChanged();
    void setTagImage();
    void onDeleteImage();

private:
    void initControls();
    // The pointer to member selects which QByteArray of the record is meant, so one helper can
    // serve several text fields.
    bool storeField(QByteArray VEAudioTagInfo::*field, const QString& text);

    QVideoEditingSettings* m_pEditSettings = nullptr;
    bool m_bLoaded = false;
    QString m_strThumbnailPath;
    // A separate object rather than a pointer into the settings, because the settings' record is
    // edited in place.
    VEAudioTagInfo m_loadedTagInfo;
};
