/*
 * Builds a row of category tabs at run time and reports which one is chosen. createTypeBtn makes
 * the buttons and wires their clicks to OnTypeBtn, which moves the checked state from the old tab
 * to the new one and then emits emitTypeChange. A tab is identified by its visible text alone, so
 * lookups, the audio test and the signal all depend on that text staying exactly as passed in.
 */
#include "QFormatType.h"

#include "QInitCtrlStyle.h"
#include "QProjectConfig.h"
#include "QZVBaseButton.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QSpacerItem>
#include <QVBoxLayout>

void Ui_QFormatType::setupUi(QWidget* QFormatType)
{
    if (QFormatType->objectName().isEmpty())
        QFormatType->setObjectName(QStringLiteral("QFormatType"));
    QFormatType->resize(596, 204);
    verticalLayoutWidget = new QWidget(QFormatType);
    verticalLayoutWidget->setObjectName(QStringLiteral("verticalLayoutWidget"));
    verticalLayoutWidget->setGeometry(QRect(9, 9, 581, 191));
    m_layout = new QVBoxLayout(verticalLayoutWidget);
    m_layout->setSpacing(0);
    m_layout->setObjectName(QStringLiteral("m_layout"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    int l = 0, t = 0, r = 0, b = 0;
    horizontalLayout->getContentsMargins(&l, &t, &r, &b);
    // Keeps the style's left, top and right margins and drops only the bottom one.
    horizontalLayout->setContentsMargins(l, t, r, 0);
    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout->addItem(horizontalSpacer);
    m_btnHLayout = new QHBoxLayout();
    m_btnHLayout->setObjectName(QStringLiteral("m_btnHLayout"));
    horizontalLayout->addLayout(m_btnHLayout);
    horizontalSpacer_2 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout->addItem(horizontalSpacer_2);
    m_layout->addLayout(horizontalLayout);
    verticalSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    m_layout->addItem(verticalSpacer);
    retranslateUi(QFormatType);
    QMetaObject::connectSlotsByName(QFormatType);
}

void Ui_QFormatType::retranslateUi(QWidget* QFormatType)
{
    QFormatType->setWindowTitle(QCoreApplication::translate("QFormatType", "Form"));
}

QFormatType::QFormatType(QWidget* parent)
    : QZVWidget(parent)
{
    setupUi(this);
    // The bar itself takes over the form's vertical layout.
    setLayout(m_layout);
    // Its layout has just moved to the bar, so this helper widget is left empty.
    verticalLayoutWidget->hide();
    m_btnHLayout->setSpacing(12);
}

QFormatType::~QFormatType()
{
    releaseBtn();
}

void QFormatType::releaseBtn()
{
    // Cleared along with the list, since it points at one of the buttons being deleted.
    m_curBtn = nullptr;
    qDeleteAll(m_buttons);
    m_buttons.clear();
}

void QFormatType::createTypeBtn(std::vector<std::string>& names)
{
    // A second call would otherwise leave the earlier tabs in the row, unowned.
    releaseBtn();
    // Clears leftover items such as the spacers between tabs; takeAt passes ownership to the
    // caller, so each is deleted here.
    while (QLayoutItem* item = m_btnHLayout->takeAt(0))
        delete item;
    const int n = int(names.size());
    const QString folder = QZVProjectPath::getResourcePath() + QStringLiteral("/image/SettingDlg/");
    for (int i = 0; i < n; ++i) {
        auto* button = new QZVBaseButton(this);
        QString face = QStringLiteral("btn_tab_middle.png");
        // The first test wins, so a single name gets the left face; three names get left, middle
        // and right.
        if (i == 0)
            face = QStringLiteral("btn_tab_left.png");
        else if (i == n - 1)
            face = QStringLiteral("btn_tab_right.png");
        button->setButtonImage(folder + face, true);
        button->setTextColor(QColor(255, 255, 255), QColor(255, 255, 255), QColor(24, 24, 24), QColor(119, 115, 115));
        button->setCheckable(true);
        QInitCtrlStyle::InitFont(static_cast<QWidget*>(button), 12);
        button->setFixedSize(95, 25);
        button->setText(QString::fromStdString(names[size_t(i)]));
        m_buttons.append(button);
        connect(button, &QAbstractButton::clicked, this, &QFormatType::OnTypeBtn);
        m_btnHLayout->addWidget(button);
        if (i != n - 1)
            m_btnHLayout->addSpacing(1);
    }
}

void QFormatType::RefreshBtn(bool hideAudio)
{
    for (QZVBaseButton* button : m_buttons) {
        const bool audio = button->text() == QLatin1String("General Audio");
        // Only visibility changes: a checked tab that gets hidden stays checked, and GetCheckType
        // still returns it.
        button->setVisible(hideAudio ? !audio : audio);
    }
}

// Acts on the first tab whose text matches exactly, case included; an unknown name changes
// nothing.
void QFormatType::setCheckType(QString name)
{
    for (QZVBaseButton* button : m_buttons) {
        if (button->text() == name) {
            button->seedClick();
            return;
        }
    }
}

QString QFormatType::GetCheckType()
{
    for (QZVBaseButton* button : m_buttons) {
        if (button->isChecked())
            return button->text();
    }
    // An empty string means that no tab is checked.
    return QString();
}

void QFormatType::OnTypeBtn()
{
    auto* button = qobject_cast<QZVBaseButton*>(sender());
    // The sender is null when this is called directly rather than through a signal.
    if (!button || button == m_curBtn)
        return;
    if (m_curBtn) {
        m_curBtn->setChecked(false);
        // The old tab was disabled when chosen, so it must be enabled again to be clickable.
        m_curBtn->setEnabled(true);
    }
    m_curBtn = button;
    m_curBtn->setChecked(true);
    m_curBtn->setEnabled(false);
    // Emitted last, so listeners already see the new tab as current.
    emit emitTypeChange(button->text());
}

#include "moc_QFormatType.cpp"
