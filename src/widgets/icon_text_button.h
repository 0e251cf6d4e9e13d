#pragma once

#include <QPushButton>

class QLabel;

namespace kavoru::ui {

// A push button whose symbol and text stay side by side, centred, in both directions (the
// style sheet engine pulls them apart in a wide right-to-left button). Its accessible name
// follows the text.
class IconTextButton : public QPushButton
{
    Q_OBJECT
public:
    IconTextButton(const QString &iconName, const QColor &iconColor, QWidget *parent = nullptr);

    void setLabel(const QString &text);
    QString label() const;
    QLabel *textLabel() const { return m_text; }

private:
    QLabel *m_icon;
    QLabel *m_text;
};

} // namespace kavoru::ui
