#pragma once

#include "data/prescriptions_store.h"
#include "widgets/windowed_list_page.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kavoru::ui {

// Every saved prescription, newest first: search by patient and diagnosis, select and delete,
// bookmark as a special prescription, open in the chosen design, renew or print again, and
// exchange the table with CSV files. Pressing a card's patient name opens that patient's
// history: the same screen showing only the prescriptions of that name, with their count and
// a way back. The list reads the window of rows it shows (RowWindow) and searches through
// the clinic's search index, which an older clinic gets here, with its progress shown.
using PrescriptionsPage = WindowedListPage<PrescriptionListRow, PrescriptionQuery, SelectedResult<PrescriptionQuery>>;

class PrescriptionsListScreen : public PrescriptionsPage
{
    Q_OBJECT
public:
    // The history of one patient: that patient's prescriptions (`patientId`), or, for
    // prescriptions stored without a patient (0), those whose name is exactly `patientName`.
    // `patientName` is the name the history shows.
    struct History {
        QString patientName;
        qint64 patientId = 0;
    };

    explicit PrescriptionsListScreen(const QString &dbPath, QWidget *parent = nullptr);
    PrescriptionsListScreen(const QString &dbPath, const History &history, QWidget *parent = nullptr);

    static constexpr QLatin1StringView kSpecialAction{"special"};
    static constexpr QLatin1StringView kRenewAction{"renew"};
    static constexpr QLatin1StringView kReprintAction{"reprint"};
    static constexpr QLatin1StringView kHistoryAction{"history"};

    // The patient whose history this is; null for the whole list.
    QString historyPatient() const { return m_historyPatient; }
    qint64 historyPatientId() const { return m_historyPatientId; }
    // The count shown in a history ("Prescriptions: n"); empty for the whole list.
    QString historyCountText() const;
    // What the search boxes ask for (within the patient's history, in a history).
    PrescriptionQuery query() const override;

signals:
    // A page to be shown over everything else: a prescription opened in its design, a renewal,
    // or a patient's history. The list loads again when that page emits closed().
    void pageOpened(QWidget *page);
    // A history's way back to the whole list.
    void closed();

private:
    QString cardTitle(int row) const override;
    QString cardSubtitle(int row) const override;

    RowWindow<PrescriptionListRow>::Reader reader(const PrescriptionQuery &query,
                                                  const std::optional<Selected> &marked) const override;
    std::function<QList<qint64>()> idsAmong(const Selected &selected, const QList<qint64> &ticked) const override;
    void resultChanged() override { updateHistoryCount(); }
    void reload() override { loadPrescriptions(); }
    void deleteRows(const QList<qint64> &ids) override { deletePrescriptions(ids); }
    void editRow(int row) override;
    void cardAction(const QString &action, int row) override;
    void clearFilters() override;

    void buildScreen();
    void showHistoryHeader();
    void loadPrescriptions();
    void openHistory(const PrescriptionListRow &row);
    // A history opens with the keyboard on its cards, whose letters (R, H...) act on them.
    void showEvent(QShowEvent *event) override;
    void deletePrescriptions(const QList<qint64> &ids);
    void openPrescription(qint64 id);
    void addToSpecial(qint64 id, const QString &proposedTitle);
    void showAddToSpecialDialog(qint64 id, const QString &proposedTitle);
    void showMessage(const QString &title, const QString &message, bool isError = false);
    void exportToExcel();
    void importFromExcel();

    void updateHistoryCount();

    QString m_historyPatient; // null: every prescription
    qint64 m_historyPatientId = 0;
    QLabel *m_historyCount = nullptr;
    QLineEdit *m_diagnosisSearch;
    QPushButton *m_import;
    QPushButton *m_export;
    bool m_isOpeningPage = false; // a page is being opened (its design read)
};

} // namespace kavoru::ui
