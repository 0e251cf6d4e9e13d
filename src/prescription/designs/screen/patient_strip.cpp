/*
 * Shows and edits who the prescription is for, with the draft holding the patient's facts. A name
 * change in the draft restarts a short timer; when it ends, the name is matched against an index
 * in memory and the matches' summaries are read in the background. Choosing a listed row hands
 * that patient to the draft, whose patientChanged signal leads back to showPatient, which redraws
 * the widgets from the draft. Index loads and searches each carry a generation number, so an
 * overtaken answer is dropped. A name typed before the first index has arrived is searched once it
 * is there.
 */
#include "prescription/designs/screen/patient_strip.h"

#include "core/async.h"
#include "core/log.h"
#include "core/seams.h"
#include "core/translations.h"
#include "prescription/draft/prescription_draft.h"
#include "widgets/theme.h"

#include <QComboBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kavoru::ui {
namespace {

// The pause after a keystroke before the listed patients' facts are read: a name typed
// quickly is looked up once. The names themselves are searched in memory.
constexpr int kTypingPauseMs = 60;

int thisYear()
{
    return seams::now().date().year();
}

QLabel *caption(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setWordWrap(true);
    setCustomColor(label, colors::grey);
    return label;
}

} // namespace

PatientStrip::PatientStrip(PrescriptionDraft *draft, const QString &dbPath, QWidget *parent)
    : QFrame(parent)
    , m_draft(draft)
    , m_dbPath(dbPath)
    , m_pause(new QTimer(this))
{
    setObjectName(QStringLiteral("patientStrip"));
    m_pause->setSingleShot(true);
    m_pause->setInterval(kTypingPauseMs);
    // The timer is single-shot and each start() restarts it: keystrokes at 0, 40 and 80 ms give
    // one search, at 140 ms.
    connect(m_pause, &QTimer::timeout, this, &PatientStrip::search);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 16, 12, 16);
    layout->setSpacing(6);
    m_title = new QLabel(this);
    QFont bold = m_title->font();
    bold.setBold(true);
    bold.setPixelSize(15);
    m_title->setFont(bold);
    layout->addWidget(m_title);
    m_status = caption(this);
    m_status->setObjectName(QStringLiteral("patientStatus"));
    layout->addWidget(m_status);

    m_suggestionsTitle = caption(this);
    layout->addWidget(m_suggestionsTitle);
    m_suggestions = new QListWidget(this);
    m_suggestions->setObjectName(QStringLiteral("patientSuggestions"));
    m_suggestions->setWordWrap(true);
    m_suggestions->setMaximumHeight(170);
    layout->addWidget(m_suggestions);
    connect(m_suggestions, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { choose(m_suggestions->row(item)); });
    connect(m_suggestions, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { choose(m_suggestions->row(item)); });

    // Adds a caption above its box and stores the caption in the member passed by reference. The
    // captions stay empty here; retranslate gives them their text.
    auto addBox = [&](QLabel *&label, auto *box) {
        label = caption(this);
        label->setBuddy(box);
        layout->addWidget(label);
        layout->addWidget(box);
    };
    m_father = new QLineEdit(this);
    m_father->setObjectName(QStringLiteral("patientFather"));
    addBox(m_fatherLabel, m_father);
    m_sex = new QComboBox(this);
    m_sex->setObjectName(QStringLiteral("patientSex"));
    // The item data, not the shown text, is what factsEdited passes to the draft. The order is
    // fixed: retranslate names rows 0, 1 and 2 as unknown, male and female.
    m_sex->addItem(QString(), QString());
    m_sex->addItem(QString(), QStringLiteral("m"));
    m_sex->addItem(QString(), QStringLiteral("f"));
    addBox(m_sexLabel, m_sex);
    m_birthYear = new QLineEdit(this);
    m_birthYear->setObjectName(QStringLiteral("patientBirthYear"));
    m_birthYear->setValidator(new QIntValidator(1900, 2200, m_birthYear));
    m_birthYear->setLayoutDirection(Qt::LeftToRight);
    addBox(m_birthYearLabel, m_birthYear);
    m_allergiesBox = new QLineEdit(this);
    m_allergiesBox->setObjectName(QStringLiteral("patientAllergiesBox"));
    addBox(m_allergiesBoxLabel, m_allergiesBox);

    m_allergies = new QLabel(this);
    m_allergies->setObjectName(QStringLiteral("patientAllergies"));
    m_allergies->setWordWrap(true);
    setCustomColor(m_allergies, colors::dangerText);
    layout->addWidget(m_allergies);
    m_lastWeight = caption(this);
    m_lastWeight->setObjectName(QStringLiteral("patientLastWeight"));
    layout->addWidget(m_lastWeight);
    m_useWeight = new QPushButton(this);
    m_useWeight->setObjectName(QStringLiteral("useLastWeight"));
    layout->addWidget(m_useWeight, 0, Qt::AlignLeading);
    connect(m_useWeight, &QPushButton::clicked, this,
            [this] { m_draft->setField(Field::Weight, m_draft->offeredWeight()); });
    m_carried = new QLabel(this);
    m_carried->setObjectName(QStringLiteral("carriedNote"));
    m_carried->setWordWrap(true);
    setCustomColor(m_carried, colors::dangerText);
    layout->addWidget(m_carried);
    layout->addStretch();

    // textEdited and activated fire for the user's input only, so the values showPatient sets from
    // the draft do not come back as edits.
    connect(m_father, &QLineEdit::textEdited, this, &PatientStrip::factsEdited);
    connect(m_birthYear, &QLineEdit::textEdited, this, &PatientStrip::factsEdited);
    connect(m_sex, &QComboBox::activated, this, &PatientStrip::factsEdited);
    connect(m_allergiesBox, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_draft->setNewPatientAllergies(text); });
    connect(m_draft, &PrescriptionDraft::fieldChanged, this, [this](Field field, const QString &value) {
        if (field == Field::PatientName)
            nameTyped(value);
    });
    connect(m_draft, &PrescriptionDraft::patientChanged, this, &PatientStrip::showPatient);
    // Bound after the widgets exist, because retranslate, and showPatient through it, write into
    // them.
    i18n::bind(this, [this] { retranslate(); });
    loadIndex();
}

