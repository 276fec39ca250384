/*
 * Shows a small popup of eight cursor pictures and reports the user's choice through
 * emitCurrIndex(), whose second argument tells whether a new picture was stored. InitList() builds
 * one row per picture for the folder given at construction, then connects view, model and
 * delegate. The dialog owns the rows, the cropped images and the model, so teardown has to follow
 * a fixed order. A click or the loss of activation hides the popup without destroying it, so its
 * owner can show it again.
 */
#include "QCursorSelectDlg.h"

#include "IBaseChunk.h"
#include "QBaseDetailsModel.h"
#include "QBaseIconListDelegate.h"
#include "QProjectConfig.h"
#include "QZVImageRegistry.h"
#include "QZVListView.h"
#include "ZvCursorImages.h"
#include "ZvIconRowModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMetaObject>
#include <QPainter>
#include <QStandardPaths>

void Ui::QCursorSelectDlg::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("QCursorSelectDlg"));
    dialog->resize(90, 46);
    m_listView = new QZVListView(dialog);
    m_listView->setObjectName(QStringLiteral("m_listView"));
    m_listView->setGeometry(QRect(1, 1, 88, 44));
    retranslateUi(dialog);
    QMetaObject::connectSlotsByName(dialog);
}

void Ui::QCursorSelectDlg::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("QCursorSelectDlg", "Form"));
}

namespace {

// Shared by all pickers and read once in the constructor, so a factory installed later affects
// only dialogs created after it.
QCursorSelectDlg::ModelFactory g_factory = nullptr;

QString highlightFolder()
{
    QString f = QZVProjectPath::getResourcePath(QString()) + QStringLiteral("/Cursor/Hightlight/");
    QZVProjectPath::formatPath(f);
    return f;
}

} // namespace

void QCursorSelectDlg::setModelFactory(ModelFactory factory)
{
    g_factory = factory;
}

QCursorSelectDlg::QCursorSelectDlg(QString folder, QWidget* parent) : QDialog(parent), m_folder(folder)
{
    // The model gets no parent, so the destructor has to delete it.
    m_model = g_factory ? g_factory(nullptr) : new ZvIconRowModel(nullptr);
    setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // The dialog filters its own events: this is how eventFilter() gets to see the popup's
    // WindowDeactivate.
    installEventFilter(this);
    resize(90, 46);
    InitList();
}

QCursorSelectDlg::~QCursorSelectDlg()
{
    // The list and the model go before the rows they show.
    delete m_listView;
    m_listView = nullptr;
    m_delegate = nullptr; // a child of the list
    delete m_model;
    // ReleaseDatas() tests this pointer, so it must be null by now or the deleted model would be
    // used again.
    m_model = nullptr;
    ReleaseDatas();
    delete m_rows;
}

void QCursorSelectDlg::InitList()
{
    m_listView->move(1, 1);
    m_listView->setStyleSheet(QStringLiteral("QListView{background:%1;}").arg(QColor(24, 24, 24).name()));
    m_listView->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_rows = new std::vector<IBaseChunk*>();
    if (!m_folder.isEmpty()) {
        QString folder = m_folder;
        QZVProjectPath::formatPath(folder);
        // The comparison is on exact text, so both sides go through formatPath() first.
        const bool highlight = folder == highlightFolder();
        for (int i = 0; i < 8; ++i) {
            const int n = i + 1;
            const QString path = zvCursorImagePath(m_folder, n);
            auto* row = new IBaseChunk(false);
            if (i == 7) {
                // The eighth cell shows the "add" picture instead of a stored file. OnClickItem()
                // relies on the same row number, 7.
                row->setItemMaskImage(
                    (QZVProjectPath::getResourcePath(QString()) + QStringLiteral("/image/cmb_add.png")).toStdString());
            } else if (highlight && i >= 4) {
                const QImage img(path);
                // Rows 4 to 6 of the highlight folder show only the lower right 60% of their
                // picture: a 100 x 100 image is cut from (40, 40) to a 60 x 60 piece.
                auto* crop = new QImage(img.copy(int(0.4 * img.width()), int(0.4 * img.height()),
                                                 int(0.6 * img.width()), int(0.6 * img.height())));
                // Kept here because the row holds only a text token; ReleaseDatas() later
                // unregisters and deletes the image.
                m_images.append(crop);
                // The icon delegate finds in-memory pictures by their registry token.
                row->setImage(QZVImageRegistry::registerImage(crop, *crop).toStdString());
            } else {
                row->setImage(path.toStdString());
            }
            m_rows->push_back(row);
        }
    }
    m_listView->setModel(m_model);
    m_listView->setSourceModel(m_model);
    m_listView->setSelectionMode(QAbstractItemView::SingleSelection);
    // The model is handed the dialog's own vector, which is empty when no folder was given.
    m_model->setDatas(m_rows);
    m_model->setItemBgColor(QColor(49, 49, 49), QColor(49, 49, 49));
    m_model->setItemTextColor(Qt::white, Qt::white);
    m_model->setHoverBgColor(QColor(40, 40, 40), Qt::white);
    m_model->setItemSize(QSize(20, 20));
    m_listView->setGridSize(QSize(22, 22));
    m_listView->setResizeMode(QListView::Adjust);
    // Cells run left to right and wrap: two rows of four in the 88-pixel list.
    m_listView->setFlow(QListView::LeftToRight);
    m_listView->setWrapping(true);
    m_listView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_delegate = new QBaseIconListDelegate(m_listView);
    m_listView->setItemDelegate(m_delegate);
    connect(m_listView, SIGNAL(clicked(QModelIndex)), this, SLOT(OnClickItem(QModelIndex)));
    connect(m_listView, SIGNAL(doubleClicked(QModelIndex)), this, SLOT(DoubleClickItem(QModelIndex)));
    connect(m_listView, SIGNAL(emitCurrentChanged(QModelIndex)), this, SLOT(CurrentChanged(QModelIndex)));
}

