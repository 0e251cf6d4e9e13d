#pragma once

#include <QLayout>
#include <QList>

namespace kavoru::ui {

// Lays its items out in rows that wrap onto further lines when the width runs out, each row
// aligned to the start or the end (mirrored right to left).
class FlowLayout : public QLayout
{
public:
    explicit FlowLayout(QWidget *parent = nullptr, int spacing = 10, Qt::Alignment rowAlignment = Qt::AlignLeading);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    int doLayout(const QRect &rect, bool apply) const;
    QList<QLayoutItem *> m_items;
    int m_spacing;
    Qt::Alignment m_alignment;
};

} // namespace kavoru::ui