// Reads the index on a background thread that gets its own copy of the path and touches no member.
// During a reload the earlier index stays in use, so typing still finds patients.
void PatientStrip::loadIndex()
{
    const int generation = ++m_indexGeneration;
    m_indexLoading = true;
    runInBackground(
        this, [dbPath = m_dbPath] { return PatientStore::loadIndex(dbPath); },
        [this, generation](const PatientIndex &index) {
            // A newer load has begun: with loads 1 and 2 under way, the answer of load 1 is
            // ignored and m_indexLoading stays true until load 2 ends.
            if (generation != m_indexGeneration)
                return;
            m_index = index;
            m_indexLoaded = true;
            m_indexLoading = false;
            // A name typed while the names were loading has had no search, or one in the earlier
            // index, so it is searched now. A chosen patient needs none.
            if (!m_draft->fields().patientName.trimmed().isEmpty() && !m_draft->hasChosenPatient())
                m_pause->start();
        },
        [this, generation](const Failure &failure) {
            if (generation != m_indexGeneration)
                return;
            m_indexLoading = false;
            logFailure(QStringLiteral("Patient names could not be read: "), failure);
            m_suggestions->clear();
            m_suggestions->addItem(i18n::tr("patient_suggestions_failed") + QLatin1Char(' ')
                                   + failure.messageWithDetails());
            showListIfFilled();
        });
}

// The list does not call this by itself, so code that fills or clears it calls this afterwards.
void PatientStrip::showListIfFilled()
{
    const bool filled = m_suggestions->count() > 0;
    m_suggestions->setVisible(filled);
    m_suggestionsTitle->setVisible(filled);
}

// Loading the index counts as searching, because a name already typed is looked up as soon as the
// load succeeds.
bool PatientStrip::isSearching() const
{
    return m_pause->isActive() || m_running || m_indexLoading;
}

