#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace kavoru::ui {

class FlowLayout;

// The header of a content page: an optional back button, the title, and at the end a group
// of actions that wraps onto further lines (aligned to the end, 10 pixels apart) when the
// window is narrow. Every page's header has the same height for one line of actions: the title
// keeps to one line of its font and every action is kActionHeight high, so title and content
// stay in place when the doctor goes from one page to another.
class PageHeader : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kActionHeight = 38;

    explicit PageHeader(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;
    QLabel *titleLabel() const { return m_title; }

    // Shows the back button (tooltip and accessible name: `tooltip`).
    QToolButton *showBackButton(const QString &tooltip);
    QToolButton *backButton() const { return m_back; }

    // Appends a widget to the action group, in reading order.
    void addAction(QWidget *action);

signals:
    void backClicked();

protected:
    void changeEvent(QEvent *event) override;

private:
    void updateBackIcon();

    QToolButton *m_back = nullptr;
    QLabel *m_title;
    QWidget *m_actions;
    FlowLayout *m_actionsLayout;
    QHBoxLayout *m_layout;
};

} // namespace kavoru::ui
