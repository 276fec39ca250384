#pragma once

#include "QBaseFormatView.h"
#include "QZVStandardDialog.h"

#include <QColor>
#include <QMetaType>

class QCategoryWgt;
class QCostomFormatWgt;
class QMainFileTypeWgt;
class QRecentFormatWgt;
class QSubFileTypeWgt;
class QZVFormatManager;

namespace MEDIA_FORMAT {
class QFECostomEncoder;
class QFEFormatChunk;
} // namespace MEDIA_FORMAT

// The format picker: a pop-up over a format manager's tree with a category
// strip, file types and their encoders, the custom formats and the recent
// ones. A choice becomes the manager's current format. It closes itself when
// it loses activation, unless one of its own dialogs is open.
class QMainFormatDlg : public QZVStandardDialog
{
    Q_OBJECT
public:
    QMainFormatDlg(QZVFormatManager* manager, QWidget* parent = nullptr);
    ~QMainFormatDlg() override;

    void setListStyleUi(QFEListStyleUi& style) { m_style = style; }
    QFEListStyleUi listStyleUi() const { return m_style; }
    void setPopDlgParent(QWidget* w);
    bool showLosslessMsg() const { return m_showLosslessMsg; }
    bool isNoteOpen() const { return m_noteOpen; }
    QZVFormatManager* formatManager() const { return m_manager; }

    QCategoryWgt* categoryWgt() const { return m_categoryWgt; }
    QMainFileTypeWgt* fileTypeWgt() const { return m_fileTypeWgt; }
    QSubFileTypeWgt* subTypeWgt() const { return m_subTypeWgt; }
    QCostomFormatWgt* costomWgt() const { return m_costomWgt; }
    QRecentFormatWgt* recentWgt() const { return m_recentWgt; }

    bool eventFilter(QObject* object, QEvent* event) override;
    void resetControlLocation() override;

signals:
    void emitCurFormatChange(MEDIA_FORMAT::QFEFormatChunk* chunk);
    void emitShowLosslessMsg(bool bShow);

public slots:
    void setListLocation();
    void setShowLosslessMsg(bool bShow) { m_showLosslessMsg = bShow; }

protected slots:
    void OnCategoryChange(QFEBaseChunk* chunk);
    void OnSelectFormat(QFEBaseChunk* chunk);
    void OnSelectFormat(QFEBaseChunk* chunk, bool bClose);
    void OnCreaterFormat(MEDIA_FORMAT::QFECostomEncoder* chunk);

protected:
    void Init();
    void InitCtrl();
    void InitCatagorView(QString name);
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void applyFormat(const MEDIA_FORMAT::QFEFormatChunk& record);

    QCategoryWgt* m_categoryWgt = nullptr;
    QMainFileTypeWgt* m_fileTypeWgt = nullptr;
    QSubFileTypeWgt* m_subTypeWgt = nullptr;
    QCostomFormatWgt* m_costomWgt = nullptr;
    QRecentFormatWgt* m_recentWgt = nullptr;
    QColor m_lineColor{240, 242, 245, 255};
    QZVFormatManager* m_manager = nullptr;
    QFEListStyleUi m_style;
    bool m_showLosslessMsg = true;
    bool m_noteOpen = false;
};

Q_DECLARE_METATYPE(MEDIA_FORMAT::QFEFormatChunk*)
Q_DECLARE_METATYPE(MEDIA_FORMAT::QFECostomEncoder*)