void PatientStrip::retranslate()
{
    m_title->setText(i18n::tr("patient_strip_title"));
    m_suggestionsTitle->setText(i18n::tr("patient_suggestions"));
    m_suggestions->setAccessibleName(i18n::tr("patient_suggestions"));
    m_fatherLabel->setText(i18n::tr("patient_father_name"));
    m_father->setAccessibleName(i18n::tr("patient_father_name"));
    m_sexLabel->setText(i18n::tr("patient_sex"));
    m_sex->setAccessibleName(i18n::tr("patient_sex"));
    m_sex->setItemText(0, i18n::tr("patient_sex_unknown"));
    m_sex->setItemText(1, i18n::tr("patient_sex_male"));
    m_sex->setItemText(2, i18n::tr("patient_sex_female"));
    m_birthYearLabel->setText(i18n::tr("patient_birth_year"));
    m_birthYear->setAccessibleName(i18n::tr("patient_birth_year"));
    m_allergiesBoxLabel->setText(i18n::tr("patient_allergies"));
    m_allergiesBox->setAccessibleName(i18n::tr("patient_allergies"));
    m_useWeight->setText(i18n::tr("patient_use_last_weight"));
    m_useWeight->setAccessibleName(i18n::tr("patient_use_last_weight"));
    // Rows are described again from m_suggested in the new language. The second bound matters when
    // the list holds a failure message: that row has no patient behind it and keeps its text.
    for (int row = 0; row < m_suggestions->count() && row < m_suggested.size(); ++row)
        m_suggestions->item(row)->setText(describe(m_suggested.at(row), thisYear()));
    // The status, weight, allergy and carried texts contain values of the patient, so showPatient
    // builds them anew in the new language.
    showPatient();
    showListIfFilled();
}

// Builds one row of the list, leaving out what is not known: a patient with only a name and an age
// gives two parts with one dot between them. Names, file number and date are isolated so that
// their writing direction does not reorder the text around them.
QString PatientStrip::describe(const PatientSummary &summary, int year)
{
    const Patient &p = summary.patient;
    QStringList parts{i18n::isolate(p.name)};
    if (!p.fatherName.trimmed().isEmpty())
        parts << i18n::tr("patient_father_of").arg(i18n::isolate(p.fatherName));
    if (const std::optional<int> age = p.ageIn(year))
        parts << i18n::tr("patient_age_years").arg(*age);
    if (!p.fileNumber.isEmpty())
        parts << i18n::tr("patient_file_number").arg(i18n::isolateLeftToRight(p.fileNumber));
    if (!summary.lastVisit.isEmpty())
        parts << i18n::tr("patient_last_visit").arg(i18n::isolate(summary.lastVisit));
    return parts.join(QStringLiteral(" · "));
}

void PatientStrip::nameTyped(const QString &name)
{
    // The chosen patient's own name needs no suggestions.
    if (m_draft->hasChosenPatient() || name.trimmed().isEmpty()) {
        m_pause->stop();
        // Makes the answer of a search still running out of date, so it cannot fill the list that
        // is cleared here.
        ++m_generation;
        m_suggested.clear();
        m_suggestions->clear();
        showListIfFilled();
        // An emptied name is a new form (after a save): the patients saved meanwhile count.
        if (name.trimmed().isEmpty() && m_indexLoaded)
            loadIndex();
        return;
    }
    if (m_indexLoaded)
        m_pause->start();
}

// Takes the name from the draft when the pause ends, not from the keystroke that started it, so
// the latest text is searched. Matching happens here in memory; only the summaries are read in the
// background.
void PatientStrip::search()
{
    const int generation = ++m_generation;
    const QList<qint64> ids = m_index.match(m_draft->fields().patientName, 8);
    m_running = true;
    runInBackground(
        this, [dbPath = m_dbPath, ids] { return PatientStore::summaries(dbPath, ids); },
        [this, generation](const QList<PatientSummary> &found) {
            if (generation != m_generation)
                return; // typed on meanwhile
            m_running = false;
            // m_suggested and the list's rows are filled in the same order, since choose uses the
            // row number as the index into m_suggested.
            m_suggested = found;
            m_suggestions->clear();
            for (const PatientSummary &summary : found)
                m_suggestions->addItem(describe(summary, thisYear()));
            showListIfFilled();
            emit suggestionsShown();
        },
        [this, generation](const Failure &failure) {
            if (generation != m_generation)
                return;
            m_running = false;
            // Writing goes on without suggestions; the list says why it is empty.
            logFailure(QStringLiteral("Patient suggestions failed: "), failure);
            m_suggested.clear();
            m_suggestions->clear();
            m_suggestions->addItem(i18n::tr("patient_suggestions_failed") + QLatin1Char(' ')
                                   + failure.messageWithDetails());
            showListIfFilled();
            emit suggestionsShown();
        });
}

