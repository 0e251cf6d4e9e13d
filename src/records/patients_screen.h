#pragma once

#include "data/patient_store.h"
#include "widgets/card_list_page.h"

class QPushButton;

namespace kavoru::ui {

class CardEditDialog;

// The clinic's patients, newest record first: search by name, father's name, phone or file
// number; each card with the patient's facts, prescription count and last visit; the name
// opens the patient's history, edit changes the record. Records of one person are merged:
// the ones ticked (into the oldest of them), or a pair the screen suspects (names equal when
// case and spaces are ignored), each asked first; their prescriptions move, nothing is lost.
class PatientsScreen : public CardListPage
{
    Q_OBJECT
public:
    explicit PatientsScreen(const QString &dbPath, QWidget *parent = nullptr);

    static constexpr QLatin1StringView kHistoryAction{"history"};

    const QList<PatientSummary> &patients() const { return m_rows; }
    const QList<SuspectedMerge> &suspected() const { return m_suspected; }
    // The button offering the first suspected pair, shown while there is one.
    QPushButton *suspectedButton() const { return m_suspectedButton; }
    // The edit dialog of the patient at `row` (as the card's edit button opens it).
    CardEditDialog *openEditDialog(int row);

signals:
    // A patient's history to be shown over the list; the list loads again when it closes.
    void pageOpened(QWidget *page);

private:
    int cardCount() const override { return int(m_rows.size()); }
    qint64 cardId(int row) const override { return m_rows.at(row).patient.id; }
    QString cardTitle(int row) const override;
    QString cardSubtitle(int row) const override;
    std::function<bool(int)> makeFilter() const override;
    void reload() override { loadPatients(); }
    void deleteRows(const QList<qint64> &ids) override { mergeIds(ids); }
    void editRow(int row) override { openEditDialog(row); }
    void cardAction(const QString &action, int row) override;

    void loadPatients();
    void mergeIds(QList<qint64> ids);
    void askSuspected();

    QList<PatientSummary> m_rows;
    QList<SuspectedMerge> m_suspected;
    QPushButton *m_suspectedButton;
};

} // namespace kavoru::ui
