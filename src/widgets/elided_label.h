#pragma once

#include <QLabel>

namespace kavoru::ui {

// A one-line label that may become narrower than its text: what does not fit is cut with an
// ellipsis at the end of the reading direction. The full text stays the label's text (and so
// its accessible name). Its height is one line of its font whatever script the text is in, so
// labels side by side keep their lines level.
class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The text as it is drawn at the current width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int lineHeight() const;
};

} // namespace kavoru::ui
