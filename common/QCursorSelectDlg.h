#pragma once

#include <QDialog>
#include <QList>
#include <QModelIndex>

#include <vector>

class IBaseChunk;
class QBaseDetailsModel;
class QBaseIconListDelegate;
class QZVListView;

namespace Ui {
// The picker's form: one list view.
class QCursorSelectDlg
{
public:
    QZVListView* m_listView = nullptr;
    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};
} // namespace Ui

// Popup grid of the eight cursor-effect pictures of one folder; the eighth
// cell adds a picture of the user's own.
class QCursorSelectDlg : public QDialog, public Ui::QCursorSelectDlg
{
    Q_OBJECT
public:
    // The icon list model lives with the format pages; that library installs
    // its factory. Until then the list gets a plain icon row model.
    typedef QBaseDetailsModel* (*ModelFactory)(QObject* parent);
    static void setModelFactory(ModelFactory factory);

    QCursorSelectDlg(QString folder, QWidget* parent = nullptr);
    ~QCursorSelectDlg() override;

    void InitList();
    void setSelectIndex(int row);
    int getSelectIndex();
    static void addSubFolderImages(QString folder, QStringList& list);
    void ReleaseDatas();

    std::vector<IBaseChunk*>* rows() const { return m_rows; }
    QBaseDetailsModel* model() const { return m_model; }

signals:
    void emitCurrIndex(int index, bool bChange);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* e) override;
    // The user's choice of a picture file; empty when cancelled.
    virtual QString chooseImageFile();

protected slots:
    void OnBtnCancel();
    void OnClickItem(QModelIndex index);
    void DoubleClickItem(QModelIndex index);
    void CurrentChanged(QModelIndex index);

private:
    std::vector<IBaseChunk*>* m_rows = nullptr;
    QBaseDetailsModel* m_model = nullptr;
    QBaseIconListDelegate* m_delegate = nullptr;
    QList<QImage*> m_images;
    QString m_folder;
};
