/*
 * Builds a row of checkable buttons and turns clicks into one selected tab, announced by its
 * index. createTag makes the buttons; user clicks and setSelectedTag both end in onButton, which
 * moves the selection and emits the signal. The selected button is disabled at that point, so a
 * second click on it does nothing. The stored index is a separate value that selectFrom moves and
 * a user's click does not.
 */
#include "QVideoEditTag.h"

#include "QVEInitCtrlStyle.h"
#include "QZVBaseButton.h"
#include "VECommonClass.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QSpacerItem>
#include <QVBoxLayout>

void Ui::QVideoEditTag::setupUi(QWidget* form)
{
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("QVideoEditTag"));
    form->resize(1035, 24);
    verticalLayoutWidget = new QWidget(form);
    verticalLayoutWidget->setObjectName(QStringLiteral("verticalLayoutWidget"));
    // Left unparented: the strip installs it as its own layout.
    m_verticalLayout = new QVBoxLayout();
    m_verticalLayout->setObjectName(QStringLiteral("m_verticalLayout"));
    m_verticalLayout->setContentsMargins(0, 0, 0, 0);
    horizontalLayout_4 = new QHBoxLayout();
    horizontalLayout_4->setObjectName(QStringLiteral("horizontalLayout_4"));
    horizontalLayout_4->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_horizontalLayout = new QHBoxLayout();
    m_horizontalLayout->setObjectName(QStringLiteral("m_horizontalLayout"));
    horizontalLayout_4->addLayout(m_horizontalLayout);
    horizontalLayout_4->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_verticalLayout->addLayout(horizontalLayout_4);
    m_verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    retranslateUi(form);
}

void Ui::QVideoEditTag::retranslateUi(QWidget* form)
{
    form->setWindowTitle(QCoreApplication::translate("QVideoEditTag", "Form"));
}

QVideoEditTag::QVideoEditTag(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
    // The strip itself carries the layout, so the row spans its whole width.
    setLayout(m_verticalLayout);
    // setLayout has made the strip the owner of the layouts, and this helper widget holds none of
    // them, so it can go.
    delete verticalLayoutWidget;
    verticalLayoutWidget = nullptr;
}

QVideoEditTag::~QVideoEditTag()
{
    qDeleteAll(m_buttons);
    m_buttons.clear();
}

void QVideoEditTag::createTag(QStringList names)
{
    if (names.isEmpty())
        return;
    qDeleteAll(m_buttons);
    m_buttons.clear();
    // Pointed to one of the buttons just deleted; onButton would otherwise uncheck a dead object
    // on the next click.
    m_pCurrent = nullptr;
    m_names = names;
    for (const QString& name : names) {
        QZVBaseButton* button = initButton(name);
        button->setFixedHeight(25);
        m_buttons.append(button);
        m_horizontalLayout->addWidget(button);
    }
}

QZVBaseButton* QVideoEditTag::initButton(QString text)
{
    QZVBaseButton* button = new QZVBaseButton(this);
    button->setButtonImage(VECommonClass::getCustomResPath() + QStringLiteral("/tab_btn_bg_image.png"), true);
    const QColor white(255, 255, 255);
    button->setTextColor(white, white, QColor(229, 23, 67), QColor(76, 74, 85));
    QVEInitCtrlStyle::SetFont(button, 12);
    button->setText(text);
    button->setCheckable(true);
    connect(button, &QAbstractButton::clicked, this, &QVideoEditTag::onButton);
    return button;
}

void QVideoEditTag::onButton()
{
    QZVBaseButton* sender = qobject_cast<QZVBaseButton*>(QObject::sender());
    if (!sender)
        return;
    if (m_pCurrent) {
        m_pCurrent->setChecked(false);
        m_pCurrent->setEnabled(true);
    }
    m_pCurrent = sender;
    // A click on a checkable button has already flipped its state, so the state is set outright
    // here, whatever the flip produced.
    sender->setChecked(true);
    sender->setEnabled(false);
    emit emitSelectedTag(m_buttons.indexOf(sender));
}

void QVideoEditTag::selectFrom(int index)
{
    for (int i = index; i < m_buttons.size(); ++i) {
        // isHidden tells an explicit hide() from a strip that is not on screen yet, so tabs can be
        // chosen before the first show.
        if (m_buttons[i]->isHidden())
            continue;
        m_buttons[i]->click();
        m_nIndex = i;
        return;
    }
    // No tab that can be shown is left: the count serves as a marker that stops setHiddenTag from
    // selecting again.
    m_nIndex = m_buttons.size();
}

void QVideoEditTag::setSelectedTag(int index)
{
    if (index < 0 || index >= m_buttons.size())
        return;
    selectFrom(index);
}

void QVideoEditTag::setHiddenTag(int index)
{
    if (index < 0 || index >= m_buttons.size())
        return;
    m_buttons[index]->hide();
    m_buttons[index]->setEnabled(false);
    // With tabs 0 and 1 and stored index 0, hiding tab 0 clicks tab 1 and stores 1; hiding tab 1
    // as well stores 2.
    if (m_nIndex < m_buttons.size())
        selectFrom(m_nIndex);
}

void QVideoEditTag::setDisableTag(int index, bool disable)
{
    if (index < 0 || index >= m_buttons.size())
        return;
    m_buttons[index]->setDisabled(disable);
}

void QVideoEditTag::paintEvent(QPaintEvent* e)
{
    QWidget::paintEvent(e);
    QPainter painter(this);
    painter.fillRect(rect(), m_bgColor);
}

#include "moc_QVideoEditTag.cpp"
