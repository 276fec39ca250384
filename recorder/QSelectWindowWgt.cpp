/*
 * Draws two small mode panels, one for picking a window and one for picking a game, on the same
 * file-local helpers. Each constructor builds its button, sets a caption and loads its icons; a
 * click then emits a signal with the screen point just under the button. resetControlLocation
 * places the button, and painting uses that position to centre the icon above it.
 */
#include "QSelectWindowWgt.h"

#include "QInitCtrlStyle.h"
#include "QProjectConfig.h"
#include "QZVBaseButton.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {

QZVBaseButton* makeModePanelButton(QWidget* form, const char* name)
{
    auto* b = new QZVBaseButton(form);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QPixmap* loadModePanelIcon(const char* relative)
{
    return new QPixmap(QZVProjectPath::getResourcePath() + relative);
}

// Shortens the caption with an ellipsis to fit width pixels in the button's own font; the tooltip
// keeps the full text.
void setModePanelText(QZVBaseButton* button, const QString& text, int width)
{
    button->setText(QFontMetrics(button->font()).elidedText(text, Qt::ElideRight, width));
    button->setToolTip(text);
}

QPoint modePanelListPoint(QWidget* panel, QZVBaseButton* button)
{
    // QRect::bottom() is the last row inside the button, hence the 1: a button at y 84 and 22 high
    // ends at row 105, so the point lies at 106.
    return panel->mapToGlobal(QPoint(button->x(), button->geometry().bottom() + 1));
}

// Dark rounded tile with the icon at half its pixel size above the button.
void paintModePanel(QWidget* panel, const QPixmap* icon, QZVBaseButton* button)
{
    QPainter p(panel);
    // The square fill comes first because the rounded tile leaves the corners uncovered.
    p.fillRect(panel->rect(), QColor(24, 24, 24));
    p.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path;
    path.addRoundRect(QRectF(0, 0, panel->width(), panel->height()), 5);
    p.fillPath(path, QColor(49, 49, 49));
    // An icon that failed to load leaves just the bare tile.
    if (!icon || icon->isNull())
        return;
    const int w = icon->width() / 2;
    const int h = icon->height() / 2;
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Centred across the panel and between its top edge and the button: with the button at y 84
    // and a 96-pixel-high icon, h is 48 and the icon starts at (84 - 48) / 2 = 18.
    p.drawPixmap(QRect((panel->width() - w) / 2, (button->y() - h) / 2, w, h), *icon);
}

} // namespace

void Ui::QSelectWindowWgt::setupUi(QWidget* form)
{
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("QSelectWindowWgt"));
    form->resize(236, 248);
    m_btnWnds = makeModePanelButton(form, "m_btnWnds");
    // Must follow the creation of the button, whose text it clears.
    retranslateUi(form);
}

void Ui::QSelectWindowWgt::retranslateUi(QWidget* form)
{
    form->setWindowTitle(QCoreApplication::translate("QSelectWindowWgt", "Form"));
    m_btnWnds->setText(QString());
}

void Ui::QSelectGameWgt::setupUi(QWidget* form)
{
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("QSelectGameWgt"));
    form->resize(400, 300);
    m_btnGames = makeModePanelButton(form, "m_btnGames");
    retranslateUi(form);
}

void Ui::QSelectGameWgt::retranslateUi(QWidget* form)
{
    form->setWindowTitle(QCoreApplication::translate("QSelectGameWgt", "Form"));
    m_btnGames->setText(QString());
}

// Window panel -----------------------------------------------------------------

QSelectWindowWgt::QSelectWindowWgt(QWidget* parent) : QZVWidget(parent)
{
    setupUi(this);
    QInitCtrlStyle::InitZVButtonLikeComboBox(m_btnWnds, 128, 22);
    // Comes after setupUi, because retranslateUi blanks the caption; calling retranslateUi again
    // later would blank it too.
    m_btnWnds->setText(tr("Select window"));
    connect(m_btnWnds, &QZVBaseButton::clicked, this, &QSelectWindowWgt::OnBtnList);
    m_pIcon = loadModePanelIcon("/image/icon_big_window.png");
}

QSelectWindowWgt::~QSelectWindowWgt()
{
    // The pixmap has no Qt parent, so the panel has to delete it itself.
    delete m_pIcon;
    m_pIcon = nullptr;
}

void QSelectWindowWgt::resetControlLocation() { m_btnWnds->move(18, 84); }
void QSelectWindowWgt::OnBtnList() { emit emitShowWindowList(modePanelListPoint(this, m_btnWnds)); }
void QSelectWindowWgt::OnSetText(QString text) { setModePanelText(m_btnWnds, text, 94); }
void QSelectWindowWgt::OnSetBtnCheckedFalse() { m_btnWnds->setChecked(false); }

void QSelectWindowWgt::paintEvent(QPaintEvent* event)
{
    QZVWidget::paintEvent(event);
    paintModePanel(this, m_pIcon, m_btnWnds);
}

// Game panel -------------------------------------------------------------------

QSelectGameWgt::QSelectGameWgt(QWidget* parent) : QZVWidget(parent)
{
    setupUi(this);
    QInitCtrlStyle::InitZVButtonLikeComboBox(m_btnGames, 128, 22);
    m_btnGames->setText(tr("Select game"));
    connect(m_btnGames, &QZVBaseButton::clicked, this, &QSelectGameWgt::OnBtnList);
    m_pHasGameIcon = loadModePanelIcon("/image/icon_big_has_game.png");
    m_pNoGameIcon = loadModePanelIcon("/image/icon_big_no_game.png");
}

QSelectGameWgt::~QSelectGameWgt()
{
    delete m_pHasGameIcon;
    m_pHasGameIcon = nullptr;
    delete m_pNoGameIcon;
    m_pNoGameIcon = nullptr;
}

void QSelectGameWgt::SetHasGame(bool has)
{
    m_bHasGame = has;
    // Schedules a repaint, in which paintEvent picks the icon from the new flag.
    update();
}

void QSelectGameWgt::resetControlLocation() { m_btnGames->move(18, 84); }
void QSelectGameWgt::OnBtnList() { emit emitShowGameList(modePanelListPoint(this, m_btnGames)); }
void QSelectGameWgt::OnSetText(QString text) { setModePanelText(m_btnGames, text, 110); }
void QSelectGameWgt::OnSetBtnCheckedFalse() { m_btnGames->setChecked(false); }

void QSelectGameWgt::paintEvent(QPaintEvent* event)
{
    QZVWidget::paintEvent(event);
    paintModePanel(this, m_bHasGame ? m_pHasGameIcon : m_pNoGameIcon, m_btnGames);
}

#include "moc_QSelectWindowWgt.cpp"
