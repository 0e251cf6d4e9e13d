#pragma once

#include "data/catalogue_rows.h"
#include "widgets/card_list_page.h"

#include <QVector>

#include <optional>

class QLineEdit;
class QPushButton;

namespace kavoru::ui {

class CardEditDialog;

// The clinic's ready-made usage instructions: search, select, delete, add and edit.
class UsageInstructionsScreen : public CardListPage
{
    Q_OBJECT
public:
    explicit UsageInstructionsScreen(const QString &dbPath, QWidget *parent = nullptr);

    using Instruction = UsageInstruction;

private:
    int cardCount() const override { return int(m_rows.size()); }
    qint64 cardId(int row) const override { return m_rows.at(row).id; }
    QString cardTitle(int row) const override { return m_rows.at(row).text; }

    std::function<bool(int)> makeFilter() const override;
    void reload() override { loadInstructions(); }
    void deleteRows(const QList<qint64> &ids) override { deleteInstructions(ids); }
    void editRow(int row) override { showInstructionDialog(m_rows.at(row)); }

    void loadInstructions();
    void deleteInstructions(const QList<qint64> &ids);
    void showInstructionDialog(const std::optional<Instruction> &existingInstruction);
    // The save of the dialog's text over `loaded`; a change made meanwhile on another
    // computer is shown with the choices.
    void saveInstructionEdit(CardEditDialog *dialog, QLineEdit *box, const Instruction &loaded);

    QVector<Instruction> m_rows;
    QVector<QString> m_lowerTexts; // lower-cased once per load, for the search
    QPushButton *m_add;
};

} // namespace kavoru::ui
