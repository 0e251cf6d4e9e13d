#pragma once

#include "data/patient_store.h"

#include <QFrame>
#include <QList>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

namespace kavoru::ui {

class PrescriptionDraft;

// The small strip beside the sheet about the patient of the prescription: as the doctor types
// the patient's name on the sheet, the clinic's patients of that name (with father's name, age
// and last visit) to choose from; for a new patient, father's name, sex, birth year and
// allergies (all optional, stored with the new patient on save); for a chosen patient, its
// file number and allergies, and its last weight with its date to take over; and a note on
// values copied from an earlier visit. Object name "patientStrip".
class PatientStrip : public QFrame
{
    Q_OBJECT
public:
    PatientStrip(PrescriptionDraft *draft, const QString &dbPath, QWidget *parent = nullptr);

    QListWidget *suggestionList() const { return m_suggestions; }
    // The patients listed, in list order.
    const QList<PatientSummary> &suggested() const { return m_suggested; }
    // Chooses the listed patient at `row` as a click on it does.
    void choose(int row);
    QLineEdit *fatherBox() const { return m_father; }
    QComboBox *sexBox() const { return m_sex; }
    QLineEdit *birthYearBox() const { return m_birthYear; }
    QLineEdit *allergiesBox() const { return m_allergiesBox; }
    QLabel *statusLabel() const { return m_status; }
    QLabel *allergiesLabel() const { return m_allergies; }
    QLabel *carriedLabel() const { return m_carried; }
    QPushButton *useWeightButton() const { return m_useWeight; }
    // Whether a search for the typed name is waiting or running.
    bool isSearching() const;

signals:
    // A search for suggestions ended (with rows or none).
    void suggestionsShown();

private:
    void retranslate();
    void nameTyped(const QString &name);
    void search();
    // Reads the patients' names again (at the start and for each new form).
    void loadIndex();
    void showPatient();
    // The list and its title only while the list has rows.
    void showListIfFilled();
    void factsEdited();
    static QString describe(const PatientSummary &summary, int year);

    PrescriptionDraft *m_draft;
    QString m_dbPath;
    QTimer *m_pause;
    int m_generation = 0;
    bool m_running = false;
    bool m_filling = false;
    PatientIndex m_index;
    bool m_indexLoaded = false;
    bool m_indexLoading = false;
    int m_indexGeneration = 0;
    QList<PatientSummary> m_suggested;
    QLabel *m_title;
    QLabel *m_status;
    QLabel *m_suggestionsTitle;
    QListWidget *m_suggestions;
    QLabel *m_fatherLabel;
    QLineEdit *m_father;
    QLabel *m_sexLabel;
    QComboBox *m_sex;
    QLabel *m_birthYearLabel;
    QLineEdit *m_birthYear;
    QLabel *m_allergiesBoxLabel;
    QLineEdit *m_allergiesBox;
    QLabel *m_allergies;
    QLabel *m_lastWeight;
    QPushButton *m_useWeight;
    QLabel *m_carried;
};

} // namespace kavoru::ui
