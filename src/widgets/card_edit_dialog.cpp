/*
 * Provides a modal form whose title and save text come from the caller and whose fields are added
 * one at a time with addField. The save button emits saveRequested and leaves the dialog open; the
 * receiver brackets its work with setSaving and closes the dialog on success. Cancel rejects it
 * directly.
 */
#include "widgets/card_edit_dialog.h"

#include "core/translations.h"
#include "widgets/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kavoru::ui {

CardEditDialog::CardEditDialog(QWidget *parent, const QString &title, const QString &saveText, int maxWidth)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("cardEditDialog"));
    setWindowTitle(title);
    setModal(true);
    // Closing deletes the dialog and the fields inside it, so input has to be read before it
    // closes.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setStyleClass(this, "dialog");

    m_title = new QLabel(title, this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("dialogTitle"));
    m_title->setWordWrap(true);
    setStyleClass(m_title, "title");
    m_fields = new QVBoxLayout;
    m_fields->setSpacing(12);

    m_cancel = new QPushButton(i18n::tr("cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_cancel->setAutoDefault(false);
    m_save = new QPushButton(saveText, this);
    m_save->setObjectName(QStringLiteral("saveButton"));
    // Enter presses save, and cancel has autoDefault off so that it does not take over that role
    // when focused.
    m_save->setDefault(true);
    setStyleClass(m_save, "primary");
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (!m_saving)
            emit saveRequested();
    });

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 18);
    layout->setSpacing(16);
    layout->addWidget(m_title);
    layout->addLayout(m_fields);
    layout->addSpacing(2);
    layout->addLayout(buttons);
    // A caller's maximum below 360 lowers the minimum too; with 300, both are 300.
    setMinimumWidth(qMin(360, maxWidth));
    setMaximumWidth(maxWidth);
}

// The dialog takes `field` as its child and thereby owns it. As the label's buddy, the field also
// receives the focus for a mnemonic in the label.
void CardEditDialog::addField(const QString &label, QWidget *field)
{
    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    auto *text = new QLabel(label, this);
    text->setTextFormat(Qt::PlainText);
    setStyleClass(text, "dialogLabel");
    text->setBuddy(field);
    field->setParent(this);
    field->setAccessibleName(label);
    column->addWidget(text);
    column->addWidget(field);
    m_fields->addLayout(column);
}

QString CardEditDialog::titleText() const
{
    return m_title->text();
}

// Cancel stays enabled during a save. The flag is checked again in the click handler.
void CardEditDialog::setSaving(bool saving)
{
    m_saving = saving;
    m_save->setEnabled(!saving);
}

} // namespace kavoru::ui
