/*
 * Edits the tags of an audio track in widgets that are laid out by hand. The settings object holds
 * the current tags: showEvent loads them into the widgets once, and a change in a widget goes
 * through a slot to storeField or setTagImg, which write it back at once. m_loadedTagInfo keeps
 * the tags as they were loaded, for audioTagInfoChange to compare with and ResetAudioTagInfo to
 * restore. setEditSettings has to come before the first show; after it, loadingSetting must be
 * called explicitly.
 */
#include "QAudioTagForm.h"
#include <QImage>
#include "QZVMessageBox.h"
#include "KXLogFile.h"

#include "QVideoEditingSettings.h"
#include "QZVBaseButton.h"
#include "QZVButtonExtend.h"
#include "QZVLineEdit.h"
#include "QZVSDComboBox.h"
#include "VECommonClass.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QResizeEvent>
#include <QStandardPaths>
#include <QTextEdit>

// Folder of the last picture chosen, shared by all forms; "." means that none has been chosen yet.
QString QAudioTagForm::g_path = ".";

namespace {

QFont tagFormFont(int pixels)
{
    QFont f("Tahoma");
    f.setPixelSize(pixels);
    return f;
}

// The parent owns the new widget. Only its size is set here; resizeEvent gives it a position.
template <class W>
W* tagFormMake(QWidget* parent, const char* name, int w, int h)
{
    W* widget = new W(parent);
    widget->setObjectName(name);
    widget->resize(w, h);
    return widget;
}

QLabel* tagFormLabel(QWidget* parent, const char* name, int w)
{
    QLabel* l = tagFormMake<QLabel>(parent, name, w, 25);
    l->setFont(tagFormFont(12));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// A picture that cannot be loaded leaves the button's face alone.
void tagFormButtonFace(QZVBaseButtonDraw* button, const QString& file)
{
    QImage face(file);
    if (!face.isNull())
        button->setButtonImage(&face, true, true);
}

}  // namespace

// resizeEvent computes positions from the sizes given here, so changing one also moves the widgets
// that are placed relative to it.
void Ui::QAudioTagForm::setupUi(QWidget* form)
{
    form->setObjectName("QAudioTagForm");
    form->resize(702, 545);
    form->setWindowTitle("Form");
    m_labTrackOf = tagFormLabel(form, "m_labTrackOf", 21);
    m_editGenre = tagFormMake<QZVSDComboBox>(form, "m_editGenre", 125, 25);
    m_editTrack1 = tagFormMake<QZVLineEdit>(form, "m_editTrack1", 49, 25);
    m_btnDelete = tagFormMake<QZVBaseButton>(form, "m_btnDelete", 31, 31);
    m_labAlbum = tagFormLabel(form, "m_labAlbum", 70);
    m_editYear = tagFormMake<QZVLineEdit>(form, "m_editYear", 125, 25);
    m_labCover = tagFormLabel(form, "m_labCover", 70);
    m_labDiscOf = tagFormLabel(form, "m_labDiscOf", 21);
    m_editTitle = tagFormMake<QZVLineEdit>(form, "m_editTitle", 125, 25);
    m_editArtist = tagFormMake<QZVLineEdit>(form, "m_editArtist", 125, 25);
    m_editAlbum = tagFormMake<QZVLineEdit>(form, "m_editAlbum", 125, 25);
    m_editTrack2 = tagFormMake<QZVLineEdit>(form, "m_editTrack2", 49, 25);
    m_labArtist = tagFormLabel(form, "m_labArtist", 70);
    m_labComments = tagFormLabel(form, "m_labComments", 70);
    m_editCopyright = tagFormMake<QZVLineEdit>(form, "m_editCopyright", 125, 25);
    m_editGrouping = tagFormMake<QZVLineEdit>(form, "m_editGrouping", 125, 25);
    m_labTitle = tagFormLabel(form, "m_labTitle", 70);
    m_labTrack = tagFormLabel(form, "m_labTrack", 70);
    m_labDisc = tagFormLabel(form, "m_labDisc", 70);
    m_editDisc1 = tagFormMake<QZVLineEdit>(form, "m_editDisc1", 49, 25);
    m_editComments = tagFormMake<QZVTextEdit>(form, "m_editComments", 233, 56);
    m_labGrouping = tagFormLabel(form, "m_labGrouping", 70);
    m_labYear = tagFormLabel(form, "m_labYear", 70);
    m_labGenre = tagFormLabel(form, "m_labGenre", 70);
    m_btnTagImg = tagFormMake<QZVButtonExtend>(form, "m_btnTagImg", 125, 125);
    m_labCopyright = tagFormLabel(form, "m_labCopyright", 70);
    m_labComposer = tagFormLabel(form, "m_labComposer", 70);
    m_editComposer = tagFormMake<QZVLineEdit>(form, "m_editComposer", 125, 25);
    m_editDisc2 = tagFormMake<QZVLineEdit>(form, "m_editDisc2", 49, 25);

    // Qt's default tab order is the order of creation, which is mixed above. Each call puts one
    // widget right after the one before it, so the chain is built from the front.
    QWidget* order[] = {m_btnTagImg,  m_btnDelete,     m_editTitle,    m_editAlbum,
                        m_editArtist, m_editComposer,  m_editGrouping, m_editCopyright,
                        m_editComments, m_editDisc1,   m_editDisc2,    m_editTrack1,
                        m_editTrack2, m_editYear,      m_editGenre};
    for (size_t i = 1; i < sizeof(order) / sizeof(order[0]); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

QAudioTagForm::QAudioTagForm(QWidget* parent) : QWidget(parent)
{
    // This comes first because initControls works on the widgets it makes.
    setupUi(this);
    initControls();
    m_loadedTagInfo.reset();
}

QAudioTagForm::~QAudioTagForm() = default;

QStringList QAudioTagForm::genreNames()
{
    // "Alternative" spelled right: the chosen name lands in the user's files.
    return {"Alternative", "Blues",  "Books&Spoken", "Children's Music", "Classical", "Comedy",
            "Dance",       "Electronic", "Folk",    "Hip Hop/Rap", "Holiday",   "House",
            "Industrial",  "Jazz",   "Metal",        "Pop",         "Podcast",   "R&B",
            "Religious",   "Rock",   "Trance"};
}

void QAudioTagForm::initControls()
{
    const QString res = VECommonClass::getCustomResPath();
    // The comments box is of another type, so it is not in this list and gets the same image,
    // palette and font separately.
    QZVLineEdit* edits[] = {m_editTitle,  m_editAlbum,  m_editArtist, m_editComposer,
                            m_editGrouping, m_editCopyright, m_editDisc1, m_editDisc2,
                            m_editTrack1, m_editTrack2, m_editYear};
    for (QZVLineEdit* e : edits)
        e->setBackgroundImage(res + "/edit_background.png");
    m_editComments->setBackgroundImage(res + "/edit_background.png");

    m_editGenre->setItemHeight(20);
    m_editGenre->setBtnMargins(113, 10, 0, 0);
    m_editGenre->setItemTextMargins(0, 0, 12, 0);
    // All 21 genre names fit, so the open list needs no scrolling.
    m_editGenre->setMaxVisibleItems(22);
    m_editGenre->addItems(genreNames());
    m_editGenre->setEditable(true);
    // Connected once the list is filled and editable, so that filling it reports no change. Both a
    // picked name and typed text arrive through this signal.
    connect(m_editGenre, &QComboBox::editTextChanged, this, &QAudioTagForm::genreTextChanged);

    tagFormButtonFace(m_btnTagImg, res + "/add_watermark_image.png");
    m_btnTagImg->setToolTip(tr("Add Image"));
    m_btnTagImg->setBackgroundColor(QColor(24, 24, 24));
    connect(m_btnTagImg, &QPushButton::clicked, this, &QAudioTagForm::setTagImage);
    tagFormButtonFace(m_btnDelete, res + "/delete_watermark_image.png");
    m_btnDelete->setToolTip(tr("Delete"));
    // setTagImg shows it once there is a cover to delete.
    m_btnDelete->hide();
    connect(m_btnDelete, &QPushButton::clicked, this, &QAudioTagForm::onDeleteImage);

    for (QZVLineEdit* e : {m_editYear, m_editDisc1, m_editDisc2, m_editTrack1, m_editTrack2})
        e->onlyInputNumber();
    // textChanged fires for setText as well as for typing, so filling the form from the settings
    // runs onTextChanged too.
    for (QZVLineEdit* e : edits)
        connect(e, &QLineEdit::textChanged, this, &QAudioTagForm::onTextChanged);
    connect(m_editComments->baseTextEdit(), &QTextEdit::textChanged, this,
            &QAudioTagForm::onCommentsTextChanged);

    const QPair<QLabel*, QString> texts[] = {
        {m_labTitle, tr("Title:")},       {m_labAlbum, tr("Album:")},
        {m_labArtist, tr("Artist:")},     {m_labComposer, tr("Composer:")},
        {m_labGrouping, tr("Grouping:")}, {m_labCopyright, tr("Copyright:")},
        {m_labComments, tr("Comments:")}, {m_labDisc, tr("Disc Num:")},
        {m_labDiscOf, tr("of")},          {m_labTrack, tr("Track:")},
        {m_labTrackOf, tr("of")},         {m_labYear, tr("Year:")},
        {m_labGenre, tr("Genre:")},       {m_labCover, tr("Cover:")}};
    QPalette labelPal;
    labelPal.setColor(QPalette::WindowText, QColor(255, 255, 255));
    for (const auto& t : texts) {
        t.first->setText(t.second);
        t.first->setPalette(labelPal);
    }

    QPalette editPal;
    editPal.setColor(QPalette::Text, QColor(251, 251, 251));
    for (QZVLineEdit* e : edits) {
        e->setPalette(editPal);
        e->setFont(tagFormFont(10));
    }
    m_editComments->baseTextEdit()->setPalette(editPal);
    m_editComments->baseTextEdit()->setFont(tagFormFont(10));
    m_editComments->baseTextEdit()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editComments->setEditMargins(2, 2, 2, 2);
    // A combo box has a line edit only while it is editable, so this must come after setEditable.
    if (QLineEdit* genreEdit = m_editGenre->lineEdit()) {
        genreEdit->setPalette(editPal);
        genreEdit->setFont(tagFormFont(10));
    }
    m_editGenre->setItemFont(tagFormFont(10));
}

void QAudioTagForm::setEditSettings(QVideoEditingSettings* settings) { m_pEditSettings = settings; }

void QAudioTagForm::loadingSetting()
{
    if (!m_pEditSettings)
        return;
    VEAudioTagInfo info;
    m_pEditSettings->getAudioTagInfo(info);
    RefreshTagInfo(info);
    // Filling the widgets has already written to the settings through the slots. The local copy
    // was read before that, so the snapshot holds the tags as they were.
    m_loadedTagInfo = info;
}

// info is a copy, so the slots that setText triggers can write to the settings while the rest is
// still being read from it. Starting from empty boxes, disc 3/12 is stored as 3 after the first
// box and as 3/12 after the second.
void QAudioTagForm::RefreshTagInfo(VEAudioTagInfo info)
{
    m_editTitle->setText(QString::fromUtf8(info.title));
    m_editAlbum->setText(QString::fromUtf8(info.album));
    m_editArtist->setText(QString::fromUtf8(info.artist));
    m_editGrouping->setText(QString::fromUtf8(info.grouping));
    m_editComposer->setText(QString::fromUtf8(info.composer));
    m_editCopyright->setText(QString::fromUtf8(info.copyright));
    m_editComments->baseTextEdit()->setText(QString::fromUtf8(info.comment));
    QString first, second;
    analysisTrackValue(QString::fromUtf8(info.disc), first, second);
    m_editDisc1->setText(first);
    m_editDisc2->setText(second);
    // analysisTrackValue leaves its outputs alone when the value is empty, so without this the
    // disc numbers would appear as the track.
    first.clear();
    second.clear();
    analysisTrackValue(QString::fromUtf8(info.track), first, second);
    m_editTrack1->setText(first);
    m_editTrack2->setText(second);
    QString year = QString::fromUtf8(info.year);
    // The year falls back to the start of the date: 2019-05-01 gives 2019.
    if (year.isEmpty())
        getYearForDate(year, QString::fromUtf8(info.date));
    m_editYear->setText(year);
    // Dropping the selection also empties the text, so it comes before setEditText. Setting the
    // genre as text lets it be one that is not in the list.
    m_editGenre->setCurrentIndex(-1);
    m_editGenre->setEditText(QString::fromUtf8(info.genre));
    setTagImg(info.cover_image.toStdString(), info.cover_size);
}

// Splits at the first slash of either kind: 3/12 gives 3 and 12, /12 gives 0 and 12, and 3/ gives
// 3 and 0. A value without a slash, such as 7, sets only first and leaves second as the caller
// passed it.
void QAudioTagForm::analysisTrackValue(QString value, QString& first, QString& second)
{
    if (value.isEmpty())
        return;
    value.replace('\\', '/');
    const int slash = value.indexOf('/');
    if (slash < 0) {
        first = value;
        return;
    }
    first = value.left(slash);
    second = value.mid(slash + 1);
    if (first.isEmpty())
        first = "0";
    if (second.isEmpty())
        second = "0";
}

// The reverse of analysisTrackValue, with numbers normalised: 03 and 12 give 3/12, 5 and an empty
// count give 5. toInt yields 0 for empty or non-numeric text, and without a positive number the
// result is empty even if there is a count.
QString QAudioTagForm::getDiscAndTrackStr(QString number, QString count)
{
    const int n = number.toInt();
    const int m = count.toInt();
    if (n <= 0)
        return QString();
    return m > 0 ? QString("%1/%2").arg(n).arg(m) : QString::number(n);
}

// Reads the whole record, replaces one member and writes the record back, so the other tags
// survive. The pointer to member lets one routine serve all text fields; a null one writes the
// record back unchanged. The result is false only when there are no settings.
bool QAudioTagForm::storeField(QByteArray VEAudioTagInfo::*field, const QString& text)
{
    if (!m_pEditSettings)
        return false;
    VEAudioTagInfo info;
    m_pEditSettings->getAudioTagInfo(info);
    if (field)
        info.*field = text.toUtf8();
    m_pEditSettings->setAudioTagInfo(info);
    return true;
}

void QAudioTagForm::onTextChanged(QString str)
{
    // The slot is shared, and the sender decides which tag is written. It is therefore meant to
    // run from a signal: in a direct call sender() is null and no field is chosen.
    QObject* s = sender();
    QByteArray VEAudioTagInfo::*field = nullptr;
    if (s == m_editTitle) field = &VEAudioTagInfo::title;
    else if (s == m_editAlbum) field = &VEAudioTagInfo::album;
    else if (s == m_editArtist) field = &VEAudioTagInfo::artist;
    else if (s == m_editComposer) field = &VEAudioTagInfo::composer;
    else if (s == m_editGrouping) field = &VEAudioTagInfo::grouping;
    else if (s == m_editCopyright) field = &VEAudioTagInfo::copyright;
    else if (s == m_editYear) field = &VEAudioTagInfo::year;
    else if (s == m_editDisc1 || s == m_editDisc2) {
        // The signal carries the text of one box, but the tag holds both, so both are read again:
        // 2 and 5 are stored as 2/5, whichever of them changed.
        field = &VEAudioTagInfo::disc;
        str = getDiscAndTrackStr(m_editDisc1->text(), m_editDisc2->text());
    } else if (s == m_editTrack1 || s == m_editTrack2) {
        field = &VEAudioTagInfo::track;
        str = getDiscAndTrackStr(m_editTrack1->text(), m_editTrack2->text());
    }
    storeField(field, str);
}

void QAudioTagForm::genreTextChanged(QString str) { storeField(&VEAudioTagInfo::genre, str); }

void QAudioTagForm::onCommentsTextChanged()
{
    // QTextEdit's signal carries no text, so it is read from the widget.
    storeField(&VEAudioTagInfo::comment, m_editComments->baseTextEdit()->toPlainText());
}

void QAudioTagForm::setTagImage()
{
    QString start = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // The remembered folder may have been removed since, in which case the pictures folder is
    // used.
    if (g_path != "." && QFileInfo(g_path).isDir())
        start = g_path;
    const QString file = QFileDialog::getOpenFileName(
        this, tr("Open"), start, tr("All Supported Formats(%1)").arg("*.jpg *.png"));
    // The dialog answers with an empty name when it is cancelled.
    if (file.isEmpty())
        return;
    // Remembered before the picture is checked, so the next dialog opens in this folder even if
    // the file is refused.
    g_path = QFileInfo(file).absolutePath();
    QFile f(file);
    QByteArray bytes;
    if (f.open(QIODevice::ReadOnly))
        bytes = f.readAll();
    // A picture that cannot be read leaves the cover as it was.
    if (bytes.isEmpty() || QImage::fromData(bytes).isNull()) {
        // A file that did not open has no bytes either, so the open error is tested before the
        // empty file.
        const QString why = !f.isOpen() ? f.errorString() : bytes.isEmpty() ? tr("the file is empty")
                                                                             : tr("it is not a picture");
        KXLog("Error: [UI] cover picture %s not used: %s", file.toUtf8().constData(), why.toUtf8().constData());
        QZVMessageBox::ShowMessage(this, tr("This picture cannot be used as the cover: %1\n%2").arg(why, file),
                                   QStringLiteral("Zenvora Screen Recorder"), QZVMessageBox::ErrorIcon,
                                   QFlags<QZVMessageBox::ButtonStyle>(9));
        return;
    }
    // The cover is kept as the encoded bytes of the file; the decoding above was only a check. The
    // path is remembered only if the button shows the picture.
    if (setTagImg(bytes.toStdString(), bytes.size()))
        m_strThumbnailPath = file;
}

// Used for loading, choosing and deleting alike. The button's answer decides whether the delete
// button is visible, while the bytes and size go to the settings in either case, which is how an
// empty string clears a stored cover.
bool QAudioTagForm::setTagImg(std::string bytes, int size)
{
    const bool shown = m_btnTagImg->setTagImg(QRect(0, 0, m_btnTagImg->width(), m_btnTagImg->height()), bytes);
    m_btnDelete->setVisible(shown);
    if (m_pEditSettings) {
        VEAudioTagInfo info;
        m_pEditSettings->getAudioTagInfo(info);
        // QByteArray copies the bytes here, so the record does not depend on the local string.
        info.cover_image = QByteArray(bytes.data(), int(bytes.size()));
        info.cover_size = size;
        m_pEditSettings->setAudioTagInfo(info);
    }
    return shown;
}

void QAudioTagForm::onDeleteImage()
{
    setTagImg(std::string(), 0);
    m_strThumbnailPath.clear();
}

// Reads up to the first zero byte, since c_str() carries no length.
QString QAudioTagForm::charToQString(std::string& text) { return QString::fromUtf8(text.c_str()); }

// Takes the first four characters; a shorter date is returned whole.
void QAudioTagForm::getYearForDate(QString& out, QString date) { out = date.left(4); }

// Compares the settings, not the widgets, with the snapshot, which works because edits are stored
// as they are made. A member added to VEAudioTagInfo has to be added to this comparison, or
// changes to it go unnoticed. Without settings the answer is false.
bool QAudioTagForm::audioTagInfoChange()
{
    if (!m_pEditSettings)
        return false;
    VEAudioTagInfo now;
    m_pEditSettings->getAudioTagInfo(now);
    const VEAudioTagInfo& was = m_loadedTagInfo;
    return now.title != was.title || now.artist != was.artist || now.album_artist != was.album_artist
        || now.composer != was.composer || now.album != was.album || now.genre != was.genre
        || now.track != was.track || now.year != was.year || now.date != was.date
        || now.grouping != was.grouping || now.comment != was.comment || now.disc != was.disc
        || now.copyright != was.copyright || now.cover_image != was.cover_image
        || now.cover_size != was.cover_size;
}

// Puts back the whole snapshot, cover included. Only the settings change here; the widgets keep
// their text until they are refilled.
void QAudioTagForm::ResetAudioTagInfo()
{
    if (m_pEditSettings)
        m_pEditSettings->setAudioTagInfo(m_loadedTagInfo);
}

void QAudioTagForm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Loading once keeps the snapshot from the first show. Loading again when the form reappears
    // would take the edited tags as the new starting point.
    if (!m_bLoaded) {
        m_bLoaded = true;
        loadingSetting();
    }
}

// Half of what remains beside 533 x 319 becomes the margin. At 702 x 545, b is 84 and y0 is 113,
// so the left column starts at x0 = 74 and the right column ends at R = 608. The left column must
// be placed before the right one, which takes a row position from it.
void QAudioTagForm::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    const int b = (width() - 533) / 2;
    const int y0 = (height() - 319) / 2;
    const int x0 = b - 10;
    const int R = width() - 10 - b;
    auto under = [](QWidget* a) { return a->y() + a->height() + 20; };
    auto editRight = [](QLabel* l) { return l->x() + l->width() + 8; };

    QLabel* labels[] = {m_labTitle, m_labAlbum, m_labArtist, m_labComposer,
                        m_labGrouping, m_labCopyright, m_labComments};
    QWidget* fields[] = {m_editTitle, m_editAlbum, m_editArtist, m_editComposer,
                         m_editGrouping, m_editCopyright, m_editComments};
    // Each row is measured from the one above, so the order is top to bottom. With 25 high widgets
    // and a gap of 20 the rows start at 113, 158, 203 and so on; the fields start at x 74 + 70 + 8
    // = 152.
    for (int i = 0; i < 7; ++i) {
        const int ly = i == 0 ? y0 : under(labels[i - 1]);
        const int fy = i == 0 ? y0 : under(fields[i - 1]);
        labels[i]->move(x0, ly);
        fields[i]->move(editRight(labels[i]), fy);
    }

    // Built from the right edge leftwards, each widget measured from the one just placed. With R
    // at 608 the count lands at 559, the "of" at 532, the number at 483 and the label at 406.
    auto numberRow = [R](int y, QZVLineEdit* count, QLabel* of, QZVLineEdit* number, QLabel* label) {
        count->move(R - count->width(), y);
        of->move(count->x() - 6 - of->width(), y);
        number->move(of->x() - number->width(), y);
        label->move(number->x() - 7 - label->width(), y);
    };
    numberRow(y0, m_editDisc2, m_labDiscOf, m_editDisc1, m_labDisc);
    numberRow(under(m_editDisc2), m_editTrack2, m_labTrackOf, m_editTrack1, m_labTrack);

    // Continues below the second number row by using the album label, which is on the same row at
    // 158, so the year goes to 203. Genre follows at 248 and the cover at 293, each measured from
    // the label above it.
    m_editYear->move(R - m_editYear->width(), under(m_labAlbum));
    m_labYear->move(m_editYear->x() - 8 - m_labYear->width(), m_editYear->y());
    m_editGenre->move(R - m_editGenre->width(), under(m_labYear));
    m_labGenre->move(m_editGenre->x() - 8 - m_labGenre->width(), m_editGenre->y());
    m_btnTagImg->move(R - m_btnTagImg->width(), under(m_labGenre));
    m_labCover->move(m_btnTagImg->x() - 8 - m_labCover->width(), m_btnTagImg->y());
    // Lines up with the top right corner of the cover button: 483 + 125 - 31 = 577.
    m_btnDelete->move(m_btnTagImg->x() + m_btnTagImg->width() - m_btnDelete->width(), m_btnTagImg->y());
}

#include "moc_QAudioTagForm.cpp"
