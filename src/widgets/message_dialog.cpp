/*
 * Builds two modal dialogs from shared helpers: a message whose buttons can wrap, and a question
 * with two answers. The static functions create a dialog that deletes itself on closing, connect
 * the caller's callback, and open it without blocking. The message dialog works out its own width
 * and height limits in fitButtons, which runs again when a button is added, when it shows, and
 * when font, style or direction change. The question takes its width from the caller and keeps its
 * buttons in one plain row.
 */
#include "widgets/message_dialog.h"

#include "core/translations.h"
#include "widgets/flow_layout.h"
#include "widgets/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kavoru::ui {
namespace {

constexpr int kMessageMaxWidth = 368;
constexpr int kDialogButtonSpacing = 8;

const char *titleTone(MessageDialog::Kind kind)
{
    switch (kind) {
    case MessageDialog::Kind::Error:
        return "red";
    case MessageDialog::Kind::Success:
        return "green";
    case MessageDialog::Kind::Info:
        break;
    }
    return "accent";
}

QLabel *makeTitle(const QString &text, const char *tone, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Titles and messages carry names, paths and the system's words: never markup.
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("dialogTitle"));
    label->setWordWrap(true);
    setStyleClass(label, "title");
    setStyleTone(label, tone);
    return label;
}

QLabel *makeMessage(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("dialogMessage"));
    label->setWordWrap(true);
    // Lets the user mark and copy the text, such as a path or an error.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setStyleClass(label, "message");
    return label;
}

void styleDialog(QDialog *dialog)
{
    dialog->setModal(true);
    dialog->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setStyleClass(dialog, "dialog");
}

} // namespace

MessageDialog::MessageDialog(QWidget *parent, Kind kind, const QString &title, const QString &message,
                             const QString &buttonText)
    : QDialog(parent)
    , m_kind(kind)
{
    setObjectName(QStringLiteral("messageDialog"));
    setWindowTitle(title);
    styleDialog(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 18);
    layout->setSpacing(12);
    m_title = makeTitle(title, titleTone(kind), this);
    m_message = makeMessage(message, this);
    // An empty button text falls back to the translated standard one, read once when the dialog is
    // built.
    m_button = new QPushButton(buttonText.isEmpty() ? i18n::tr("ok_btn") : buttonText, this);
    m_button->setObjectName(QStringLiteral("messageButton"));
    m_button->setDefault(true);
    setStyleClass(m_button, kind == Kind::Error ? "danger" : "primary");
    connect(m_button, &QPushButton::clicked, this, &QDialog::accept);
    // The buttons stand at the end of the row and wrap onto a further row rather than be cut.
    m_buttons = new FlowLayout(nullptr, kDialogButtonSpacing, Qt::AlignTrailing);
    // The row is made without a parent; addLayout below hands it to the dialog's layout, which
    // then owns it.
    m_buttons->addWidget(m_button);
    layout->addWidget(m_title);
    layout->addWidget(m_message);
    layout->addSpacing(4);
    layout->addLayout(m_buttons);
    setMinimumWidth(300);
    setMaximumWidth(kMessageMaxWidth);
}

void MessageDialog::setColors(const QColor &title, const QColor &button)
{
    setCustomColor(m_title, title);
    // Replaces the class chosen from the kind, so an error's button loses its "danger" look as
    // well.
    setStyleClass(m_button, "filled");
    setCustomColor(m_button, button);
}

void MessageDialog::addButton(QPushButton *button)
{
    button->setParent(this);
    // The closing button's item is taken out and appended again, so it stays last: adding A and
    // then B gives A, B, closing. Between the two calls the item belongs to no layout, so it must
    // go back in.
    QLayoutItem *closing = m_buttons->takeAt(m_buttons->indexOf(m_button));
    m_buttons->addWidget(button);
    m_buttons->addItem(closing);
    fitButtons();
}

