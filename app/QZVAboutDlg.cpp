/*
 * Shows a fixed-size box with an icon, a title, a version and a link that opens the home page. The
 * constructor creates the labels and the address first, because the set-up steps style, fill and
 * measure them. Each layout pass places the labels again and refits the link to the space left
 * beside it. A click goes from the link label to OnClickHome, which opens the stored address and
 * not the shown text.
 */
#include "QZVAboutDlg.h"

#include "QProjectConfig.h"
#include "QZVBaseButton.h"
#include "QZVInitStyleManager.h"
#include "QZVProductSetting.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QUrl>

namespace {
const char* const kShortVersion = "2.6.0";
// The link label's least width, and the room kept free right of its text.
const int kLinkMinWidth = 171;
const int kLinkRightPadding = 12;
}

QZVAboutDlg::QZVAboutDlg(QWidget* parent) : QZVStandardDialog(parent)
{
    m_title = new QLabel(this);
    m_version = new QLabel(this);
    m_visit = new QLabel(this);
    m_link = new QLabel(this);
    // The product site itself: its address is short enough to read in full.
    m_homeUrl = QUrl(QZVProductSetting::getProductHomeUrl())
                    .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
                    .toString();
    // Virtual calls made in a constructor reach this class's own Init and InitCtrl, not a
    // subclass's override.
    Init();
    InitCtrl();
    setStretchPolicy(NoStretch);
    m_icon.load(QZVProjectPath::getResourcePath("/image/common/icon600x600.png"));
}

QZVAboutDlg::~QZVAboutDlg() {}

void QZVAboutDlg::Init()
{
    QZVInitStyleManager::InitStyle(this, ZV_UI::ControlBackground, "ZVABOUT_DLG", QString());
    setDlgTitle(tr("About"));
    const QMargins m = QProjectConfig::getProjectConfig()->getTransparentMargins();
    // The content area is 400x240 and the transparent border is added around it: margins of 10 on
    // each side give 420x260.
    setFixedSize(400 + m.left() + m.right(), 240 + m.top() + m.bottom());
}

void QZVAboutDlg::InitCtrl()
{
    addCloseBtn(QZVProjectPath::getResourcePath("/image/btn_close.png"), true);
    addMinBtn(QZVProjectPath::getResourcePath("/image/btn_min.png"), true);
    addMaxBtn(QZVProjectPath::getResourcePath("/image/btn_max.png"), true);
    if (m_btnClose)
        connect(m_btnClose, &QAbstractButton::clicked, this, &QWidget::close);

    for (QLabel* l : {m_title, m_version, m_visit, m_link})
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_link->setGeometry(120, 150, 171, 21);

    m_title->setText("Zenvora Screen Recorder");
    m_title->adjustSize();
    m_version->setText(QString("%1 %2").arg(tr("Version"), kShortVersion));
    m_visit->setText(tr("Visit:"));
    m_visit->adjustSize();
    m_visit->resize(m_visit->width(), 21);

    QFont font = m_title->font();
    font.setFamily(QProjectConfig::getProjectConfig()->font().family());
    // The title gets 15 points and the other labels 13. The fonts must be set before fitLink,
    // which measures the address in the link's font.
    font.setPointSize(15);
    m_title->setFont(font);
    m_title->adjustSize();
    font.setPointSize(13);
    for (QLabel* l : {m_version, m_visit, m_link})
        l->setFont(font);
    fitLink();

    for (QLabel* l : {m_title, m_version, m_visit, m_link})
        setLabelStyle(*l);
    connect(m_link, &QLabel::linkActivated, this, &QZVAboutDlg::OnClickHome);
}

QString QZVAboutDlg::linkText(const QString& shown) const
{
    const QString color = QZVInitStyleManager::getInstance()->projectPalette().linkColor.name();
    // The three-argument arg fills all markers in one pass, so a percent sequence in the address
    // is not taken for a marker. The address is escaped because the label reads this string as
    // rich text.
    return QString("<style> a {text-decoration: 1} </style> <a style='color: %1;' href = %2> %3</a>")
        .arg(color, m_homeUrl.toHtmlEscaped(), shown.toHtmlEscaped());
}

void QZVAboutDlg::fitLink()
{
    // The address in full where the box has room for it, else shortened in
    // the middle; the link opens the whole address either way.
    const QMargins m = QProjectConfig::getProjectConfig()->getTransparentMargins();
    // With a width of 420, a right margin of 10 and the link at x 120, the room is 420 - 10 - 12 -
    // 120 = 278 pixels.
    const int room = width() - m.right() - kLinkRightPadding - m_link->x();
    const QFontMetrics fm(m_link->font());
    QString shown = m_homeUrl;
    if (fm.horizontalAdvance(shown) > room)
        shown = fm.elidedText(m_homeUrl, Qt::ElideMiddle, room);
    m_link->setText(linkText(shown));
    m_link->resize(qMax(kLinkMinWidth, qMax(fm.horizontalAdvance(shown), m_link->sizeHint().width())), 21);
}

// Takes the address as given, with its path, unlike the constructor, which strips it.
void QZVAboutDlg::setHomeUrl(QString url)
{
    m_homeUrl = url;
    fitLink();
}

// The activated link text is ignored, so a shortened label has no effect on what is opened.
void QZVAboutDlg::OnClickHome(QString)
{
    QZVProductSetting::openUrl(QUrl(m_homeUrl));
}

void QZVAboutDlg::setLabelStyle(QLabel& label)
{
    QPalette p = label.palette();
    const QColor c = QZVInitStyleManager::getInstance()->projectPalette().textColor;
    // All three groups get the colour, so the text looks the same in an inactive or disabled
    // window.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(g, QPalette::WindowText, c);
    label.setPalette(p);
}

void QZVAboutDlg::paintEvent(QPaintEvent* e)
{
    QZVStandardDialog::paintEvent(e);
    // If the picture did not load, the box is drawn without an icon.
    if (m_icon.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Scaled from the full picture at each paint, keeping its proportions: a 140x70 source would
    // come out as 70x35.
    const QPixmap icon = m_icon.scaled(70, 70, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    painter.drawPixmap(50, 61, icon);
}

void QZVAboutDlg::resetControlLocation()
{
    QZVStandardDialog::resetControlLocation();
    // m_link is the last label created, so once it is set the other three exist too.
    if (!m_link)
        return;
    m_title->move(140, 80);
    m_version->setGeometry(140, 100, 300, 20);
    m_visit->move(50, 150);
    m_visit->adjustSize();
    m_visit->resize(m_visit->width(), 21);
    // right() is the last pixel inside the label: at x 50 and 40 wide it is 89, which puts the
    // link at 94. The move changes the room, so fitLink must run after it.
    m_link->move(m_visit->geometry().right() + 5, 150);
    fitLink();
}

#include "moc_QZVAboutDlg.cpp"
