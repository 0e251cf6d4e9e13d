#pragma once

#include <QFrame>

class QLabel;

namespace kavoru::ui {

// A red banner: an error icon and the message, wrapped, as plain text the user can select and
// copy. Hidden while it has no message. `name` and `textName` are the object names of the
// banner and of its text.
class ErrorBanner : public QFrame
{
public:
    ErrorBanner(const QString &name, const QString &textName, QWidget *parent);

    // Shows the banner with `message`, or hides it when the message is empty.
    void setMessage(const QString &message);
    // The message while the banner shows, else empty.
    QString message() const;

private:
    QLabel *m_text;
};

} // namespace kavoru::ui
