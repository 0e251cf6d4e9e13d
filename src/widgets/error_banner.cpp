/*
 * Shows or hides a red error strip according to whether its message is empty; it starts hidden,
 * and setMessage() is what makes it appear.
 */
#include "widgets/error_banner.h"

#include "widgets/icons.h"
#include "widgets/theme.h"

#include <QHBoxLayout>
#include <QLabel>

namespace kavoru::ui {

ErrorBanner::ErrorBanner(const QString &name, const QString &textName, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(name);
    setStyleClass(this, "danger");
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    auto *icon = new QLabel(this);
    icon->setPixmap(iconPixmap(QStringLiteral("error"), colors::dangerText, 20, devicePixelRatioF()));
    m_text = new QLabel(this);
    m_text->setObjectName(textName);
    m_text->setWordWrap(true);
    // A cause may quote a path or a server's text: never read as markup.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setStyleClass(m_text, "dangerText");
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(m_text, 1);
    hide();
}

void ErrorBanner::setMessage(const QString &message)
{
    m_text->setText(message);
    setAccessibleName(message);
    setVisible(!message.isEmpty());
}

// Asks for visibility relative to the parent, so a message set while the whole screen is still
// hidden is returned too. isVisible() would be false then.
QString ErrorBanner::message() const
{
    return isVisibleTo(parentWidget()) ? m_text->text() : QString();
}

} // namespace kavoru::ui
