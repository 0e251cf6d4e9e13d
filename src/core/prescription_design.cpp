#include "core/prescription_design.h"

#include "core/calendar.h"
#include "core/preferences.h"
#include "core/seams.h"

#include <array>

namespace kavoru {
namespace {

const QString kErrorTitle = QStringLiteral("تېروتنه");
const QString kOk = QStringLiteral("ښه (OK)");
const QString kEmptyFormShort = QStringLiteral("مهرباني وکړئ معلومات ولیکئ.");
const QString kEmptyForm = QStringLiteral("مهرباني وکړئ د ناروغ نوم او دواګانې ولیکئ.");
const QString kSavedTitle = QStringLiteral("بریالی ثبت او ذخیره!");
const QString kSavePrefix = QStringLiteral("ستونزه په ثبت کې: ");
const QString kNewTitle = QStringLiteral("د نسخې ډیجیټل ټمپلیټ");
const QString kEditTitle = QStringLiteral("د نسخې ایډیټ او چاپ");
const QString kSaveAndPdf = QStringLiteral("ثبت او ډسکټاپ کې PDF ذخیره کول");
const QString kSavingShort = QStringLiteral("نسخه ثبتیږي او PDF جوړیږي...");
const QString kEmptyMedicineName = QStringLiteral("مهرباني وکړئ د دوا نوم ولیکئ یا انتخاب کړئ.");

const QColor kDesignTwoGreen(0x0C, 0x5C, 0x3D);
const QColor kSuccessGreen(0x10, 0x89, 0x3E);
const QColor kErrorRed(0xE8, 0x11, 0x23);
const QColor kToolkitRed(0xF4, 0x43, 0x36);

AddDialogTraits sharedAddDialog()
{
    AddDialogTraits t;
    t.title = QStringLiteral("دوا اضافه کول / Add Medicine");
    t.mgHint = QStringLiteral("ملیگرام (e.g. 500mg)");
    t.qtyHint = QStringLiteral("تعداد (Qty)");
    t.doseLabel = QStringLiteral("دوز (صبح - چاشت - دیگر - شب):");
    t.doseHints = {QStringLiteral("M"), QStringLiteral("N"), QStringLiteral("A"), QStringLiteral("N")};
    t.timingHint = QStringLiteral("وخت...");
    t.instructionHint = QStringLiteral("طریقه مصرف...");
    t.cancelText = QStringLiteral("لغوه");
    t.addText = QStringLiteral("اضافه کول");
    return t;
}

DesignTraits designOne()
{
    DesignTraits t;
    t.design = 1;
    t.storage.heldFields = prescriptionFieldColumns();
    t.storage.readsProfile = false;
    t.storage.loadedDose = LoadedDose::Frequency;
    t.storage.lineKeepsCounts = true;
    t.storage.storedCounts = StoredCounts::LineFields;
    t.dateStyle = VisitDateStyle::ShamsiDashed;
    t.pauseMs = 500;
    t.clearsVisitDate = true;
    t.okClosesEditedPage = false;
    t.errorTitle = kErrorTitle;
    t.emptyFormError = kEmptyFormShort;
    t.successTitle = QStringLiteral("بریالی!");
    t.successText = QStringLiteral("نسخه په ډسکټاپ کې خوندي شوه:\n");
    t.failurePrefix = QStringLiteral("ستونزه: ");
    t.successColor = kSuccessGreen;
    t.errorColor = kErrorRed;
    t.okText = kOk;
    t.newTitle = t.editTitle = QStringLiteral("پرمختللی ټمپلیټ ایډیټر (PowerPoint Style)");
    t.saveText = QStringLiteral("چاپ او ذخیره");
    t.saveIcon = QStringLiteral("print");
    t.saveColor = kSuccessGreen;
    t.overlayBlur = 0;
    t.overlayTint = QColor(0, 0, 0, 102);

    t.addDialog = sharedAddDialog();
    t.addDialog.choice = MedicineChoiceKind::SearchWithNewCheckbox;
    t.addDialog.title = QStringLiteral("دوا اضافه کول");
    t.addDialog.choiceHint = QStringLiteral("دوا ولټوئ (Auto Suggest)...");
    t.addDialog.mgHint = QStringLiteral("ملیگرام");
    t.addDialog.qtyHint = QStringLiteral("تعداد");
    t.addDialog.emptyNameError = kEmptyMedicineName;
    t.addDialog.addFailureTitle = QStringLiteral("ستونزه");
    t.addDialog.addFailurePrefix = QStringLiteral("دوا ثبت نشوه: ");
    return t;
}

DesignTraits designTwo()
{
    DesignTraits t;
    t.design = 2;
    t.storage.heldFields = {
        QStringLiteral("patient_name"), QStringLiteral("age"),   QStringLiteral("weight"),
        QStringLiteral("visit_date"),   QStringLiteral("diagnosis"), QStringLiteral("parhez"),
        QStringLiteral("bp"),           QStringLiteral("br"),    QStringLiteral("temperature"),
        QStringLiteral("rr"),           QStringLiteral("spo2"),
    };
    t.storage.upperCaseNameEn = true;
    t.storage.upperCaseSpecialtyEn = true;
    t.storage.loadedDose = LoadedDose::JoinedCounts;
    t.storage.lineKeepsCategory = true;
    t.storage.storedCounts = StoredCounts::SplitDose;
    t.storage.doseDefaults = {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                              QStringLiteral("0")};
    t.sampleHeader = {
        QStringLiteral("DR. WAHID NAWAR"),
        QStringLiteral("رنځوریار دوکتور وحید نوار"),
        QStringLiteral("INTERNAL MEDICINE SPECIALIST"),
        QStringLiteral("متخصص امراض داخله"),
        QStringLiteral("0700000000"),
        QStringLiteral("شفاخانه نمونه، کابل"),
    };
    t.errorTitle = kErrorTitle;
    t.emptyFormError = kEmptyForm;
    t.successTitle = kSavedTitle;
    t.successText = QStringLiteral(
        "نسخه په ډیټابیس کې ثبت شوه او PDF یې ستاسو په ډسکټاپ کې دلته خوندي شو:\n");
    t.failurePrefix = kSavePrefix;
    t.successColor = kDesignTwoGreen;
    t.errorColor = kToolkitRed;
    t.buttonColor = kDesignTwoGreen;
    t.okText = kOk;
    t.newTitle = kNewTitle;
    t.editTitle = kEditTitle;
    t.saveText = kSaveAndPdf;
    t.saveIcon = QStringLiteral("save");
    t.saveColor = kDesignTwoGreen;
    t.savingText = kSavingShort + QStringLiteral("\nلطفاً لږ انتظار وکړئ");
    t.savingTextColor = kDesignTwoGreen;
    t.overlayBlur = 4;
    t.overlayTint = QColor(0, 0, 0, 128);

    t.addDialog = sharedAddDialog();
    t.addDialog.choice = MedicineChoiceKind::SuggestionWithNewCheckbox;
    t.addDialog.choiceHint = QStringLiteral("دوا ولټوئ یا نوی نوم ولیکئ...");
    t.addDialog.emptyNameError = kEmptyMedicineName;
    t.addDialog.addColor = kDesignTwoGreen;
    return t;
}

DesignTraits designThree()
{
    DesignTraits t = designTwo();
    t.design = 3;
    t.storage.heldFields = {
        QStringLiteral("patient_name"), QStringLiteral("age"),  QStringLiteral("weight"),
        QStringLiteral("visit_date"),   QStringLiteral("complaint"), QStringLiteral("diagnosis"),
        QStringLiteral("bp"),           QStringLiteral("br"),   QStringLiteral("temperature"),
        QStringLiteral("rr"),
    };
    t.storage.upperCaseSpecialtyEn = false;
    t.storage.loadedDose = LoadedDose::Frequency;
    t.storage.loadedDoseDefault = QStringLiteral("1-0-0-1");
    t.storage.lineKeepsCategory = false;
    t.storage.doseDefaults = {QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0"),
                              QStringLiteral("1")};
    t.sampleHeader = {
        QStringLiteral("DR. NADIR KOHSAR"),
        QStringLiteral("ډاکټر نادر کوهسار"),
        QStringLiteral("Bariatric & Metabolic Surgeon"),
        QStringLiteral("فوق تخصص جراحی عمومی و لایپراسکوپی پیشرفته"),
        QStringLiteral("0700000000"),
        QStringLiteral("هرات، افغانستان"),
    };
    t.successText = QStringLiteral("نسخه په ډیټابیس کې ثبت شوه او PDF یې دلته خوندي شو:\n");
    t.successColor = kSuccessGreen;
    t.errorColor = kErrorRed;
    t.buttonColor.reset();
    t.saveColor = kSuccessGreen;
    t.savingText = kSavingShort;
    t.savingTextColor = QColor(0x1E, 0x29, 0x3B);
    t.overlayTint = QColor(0, 0, 0, 102);

    t.addDialog = sharedAddDialog();
    t.addDialog.choice = MedicineChoiceKind::SuggestionOrNewFields;
    t.addDialog.contentWidth = 480;
    t.addDialog.choiceHint = QStringLiteral("د دوا نوم ولیکئ او وټاکئ...");
    t.addDialog.singleDoseBox = true;
    t.addDialog.singleDoseHint = QStringLiteral("دوز (e.g. 1-0-0-1)");
    return t;
}

// Design Three's sheet with the dose of a loaded line read from its four counts, and no
// count taken for granted when the dose has fewer than four parts.
DesignTraits threeWithCounts(int design)
{
    DesignTraits t = designThree();
    t.design = design;
    t.storage.loadedDose = LoadedDose::JoinedCounts;
    t.storage.loadedDoseDefault.clear();
    t.storage.doseDefaults = {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                              QStringLiteral("0")};
    return t;
}

// The add-medicine dialog of the slate letterheads: the shared texts, the four dose boxes
// hinted with the times of day, a dark slate Add button.
AddDialogTraits slateDialog(MedicineChoiceKind choice, const QString &choiceHint)
{
    AddDialogTraits d = sharedAddDialog();
    d.choice = choice;
    d.choiceHint = choiceHint;
    d.doseHints = {QStringLiteral("صبح"), QStringLiteral("چاشت"), QStringLiteral("دیگر"),
                   QStringLiteral("شب")};
    d.addColor = QColor(0x1E, 0x29, 0x3B);
    return d;
}

DesignTraits designFour()
{
    DesignTraits t = threeWithCounts(4);
    // No English specialty on this sheet.
    t.sampleHeader = {
        QStringLiteral("DR. SAMIM ROSHAN"),
        QStringLiteral("داکتر صمیم روشان"),
        QString(),
        QStringLiteral("متخصص امراض داخله عمومی - اطفال"),
        QStringLiteral("0700000000"),
        QStringLiteral("شفاخانه ستوری"),
    };
    t.dateStyle = VisitDateStyle::ShamsiDashed;

    t.addDialog = slateDialog(MedicineChoiceKind::SuggestionDetectingNew,
                              QStringLiteral("دوا ولټوئ یا نوی نوم ولیکئ..."));
    t.addDialog.emptyNameError = kEmptyMedicineName;
    return t;
}

DesignTraits designSix()
{
    DesignTraits t = threeWithCounts(6);
    t.storage.readsCategories = false;
    t.dateStyle = VisitDateStyle::ShamsiSlashed;

    t.addDialog = slateDialog(MedicineChoiceKind::CatalogueDropDown, QStringLiteral("دوا انتخاب کړئ..."));
    return t;
}

DesignTraits designFive()
{
    DesignTraits t = threeWithCounts(5);
    t.storage.readsCategories = false;
    t.sampleHeader = {
        QStringLiteral("DR. SAMIM ROSHAN"),
        QStringLiteral("داکتر صمیم روشان"),
        QStringLiteral("Internal Medicine & Pediatric Specialist"),
        QStringLiteral("متخصص امراض داخله عمومی - اطفال"),
        QStringLiteral("0700 123 456"),
        QStringLiteral("شفاخانه حوزوی ستوری، مزارشریف"),
    };
    t.dateStyle = VisitDateStyle::ShamsiSlashed;
    const QColor darkBlue(0x1E, 0x3A, 0x8A);
    t.newTitle = t.editTitle = QStringLiteral("د نسخې عصري ټمپلیټ");
    t.saveText = QStringLiteral("ثبت او چاپ (Print)");
    t.saveIcon = QStringLiteral("print");
    t.saveColor = darkBlue;
    t.savingText = QStringLiteral("Saving the prescription and creating the PDF...");
    t.savingTextColor = darkBlue;
    t.overlayBlur = 5;
    t.overlayTint = QColor(0, 0, 0, 102);

    t.addDialog = sharedAddDialog();
    t.addDialog.choice = MedicineChoiceKind::CatalogueDropDown;
    t.addDialog.title = QStringLiteral("Add New Medicine");
    t.addDialog.titleColor = darkBlue;
    t.addDialog.choiceHint = QStringLiteral("Select Medicine...");
    t.addDialog.mgHint = QStringLiteral("Milligram (e.g. 500mg)");
    t.addDialog.qtyHint = QStringLiteral("Quantity (Qty)");
    t.addDialog.doseLabel = QStringLiteral("Dose (Morning - Noon - Afternoon - Night):");
    t.addDialog.timingHint = QStringLiteral("Timing...");
    t.addDialog.instructionHint = QStringLiteral("Instruction...");
    t.addDialog.cancelText = QStringLiteral("Cancel");
    t.addDialog.addText = QStringLiteral("Add to Rx");
    t.addDialog.addColor = darkBlue;
    return t;
}

} // namespace

const QStringList &prescriptionFieldColumns()
{
    static const QStringList columns = {
        QStringLiteral("patient_name"), QStringLiteral("age"),  QStringLiteral("weight"),
        QStringLiteral("visit_date"),   QStringLiteral("diagnosis"), QStringLiteral("bp"),
        QStringLiteral("temperature"),  QStringLiteral("br"),   QStringLiteral("rr"),
        QStringLiteral("spo2"),         QStringLiteral("complaint"), QStringLiteral("parhez"),
    };
    return columns;
}

const DesignTraits &designTraits(int design)
{
    static const std::array<DesignTraits, 6> table = {designOne(), designTwo(), designThree(),
                                                      designFour(), designFive(), designSix()};
    for (const DesignTraits &traits : table)
        if (traits.design == design)
            return traits;
    return table[1];
}

QString visitDate(VisitDateStyle style, const QDate &date, bool shamsi)
{
    const calendar::ShamsiDate s = calendar::toShamsi(date);
    const QString solar = QStringLiteral("%1/%2/%3").arg(s.year).arg(s.month).arg(s.day);
    const QString gregorian =
        QStringLiteral("%1-%2-%3").arg(date.year()).arg(date.month()).arg(date.day());
    switch (style) {
    case VisitDateStyle::ShamsiDashed:
        return QStringLiteral("%1-%2-%3").arg(s.year).arg(s.month).arg(s.day);
    case VisitDateStyle::ShamsiSlashed:
        return solar;
    case VisitDateStyle::BothByPreference:
        break;
    }
    return shamsi ? QStringLiteral("%1 (%2)").arg(solar, gregorian)
                  : QStringLiteral("%1 (%2)").arg(gregorian, solar);
}

QString todayVisitDate(VisitDateStyle style)
{
    const bool shamsi = style == VisitDateStyle::BothByPreference ? prefs::isShamsi() : true;
    return visitDate(style, seams::now().date(), shamsi);
}

} // namespace kavoru
