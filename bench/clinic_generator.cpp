#include "clinic_generator.h"

#include "core/calendar.h"
#include "data/database_helper.h"

#include <QDate>
#include <QStringList>

#include <initializer_list>
#include <optional>
#include <random>
#include <vector>

namespace kavoru::bench {
namespace {

const QStringList kCategories = {
    QStringLiteral("Antibiotics"),   QStringLiteral("Analgesics"), QStringLiteral("Antihypertensives"),
    QStringLiteral("Antidiabetics"), QStringLiteral("Vitamins"),   QStringLiteral("Antihistamines"),
    QStringLiteral("انټي بیوټیک"),   QStringLiteral("د درد ضد"),   QStringLiteral("ویټامینونه"),
    QStringLiteral("آنتی بیوتیک"),   QStringLiteral("ضد درد"),     QStringLiteral("شربت‌ها"),
};

struct Medicine {
    const char *name1;
    const char *name2;
};
const Medicine kMedicines[] = {
    {"Amoxicillin", "Amoxil"},         {"Paracetamol", "Panadol"},
    {"Ibuprofen", "Brufen"},           {"Metformin", "Glucophage"},
    {"Amlodipine", "Norvasc"},         {"Omeprazole", "Losec"},
    {"Ciprofloxacin", "Cipro"},        {"Azithromycin", "Zithromax"},
    {"Cetirizine", "Zyrtec"},          {"Metronidazole", "Flagyl"},
    {"Atorvastatin", "Lipitor"},       {"Losartan", "Cozaar"},
    {"Salbutamol", "Ventolin"},        {"Diclofenac", "Voltaren"},
    {"Ferrous sulfate", ""},           {"Folic acid", ""},
    {"Vitamin D3", "Cholecalciferol"}, {"ORS", "Oral rehydration salts"},
    {"Ceftriaxone", "Rocephin"},       {"Prednisolone", ""},
    {"Loratadine", "Claritin"},        {"Ranitidine", "Zantac"},
    {"Cotrimoxazole", "Septran"},      {"Mebendazole", "Vermox"},
};

const QStringList kInstructions = {
    QStringLiteral("د خوړو وروسته"),
    QStringLiteral("د خوړو نه مخکې"),
    QStringLiteral("بعد از غذا"),
    QStringLiteral("قبل از غذا"),
    QStringLiteral("با آب زیاد"),
    QStringLiteral("د ویده کېدو مخکې"),
    QStringLiteral("After meals with water"),
    QStringLiteral("Shake well before use"),
    QStringLiteral("روزانه یک بار"),
    QStringLiteral("د اړتیا په وخت کې"),
};

const QStringList kPatients = {
    QStringLiteral("احمد شاه"),     QStringLiteral("ګل مکۍ"),     QStringLiteral("محمد نبي"),
    QStringLiteral("فاطمه"),        QStringLiteral("زرمینه"),     QStringLiteral("عبدالله"),
    QStringLiteral("Mariam Noori"), QStringLiteral("Ahmad Wali"), QStringLiteral("شکیلا"),
    QStringLiteral("نجیب الله"),    QStringLiteral("پلوشه"),      QStringLiteral("حمید"),
};

const QStringList kDiagnoses = {
    QStringLiteral("Upper respiratory tract infection"),
    QStringLiteral("Hypertension"),
    QStringLiteral("Type 2 diabetes"),
    QStringLiteral("Gastritis"),
    QStringLiteral("د ستوني التهاب"),
    QStringLiteral("سرما خوردګي"),
    QStringLiteral("التهاب معده"),
    QStringLiteral("کم خونی"),
    QStringLiteral("Urinary tract infection"),
    QStringLiteral("Acute otitis media"),
};

const QStringList kComplaints = {
    QStringLiteral("Fever and cough for 3 days"), QStringLiteral("سر درد او تبه"), QStringLiteral("درد معده"),
    QStringLiteral("Burning micturition"),        QStringLiteral("ستړیا"),
};

const QStringList kDiet = {
    QStringLiteral("کم مالګه"), QStringLiteral("غذای کم چرب"),   QStringLiteral("Plenty of fluids"),
    QStringLiteral(""),         QStringLiteral("د بوره نه ډډه"),
};

const QStringList kTimings = {
    QStringLiteral("After meal"),
    QStringLiteral("Before meal"),
    QStringLiteral("د خوړو وروسته"),
    QStringLiteral("قبل از غذا"),
};

// Rows written `kBatchRows` to a statement: few round trips to a server, well below either
// engine's limit of parameters.
constexpr int kBatchRows = 200;

class BatchInsert
{
public:
    BatchInsert(db::Connection &connection, QString table, QStringList columns)
        : m_connection(connection)
        , m_table(std::move(table))
        , m_columns(std::move(columns))
    {
        m_values.reserve(size_t(kBatchRows) * size_t(m_columns.size()));
    }