void PatientStrip::choose(int row)
{
    // The message row of a failed search has no entry in m_suggested, so a click on it ends here.
    if (row < 0 || row >= m_suggested.size())
        return;
    // A copy, not a reference: showPatient empties m_suggested for a chosen patient, which may
    // happen while choosePatient is still running.
    const PatientSummary chosen = m_suggested.at(row);
    m_draft->choosePatient(chosen, thisYear());
}

// Passes father's name, sex and birth year together, whichever of them was edited. An empty year
// box does not convert to a number and is passed as no year, not as year 0.
void PatientStrip::factsEdited()
{
    if (m_filling)
        return;
    bool ok = false;
    const int year = m_birthYear->text().toInt(&ok);
    m_draft->setPatientFacts(m_father->text().trimmed(), m_sex->currentData().toString(),
                             ok ? std::optional<int>(year) : std::nullopt);
}

// Brings the strip in line with the draft: boxes first, then the status, allergies, last weight
// and carried note. It only reads the draft, so it can be run again at any time, as retranslate
// does.
void PatientStrip::showPatient()
{
    const Patient &p = m_draft->patient();
    const bool chosen = m_draft->hasChosenPatient();
    m_filling = true;
    // Text is set only where it differs, because QLineEdit::setText moves the cursor to the end,
    // which would disturb someone typing in the middle.
    if (m_father->text() != p.fatherName)
        m_father->setText(p.fatherName);
    // findData gives -1 for a value not in the box, and the maximum turns that into row 0,
    // unknown; "f" gives row 2.
    const int sex = std::max(0, m_sex->findData(p.sex));
    m_sex->setCurrentIndex(sex);
    const QString year = p.birthYear ? QString::number(*p.birthYear) : QString();
    if (m_birthYear->text() != year)
        m_birthYear->setText(year);
    // For a chosen patient the box is hidden and the allergies appear in the label below instead.
    if (!chosen && m_allergiesBox->text() != p.allergies)
        m_allergiesBox->setText(p.allergies);
    m_filling = false;
    m_allergiesBoxLabel->setVisible(!chosen);
    m_allergiesBox->setVisible(!chosen);

    if (chosen) {
        m_status->setText(i18n::tr("patient_chosen").arg(i18n::isolateLeftToRight(p.fileNumber)));
        m_suggestions->clear();
        m_suggested.clear();
        showListIfFilled();
    } else {
        m_status->setText(i18n::tr("patient_new"));
    }
    const QStringList allergies = PrescriptionDraft::allergyNames(p.allergies);
    m_allergies->setVisible(chosen && !allergies.isEmpty());
    m_allergies->setText(i18n::tr("patient_allergies_noted").arg(allergies.join(QStringLiteral(", "))));
    // The weight and its button appear together, and only for a chosen patient for whom the draft
    // has a weight to offer.
    const bool offers = chosen && !m_draft->offeredWeight().isEmpty();
    m_lastWeight->setVisible(offers);
    m_useWeight->setVisible(offers);
    if (offers)
        m_lastWeight->setText(
            i18n::tr("patient_last_weight")
                .arg(i18n::isolate(m_draft->offeredWeight()), i18n::isolate(m_draft->offeredWeightDate())));
    // Age and weight are asked for separately: if only the weight was carried, the note names only
    // the weight. It does not depend on whether a patient is chosen.
    QStringList carried;
    if (m_draft->isCarried(Field::Age))
        carried << i18n::tr("patient_carried_age");
    if (m_draft->isCarried(Field::Weight))
        carried << i18n::tr("patient_carried_weight");
    m_carried->setVisible(!carried.isEmpty());
    if (!carried.isEmpty())
        m_carried->setText(i18n::tr("patient_carried_note")
                               .arg(carried.join(QStringLiteral(", ")), i18n::isolate(m_draft->carriedFrom())));
}

} // namespace kavoru::ui
