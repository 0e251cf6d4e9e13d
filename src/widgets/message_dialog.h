#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;

namespace kavoru::ui {

class FlowLayout;

// The program's message, 368 pixels wide at most unless its buttons need more in one row (as
// far as the window under it allows; then they wrap, each whole): a bold title (red for errors,
// green for success, accent for information), the message, and one button that closes it. Opened with open(), so the
// caller's code goes on and tests find it by its object name "messageDialog".
class MessageDialog : public QDialog
{
    Q_OBJECT
public:
    enum class Kind {
        Error,
        Success,
        Info
    };

    MessageDialog(QWidget *parent, Kind kind, const QString &title, const QString &message,
                  const QString &buttonText = {});

    Kind kind() const { return m_kind; }
    QString titleText() const;
    QString messageText() const;
    QPushButton *button() const { return m_button; }
    // Puts another button before the closing one; what it does is the caller's.
    void addButton(QPushButton *button);

    // Another colour for the title and the button than the kind's own (a prescription design
    // speaks in its own colours).
    void setColors(const QColor &title, const QColor &button);

    // Creates, opens and returns a message that deletes itself when closed; `onClosed` runs
    // after it closed, however it was closed.
    static MessageDialog *show(QWidget *parent, Kind kind, const QString &title, const QString &message,
                               std::function<void()> onClosed = {}, const QString &buttonText = {});

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void fitButtons();

    Kind m_kind;
    QLabel *m_title;
    QLabel *m_message;
    QPushButton *m_button;
    FlowLayout *m_buttons = nullptr;
};

// A question with two answers: the title in bold red, the message, a plain "cancel" button and
// a filled red confirming button. Object name "confirmDialog"; buttons "confirmNo" and
// "confirmYes". `onConfirmed` runs only after the confirming button.
class ConfirmDialog : public QDialog
{
    Q_OBJECT
public:
    ConfirmDialog(QWidget *parent, const QString &title, const QString &message, const QString &noText,
                  const QString &yesText, int maxWidth = 368);

    QPushButton *noButton() const { return m_no; }
    QPushButton *yesButton() const { return m_yes; }
    QString titleText() const;
    // Another title colour than red (a removal that is not a loss speaks in green).
    void setTitleColor(const QColor &color);

    static ConfirmDialog *ask(QWidget *parent, const QString &title, const QString &message, const QString &noText,
                              const QString &yesText, std::function<void()> onConfirmed, int maxWidth = 368);

private:
    QLabel *m_title;
    QPushButton *m_no;
    QPushButton *m_yes;
};

} // namespace kavoru::ui