void QCursorSelectDlg::setSelectIndex(int row)
{
    // A row for which the model gives no valid index leaves the current selection unchanged.
    const QModelIndex index = m_model->index(row, 0);
    if (index.isValid())
        m_listView->setCurrentIndex(index);
}

int QCursorSelectDlg::getSelectIndex()
{
    // Gives -1 while no cell is current, because an invalid index has row -1.
    return m_listView->currentIndex().row();
}

QString QCursorSelectDlg::chooseImageFile()
{
    return QFileDialog::getOpenFileName(this, QString(),
                                        QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                                        QStringLiteral("png file(*.png);;All files(*.*)"));
}

void QCursorSelectDlg::OnClickItem(QModelIndex index)
{
    if (!index.isValid())
        return;
    // Row 7 is the "add" cell. Pictures are numbered from 1, so its file is number 8 while the
    // signal still carries row 7. Nothing is emitted when the user cancels or the copy fails, but
    // the popup hides in each case.
    if (index.row() == 7) {
        const QString file = chooseImageFile();
        // The user's picture goes to the application data, never into Resources/.
        if (!file.isEmpty() && zvStoreUserCursorImage(m_folder, 8, file))
            emit emitCurrIndex(7, true);
    } else {
        emit emitCurrIndex(index.row(), false);
    }
    hide();
}

void QCursorSelectDlg::DoubleClickItem(QModelIndex index)
{
    if (index.isValid())
        hide();
}

void QCursorSelectDlg::CurrentChanged(QModelIndex) {}

void QCursorSelectDlg::OnBtnCancel()
{
    hide();
}

bool QCursorSelectDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true keeps the deactivation from the dialog's own handling; other events pass
    // through untouched.
    if (watched == this && event->type() == QEvent::WindowDeactivate) {
        hide();
        return true;
    }
    return false;
}

void QCursorSelectDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(56, 55, 55));
    // The list starts at y = 1, so a height two pixels smaller leaves one line of the fill above
    // and below it: 44 in a dialog 46 high.
    m_listView->resize(width(), height() - 2);
}

void QCursorSelectDlg::addSubFolderImages(QString folder, QStringList& list)
{
    if (!QDir(folder).exists())
        return;
    QDirIterator it(folder, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = it.fileName();
        // The suffix test is case-sensitive, so "a.png" is taken and "a.PNG" is not. Paths are
        // appended in the iterator's order, without sorting, and what the list already holds
        // stays.
        const int dot = name.lastIndexOf('.');
        if (dot >= 0 && name.mid(dot) == QLatin1String(".png"))
            list.append(QFileInfo(path).absoluteFilePath());
    }
}

void QCursorSelectDlg::ReleaseDatas()
{
    if (m_rows) {
        // The rows are freed first, then the emptied vector is handed to the model again so that
        // it takes notice of the change. The vector itself stays allocated; the destructor deletes
        // it.
        for (IBaseChunk* r : *m_rows)
            delete r;
        m_rows->clear();
        if (m_model)
            m_model->setDatas(m_rows);
    }
    // The registry entry is keyed on the image's address, so it has to go before the image is
    // deleted.
    for (QImage* img : m_images)
        QZVImageRegistry::unregisterImage(img);
    qDeleteAll(m_images);
    m_images.clear();
}

#include "moc_QCursorSelectDlg.cpp"
