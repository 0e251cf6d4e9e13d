#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kavoru::ui {

// The add/edit dialog of a list screen: a bold title, labelled fields one below the other,
// and "cancel" and a filled save button. Save only emits saveRequested: the screen checks the
// input, writes, and closes the dialog itself. Object name "cardEditDialog"; opened with
// open() and deleted when closed.
class CardEditDialog : public QDialog
{
    Q_OBJECT
public:
    CardEditDialog(QWidget *parent, const QString &title, const QString &saveText, int maxWidth = 440);

    // A label above `field`; the label names the field for screen readers too.
    void addField(const QString &label, QWidget *field);

    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }
    QString titleText() const;

    // While a save runs the save button is disabled, so one click writes once.
    void setSaving(bool saving);
    bool isSaving() const { return m_saving; }

signals:
    void saveRequested();

private:
    QLabel *m_title;
    QVBoxLayout *m_fields;
    QPushButton *m_cancel;
    QPushButton *m_save;
    bool m_saving = false;
};

} // namespace kavoru::ui
