#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

namespace kavoru::ui {

// The bar over a clinic kept read-only because its file is damaged: why nothing is saved,
// and the two ways out: restoring the newest sound backup, or going on writing into the
// damaged file after a confirmation (written to the diagnostic log). Hidden until show().
class ReadOnlyBar : public QFrame
{
    Q_OBJECT
public:
    ReadOnlyBar(const QString &dbPath, QWidget *parent = nullptr);

    QString text() const;

signals:
    // The clinic may be written again (restored or by the user's choice); the bar has hidden.
    void writable();

private:
    void retranslate();
    void restore();
    void goOnWriting();

    QString m_dbPath;
    QLabel *m_text = nullptr;
    QPushButton *m_restore = nullptr;
    QPushButton *m_goOn = nullptr;
};

} // namespace kavoru::ui
