#include "widgets/page_header.h"

#include "widgets/elided_label.h"
#include "widgets/flow_layout.h"
#include "widgets/icons.h"
#include "widgets/theme.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace kavoru::ui {

PageHeader::PageHeader(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pageHeader"));
    // In a narrow window the title gives way (cut with an ellipsis) rather than running under
    // the buttons beside it.
    m_title = new ElidedLabel(this);
    m_title->setMinimumWidth(120);
    m_title->setObjectName(QStringLiteral("pageTitle"));
    setStyleClass(m_title, "heading");
    m_title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // One line of the heading font, however tall the letters of the title's script are.
    m_title->ensurePolished();
    m_title->setFixedHeight(qMax(m_title->fontMetrics().height(), kActionHeight));
    m_actions = new QWidget(this);
    m_actions->setObjectName(QStringLiteral("pageActions"));
    m_actionsLayout = new FlowLayout(m_actions, 10, Qt::AlignTrailing);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    m_actions->setSizePolicy(policy);

    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(12);
    m_layout->addWidget(m_title, 0, Qt::AlignVCenter);
    m_layout->addWidget(m_actions, 1);
}

void PageHeader::setTitle(const QString &title)
{
    m_title->setText(title);
}
QString PageHeader::title() const
{
    return m_title->text();
}

QToolButton *PageHeader::showBackButton(const QString &tooltip)
{
    if (!m_back) {
        m_back = new QToolButton(this);
        m_back->setObjectName(QStringLiteral("backButton"));
        setStyleClass(m_back, "icon");
        updateBackIcon();
        m_back->setIconSize(QSize(22, 22));
        m_back->setFixedSize(kActionHeight, kActionHeight);
        connect(m_back, &QToolButton::clicked, this, &PageHeader::backClicked);
        m_layout->insertWidget(0, m_back, 0, Qt::AlignVCenter);
    }
    m_back->setToolTip(tooltip);
    m_back->setAccessibleName(tooltip);
    return m_back;
}

void PageHeader::updateBackIcon()
{
    // The arrow points to the start edge in both directions.
    if (m_back)
        m_back->setIcon(
            icon(layoutDirection() == Qt::RightToLeft ? QStringLiteral("arrow_forward") : QStringLiteral("arrow_back"),
                 colors::navy));
}

void PageHeader::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        updateBackIcon();
}

void PageHeader::addAction(QWidget *action)
{
    action->setParent(m_actions);
    // Symbol buttons are square; buttons with text keep their width.
    if (qobject_cast<QToolButton *>(action))
        action->setFixedSize(kActionHeight, kActionHeight);
    else if (qobject_cast<QAbstractButton *>(action))
        action->setFixedHeight(kActionHeight);
    m_actionsLayout->addWidget(action);
    // In a narrow window the title gives way: an action is never cut.
    m_actions->setMinimumWidth(qMax(m_actions->minimumWidth(), action->sizeHint().width()));
}

} // namespace kavoru::ui
