#include "clinic_generator.h"

#include "core/calendar.h"
#include "data/database_helper.h"

#include <QDate>
#include <QStringList>

#include <random>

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

    db::Connection c = DatabaseHelper::openClinicDatabase(path);
    const QString record = DatabaseHelper::hashPassword(password);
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

    db::Statement category = c.prepareInsert(QStringLiteral("INSERT INTO categories (name) VALUES (?)"));
    QVector<qint64> categoryIds;
    for (int i = 0; i < size.categories; ++i) {
        const QString base = kCategories[i % kCategories.size()];
        category.bind(1, i < kCategories.size() ? base : QStringLiteral("%1 %2").arg(base).arg(i));
        category.run();
        categoryIds.append(category.insertedId());
        category.reset();
    }

    db::Statement medicine =
        c.prepare(QStringLiteral("INSERT INTO medicines (name_1, name_2, category_id) VALUES (?, ?, ?)"));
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
        medicine.bind(1, name).bind(2, QString::fromLatin1(m.name2));
        if (number(0, 9) == 0 || categoryIds.isEmpty())
            medicine.bindNull(3);
        else
            medicine.bind(3, pick(categoryIds));
        medicine.run();
        medicine.reset();
        medicineNames << name;
    }

    db::Statement instruction =
        c.prepare(QStringLiteral("INSERT INTO usage_instructions (instruction_text) VALUES (?)"));
    for (int i = 0; i < size.instructions; ++i) {
        const QString base = kInstructions[i % kInstructions.size()];
        instruction.bind(1, i < kInstructions.size() ? base : QStringLiteral("%1 (%2)").arg(base).arg(i));
        instruction.run();
        instruction.reset();
    }

    db::Statement prescription = c.prepareInsert(
        QStringLiteral("INSERT INTO prescriptions (patient_name, age, weight, visit_date, diagnosis, bp, "
                       "temperature, br, rr, spo2, complaint, parhez) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    db::Statement item = c.prepare(
        QStringLiteral("INSERT INTO prescription_items (prescription_id, medicine_name, milligram, qty, morning, "
                       "noon, afternoon, night, frequency, timing, usage_instruction) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const QDate firstDay(2024, 3, 20);
    for (int i = 0; i < size.prescriptions; ++i) {
        const QDate visit = firstDay.addDays(i * 600LL / std::max(1, size.prescriptions));
        prescription.bind(1, pick(kPatients))
            .bind(2, QString::number(number(1, 85)))
            .bind(3, QString::number(number(8, 95)))
            .bind(4, calendar::convertToShamsi(visit))
            .bind(5, pick(kDiagnoses))
            .bind(6, QStringLiteral("%1/%2").arg(number(100, 150)).arg(number(60, 95)))
            .bind(7, QStringLiteral("%1.%2").arg(number(36, 39)).arg(number(0, 9)))
            .bind(8, QString::number(number(60, 110)))
            .bind(9, QString::number(number(12, 24)))
            .bind(10, QString::number(number(92, 99)))
            .bind(11, pick(kComplaints))
            .bind(12, pick(kDiet));
        prescription.run();
        const qint64 id = prescription.insertedId();
        prescription.reset();
        const int lines = number(1, 5);
        for (int l = 0; l < lines; ++l) {
            const QStringList dose = {QString::number(number(0, 1)), QString::number(number(0, 1)), QStringLiteral("0"),
                                      QString::number(number(0, 2))};
            item.bind(1, id)
                .bind(2, medicineNames.isEmpty() ? QStringLiteral("Paracetamol") : pick(medicineNames))
                .bind(3, QStringLiteral("%1mg").arg(QList<int>{100, 250, 500, 650}[l % 4]))
                .bind(4, QString::number(number(1, 30)))
                .bind(5, dose[0])
                .bind(6, dose[1])
                .bind(7, dose[2])
                .bind(8, dose[3])
                .bind(9, dose.join(QLatin1Char('-')))
                .bind(10, pick(kTimings))
                .bind(11, pick(kInstructions));
            item.run();
            item.reset();
        }
    }
    // The generated prescriptions get their patients, as a clinic of the previous version does.
    DatabaseHelper::linkPrescriptionsToPatients(c);
    transaction.commit();
}

} // namespace kavoru::bench
