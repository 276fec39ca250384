#pragma once

#include "QBaseDetailsModel.h"
#include "QBaseFormatView.h"

#include <vector>

class QKeyEvent;
class QZVLineEdit;

// File types of a category: column 0 the icon, column 1 the name. Column 0's
// text is the names of the type's encoders, one a line, so that a search
// also finds a file type by one of its encoders (the icon covers it).
class QMainFileTypeModel : public QBaseDetailsModel
{
    Q_OBJECT
public:
    explicit QMainFileTypeModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};

// The picker's file-type list: the media types of the chosen category with a
// search box that filters them.
class QMainFileTypeWgt : public QBaseFormatView
{
    Q_OBJECT
public:
    explicit QMainFileTypeWgt(QWidget* parent = nullptr);
    ~QMainFileTypeWgt() override;

    void retranslateUi();
    void resetControlLocation() override;

    QZVLineEdit* searchEdit() const { return m_editSearch; }

public slots:
    void parentNodeChange(QFEBaseChunk* chunk) override;
    void OnClickListItem(QModelIndex index) override;

protected slots:
    void OnSearch(QString str);
    void keyPressEvent(QKeyEvent* event) override;

protected:
    void Init();
    void InitSourceModel() override;

private:
    // The children of `chunk` that have encoders and are shown here.
    void fillRows(QFEBaseChunk* chunk);

    QZVLineEdit* m_editSearch = nullptr;
    std::vector<IBaseChunk*>* m_rows = nullptr;
};
