#pragma once

#include <QPlainTextEdit>

namespace kavoru::ui {

// A multi-line text box whose placeholder starts at the edge of its own layout direction (a
// plain QPlainTextEdit draws it by the application's direction, so an English box on a Pashto
// screen shows its hint on the wrong side). Its text starts at the same edge, or, for a box
// that holds any script, at the edge of the script its text begins with. Tab moves the focus.
class TextBox : public QPlainTextEdit
{
    Q_OBJECT
public:
    enum class Paragraphs {
        FollowBox,
        FollowScript
    };

    explicit TextBox(QWidget *parent = nullptr, Paragraphs paragraphs = Paragraphs::FollowBox);

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void followDirection();
    void hideOwnPlaceholder();

    Paragraphs m_paragraphs;
};

} // namespace kavoru::ui