// Sets the width limits first and then the least height at the resulting width, since wrapping
// depends on width. Change events can arrive while the constructor is still running, before the
// row of buttons exists, which is why it may return early.
void MessageDialog::fitButtons()
{
    // Wide enough for every button in one row, as far as the window it stands over allows;
    // narrower, the buttons wrap, each whole.
    if (!m_buttons || !layout())
        return;
    // Every button not hidden on purpose (before the dialog shows, none is visible yet).
    int buttons = 0;
    int row = 0;
    for (int i = 0; i < m_buttons->count(); ++i) {
        QWidget *button = m_buttons->itemAt(i)->widget();
        if (!button || (button->isHidden() && button->testAttribute(Qt::WA_WState_ExplicitShowHide)))
            continue;
        // Applies the style now, so that the size hint includes the style sheet's font and
        // padding.
        button->ensurePolished();
        row += button->sizeHint().width();
        ++buttons;
    }
    const QMargins margins = layout()->contentsMargins();
    // Buttons of 120, 110 and 130 need 360 + 2 * 8 for the gaps + 48 for the margins = 424.
    row += qMax(0, buttons - 1) * kDialogButtonSpacing + margins.left() + margins.right();
    // Those 424 pixels fit over a window 800 wide. Over one 400 wide the limit is 400 - 32 = 368,
    // which leaves 320 inside the margins, and the third button wraps. The limit never falls below
    // 368, however narrow the window is.
    int widest = qMax(kMessageMaxWidth, row);
    if (QWidget *over = parentWidget() ? parentWidget()->window() : nullptr)
        widest = qMin(widest, qMax(kMessageMaxWidth, over->width() - 32));
    setMaximumWidth(widest);
    // At least 300, but capped by the maximum just set, so the two limits cannot cross.
    setMinimumWidth(qMin(widest, qMax(300, row)));
    // As high as the wrapped rows need at that width.
    const int width = qBound(minimumWidth(), this->width(), maximumWidth());
    // The label and button heights are asked for at the width inside the margins, while the
    // layout's own total below takes the full width.
    const int inner = width - margins.left() - margins.right();
    const int spacing = layout()->spacing();
    // A title of 20, a message of 40 and one button row of 32 give 22 + 20 + 12 + 40 + 36 + 4 + 32
    // + 18 = 184. This sum follows the margins, spacings and extra 4 pixels set in the
    // constructor, so a new item in the layout must be added here too.
    const int needed = margins.top() + m_title->heightForWidth(inner) + spacing + m_message->heightForWidth(inner)
                       + 3 * spacing + 4 + m_buttons->heightForWidth(inner) + margins.bottom();
    // The larger of the two figures wins, so the dialog is never lower than the layout itself asks
    // for.
    setMinimumHeight(qMax(needed, layout()->totalHeightForWidth(width)));
}

// Fits twice: now, and again from the event loop. The queued call has the dialog as its context,
// so it is dropped if the dialog is destroyed first.
void MessageDialog::showEvent(QShowEvent *event)
{
    // The theme's fonts are known once the dialog is polished.
    fitButtons();
    QDialog::showEvent(event);
    // Once the buttons show, the rows they wrap onto are known.
    QMetaObject::invokeMethod(
        this, [this] { fitButtons(); }, Qt::QueuedConnection);
}

void MessageDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Another language gives the buttons other widths.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange
        || event->type() == QEvent::LayoutDirectionChange)
        fitButtons();
}

QString MessageDialog::titleText() const
{
    return m_title->text();
}
QString MessageDialog::messageText() const
{
    return m_message->text();
}

// The callback hangs on finished, which is emitted for the button, Escape and the window's close
// button alike. An empty callback is not connected, since calling an empty std::function throws.
// The returned pointer is good only until the dialog closes.
MessageDialog *MessageDialog::show(QWidget *parent, Kind kind, const QString &title, const QString &message,
                                   std::function<void()> onClosed, const QString &buttonText)
{
    auto *dialog = new MessageDialog(parent, kind, title, message, buttonText);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (onClosed)
        connect(dialog, &QDialog::finished, dialog, [onClosed = std::move(onClosed)] { onClosed(); });
    dialog->open();
    return dialog;
}

ConfirmDialog::ConfirmDialog(QWidget *parent, const QString &title, const QString &message, const QString &noText,
                             const QString &yesText, int maxWidth)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("confirmDialog"));
    setWindowTitle(title);
    styleDialog(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 18);
    layout->setSpacing(12);
    m_title = makeTitle(title, "red", this);
    layout->addWidget(m_title);
    layout->addWidget(makeMessage(message, this));
    m_no = new QPushButton(noText, this);
    m_no->setObjectName(QStringLiteral("confirmNo"));
    m_yes = new QPushButton(yesText, this);
    m_yes->setObjectName(QStringLiteral("confirmYes"));
    setStyleClass(m_yes, "danger");
    // Enter answers "no" unless the focus has moved to the other button, so a hasty key press does
    // not confirm.
    m_no->setDefault(true);
    connect(m_no, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_yes, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_no);
    buttons->addWidget(m_yes);
    layout->addSpacing(4);
    layout->addLayout(buttons);
    // A maxWidth under 300 lowers the minimum too: 250 gives a fixed width of 250.
    setMinimumWidth(qMin(300, maxWidth));
    setMaximumWidth(maxWidth);
}

QString ConfirmDialog::titleText() const
{
    return m_title->text();
}

void ConfirmDialog::setTitleColor(const QColor &color)
{
    setCustomColor(m_title, color);
}

ConfirmDialog *ConfirmDialog::ask(QWidget *parent, const QString &title, const QString &message, const QString &noText,
                                  const QString &yesText, std::function<void()> onConfirmed, int maxWidth)
{
    auto *dialog = new ConfirmDialog(parent, title, message, noText, yesText, maxWidth);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Only accept() emits accepted, so Escape, the window's close button and the "no" button all
    // end without the callback.
    connect(dialog, &QDialog::accepted, dialog, [onConfirmed = std::move(onConfirmed)] {
        if (onConfirmed)
            onConfirmed();
    });
    dialog->open();
    return dialog;
}

} // namespace kavoru::ui