    void add(std::initializer_list<std::optional<QString>> row)
    {
        m_values.insert(m_values.end(), row.begin(), row.end());
        if (++m_rows == kBatchRows)
            flush();
    }

    void flush()
    {
        if (m_rows == 0)
            return;
        if (m_rows != m_preparedFor) {
            const QString one =
                QLatin1Char('(') + QStringLiteral("?, ").repeated(m_columns.size() - 1) + QStringLiteral("?)");
            QStringList tuples;
            for (int i = 0; i < m_rows; ++i)
                tuples << one;
            m_statement.emplace(m_connection.prepare(
                QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                    .arg(m_table, m_columns.join(QStringLiteral(", ")), tuples.join(QStringLiteral(", ")))));
            m_preparedFor = m_rows;
        }
        int index = 1;
        for (const std::optional<QString> &value : m_values)
            m_statement->bind(index++, value);
        m_statement->run();
        m_statement->reset();
        m_values.clear();
        m_rows = 0;
    }

private:
    db::Connection &m_connection;
    QString m_table;
    QStringList m_columns;
    std::vector<std::optional<QString>> m_values; // the rows waiting, one after the other
    int m_rows = 0;
    std::optional<db::Statement> m_statement;
    int m_preparedFor = 0;
};

} // namespace

ClinicSize clinicSizeFor(int n)
{
    return {std::max(6, n / 20), n, std::max(6, n / 10), n};
}

void generateClinic(const QString &path, const QString &username, const QString &password, const ClinicSize &size)
{
    std::mt19937 rng(20261215);
    auto pick = [&rng](const auto &list) -> decltype(auto) {
        std::uniform_int_distribution<qsizetype> d(0, std::size(list) - 1);
        return list[d(rng)];
    };
    auto number = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // The small numbers as texts, made once: a million prescriptions write tens of millions.
    QStringList numbers;
    for (int i = 0; i <= 200; ++i)
        numbers << QString::number(i);
    auto text = [&](int lo, int hi) { return numbers.at(number(lo, hi)); };

    db::Connection c = DatabaseHelper::openClinicDatabase(path);
    const QString record = DatabaseHelper::hashPassword(password);
    // A file's build keeps its pages in memory rather than reading them back from the disk.
    if (c.engine() == db::Engine::SQLite)
        c.exec(QStringLiteral("PRAGMA cache_size = -262144"));
    db::Transaction transaction(c);

    const qint64 profiles = c.scalar(QStringLiteral("SELECT COUNT(*) FROM doctor_profile"));
    if (profiles == 0) {
        db::Statement s = c.prepare(
            QStringLiteral("INSERT INTO doctor_profile (username, password, name_en, name_local, specialty_en, "
                           "specialty_local, phone, address_local) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        s.bind(1, username)
            .bind(2, record)
            .bind(3, QStringLiteral("Dr. Ahmad Karimi"))
            .bind(4, QStringLiteral("ډاکټر احمد کریمي"))
            .bind(5, QStringLiteral("Internal Medicine"))
            .bind(6, QStringLiteral("داخله متخصص"))
            .bind(7, QStringLiteral("+93 700 123 456"))
            .bind(8, QStringLiteral("کابل، کارته سه، سړک ۴"));
        s.run();
    } else {
        db::Statement s = c.prepare(QStringLiteral("UPDATE doctor_profile SET username = ?, password = ? WHERE id = "
                                                   "(SELECT id FROM doctor_profile ORDER BY id LIMIT 1)"));
        s.bind(1, username).bind(2, record).run();
    }

    // Rows are written with their ids, after those the clinic has ever given out.
    const qint64 firstCategory = c.idHighWater(QStringLiteral("categories")) + 1;
    QVector<qint64> categoryIds;
    {
        BatchInsert category(c, QStringLiteral("categories"), {QStringLiteral("id"), QStringLiteral("name")});
        for (int i = 0; i < size.categories; ++i) {
            const QString base = kCategories[i % kCategories.size()];
            const qint64 id = firstCategory + i;
            category.add(
                {QString::number(id), i < kCategories.size() ? base : QStringLiteral("%1 %2").arg(base).arg(i)});
            categoryIds.append(id);
        }
        category.flush();
    }

    BatchInsert medicine(c, QStringLiteral("medicines"),
                         {QStringLiteral("name_1"), QStringLiteral("name_2"), QStringLiteral("category_id")});
    const int baseCount = static_cast<int>(std::size(kMedicines));
    static const QStringList forms = {
        QStringLiteral("Tablet"), QStringLiteral("Capsule"),    QStringLiteral("Syrup"), QStringLiteral("Injection"),
        QStringLiteral("Drops"),  QStringLiteral("Suspension"), QStringLiteral("Cream"), QStringLiteral("Sachet"),
    };
    static const QList<int> strengths = {500, 250, 100, 50, 20, 10, 5, 125, 400, 1000};
    QStringList medicineNames;
    for (int i = 0; i < size.medicines; ++i) {
        const Medicine &m = kMedicines[i % baseCount];
        // The plain names first, then strength and form variants (repeating after all of them,
        // as real catalogues hold duplicates too).
        const int variant = (i / baseCount) % (static_cast<int>(forms.size() * strengths.size()) + 1);
        const QString name = variant == 0 ? QString::fromLatin1(m.name1)
                                          : QStringLiteral("%1 %2mg %3")
                                                .arg(QString::fromLatin1(m.name1))
                                                .arg(strengths[(variant - 1) % strengths.size()])
                                                .arg(forms[(variant - 1) / strengths.size()]);
        std::optional<QString> categoryId;
        if (number(0, 9) != 0 && !categoryIds.isEmpty())
            categoryId = QString::number(pick(categoryIds));
        medicine.add({name, QString::fromLatin1(m.name2), categoryId});
        medicineNames << name;
    }
    medicine.flush();

    {
        BatchInsert instruction(c, QStringLiteral("usage_instructions"), {QStringLiteral("instruction_text")});
        for (int i = 0; i < size.instructions; ++i) {
            const QString base = kInstructions[i % kInstructions.size()];
            instruction.add({i < kInstructions.size() ? base : QStringLiteral("%1 (%2)").arg(base).arg(i)});
        }
        instruction.flush();
    }

    const qint64 firstPrescription = c.idHighWater(QStringLiteral("prescriptions")) + 1;
    BatchInsert prescription(
        c, QStringLiteral("prescriptions"),
        QStringList{QStringLiteral("id"), QStringLiteral("patient_name"), QStringLiteral("age"),
                    QStringLiteral("weight"), QStringLiteral("visit_date"), QStringLiteral("diagnosis"),
                    QStringLiteral("bp"), QStringLiteral("temperature"), QStringLiteral("br"), QStringLiteral("rr"),
                    QStringLiteral("spo2"), QStringLiteral("complaint"), QStringLiteral("parhez")});
    BatchInsert item(c, QStringLiteral("prescription_items"),
                     QStringList{QStringLiteral("prescription_id"), QStringLiteral("medicine_name"),
                                 QStringLiteral("milligram"), QStringLiteral("qty"), QStringLiteral("morning"),
                                 QStringLiteral("noon"), QStringLiteral("afternoon"), QStringLiteral("night"),
                                 QStringLiteral("frequency"), QStringLiteral("timing"),
                                 QStringLiteral("usage_instruction")});
    const QDate firstDay(2024, 3, 20);
    QString lastVisit;
    qint64 lastDay = -1;
    for (int i = 0; i < size.prescriptions; ++i) {
        const qint64 day = i * 600LL / std::max(1, size.prescriptions);
        if (day != lastDay) {
            lastVisit = calendar::convertToShamsi(firstDay.addDays(day));
            lastDay = day;
        }
        // Drawn in the order the generator always drew them, so a clinic of the same size is the
        // same clinic.
        const QString id = QString::number(firstPrescription + i);
        const QString patient = pick(kPatients);
        const QString age = text(1, 85);
        const QString weight = text(8, 95);
        const QString diagnosis = pick(kDiagnoses);
        const QString systolic = text(100, 150);
        const QString bp = systolic + QLatin1Char('/') + text(60, 95);
        const QString whole = text(36, 39);
        const QString temperature = whole + QLatin1Char('.') + text(0, 9);
        const QString pulse = text(60, 110);
        const QString breaths = text(12, 24);
        const QString spo2 = text(92, 99);
        const QString complaint = pick(kComplaints);
        prescription.add({id, patient, age, weight, lastVisit, diagnosis, bp, temperature, pulse, breaths, spo2,
                          complaint, pick(kDiet)});
        static const QString strengths[] = {QStringLiteral("100mg"), QStringLiteral("250mg"), QStringLiteral("500mg"),
                                            QStringLiteral("650mg")};
        const int lines = number(1, 5);
        for (int l = 0; l < lines; ++l) {
            const QString morning = text(0, 1);
            const QString noon = text(0, 1);
            const QString night = text(0, 2);
            const QString dose = morning + QLatin1Char('-') + noon + QStringLiteral("-0-") + night;
            const QString medicineName = medicineNames.isEmpty() ? QStringLiteral("Paracetamol") : pick(medicineNames);
            const QString qty = text(1, 30);
            const QString timing = pick(kTimings);
            item.add({id, medicineName, strengths[l % 4], qty, morning, noon, numbers.at(0), night, dose, timing,
                      pick(kInstructions)});
        }
    }
    prescription.flush();
    item.flush();
    // A server's ids go on after the rows written with theirs.
    for (const char *table : {"categories", "medicines", "usage_instructions", "prescriptions"})
        c.setIdHighWater(QString::fromLatin1(table), QStringLiteral("id"), 0);
    // The generated prescriptions get their patients, as a clinic of the previous version does.
    DatabaseHelper::linkPrescriptionsToPatients(c);
    transaction.commit();
}

} // namespace kavoru::bench
