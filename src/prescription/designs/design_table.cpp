// The prescription designs the program offers: one entry per design. A new design is one more
// entry here, with its sheet made from the sheet kit.
#include "prescription/designs/design_registry.h"

#include "prescription/designs/one/design_one_screen.h"
#include "prescription/designs/design_five_screen.h"
#include "prescription/designs/prescription_sheet_four.h"
#include "prescription/designs/prescription_sheet_six.h"
#include "prescription/designs/prescription_sheet_three.h"
#include "prescription/designs/prescription_sheet_two.h"

namespace kavoru::ui {
namespace {

// These strings are constructed during static initialisation, so builtInDesigns() must not be
// called from a static initialiser in another source file.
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
const QColor kSlate(0x1E, 0x29, 0x3B);

// The shared form screen's sheets, made by the design's sheet class.
template <typename Sheet> DesignSheetFactory sheets()
{
    // `Sheet` must derive from PrescriptionSheet and be constructible from a draft and a page
    // number alone. PrescriptionSheetFive also needs a size and a use, so it cannot be made here.
    return [](PrescriptionDraft *draft, int page) -> PrescriptionSheet * { return new Sheet(draft, page); };
}

// A design with a screen class of its own.
template <typename Screen> DesignScreenFactory screen()
{
    // DesignRegistry::create() tests `screen` before anything else, so an entry that uses this
    // never reaches the shared form screen.
    return
        [](const DesignEntry &entry, const QString &dbPath, std::optional<qint64> prescriptionId,
           QWidget *parent) -> PrescriptionDesignScreen * { return new Screen(entry, dbPath, prescriptionId, parent); };
}

// Returns a fresh set of texts on each call, which a design then adjusts. Designs built from
// another design call this again, so that the other's choice kind, width, colours and dose box do
// not carry over.
AddDialogTraits sharedAddDialog()
{
    AddDialogTraits t;
    t.title = QStringLiteral("دوا اضافه کول / Add Medicine");
    t.mgHint = QStringLiteral("ملیگرام (e.g. 500mg)");
    t.qtyHint = QStringLiteral("تعداد (Qty)");
    t.doseLabel = QStringLiteral("دوز (صبح - چاشت - دیگر - شب):");
    // One hint per box, in the order of doseLabel: morning, noon, afternoon, night. The two N
    // hints, noon and night, differ only by position.
    t.doseHints = {QStringLiteral("M"), QStringLiteral("N"), QStringLiteral("A"), QStringLiteral("N")};
    t.timingHint = QStringLiteral("وخت...");
    t.instructionHint = QStringLiteral("طریقه مصرف...");
    t.cancelText = QStringLiteral("لغوه");
    t.addText = QStringLiteral("اضافه کول");
    return t;
}

// The add-medicine dialog of the slate letterheads: the shared texts, the four dose boxes
// hinted with the times of day, a dark slate Add button.
AddDialogTraits slateDialog(MedicineChoiceKind choice, const QString &choiceHint)
{
    AddDialogTraits d = sharedAddDialog();
    d.choice = choice;
    d.choiceHint = choiceHint;
    // Must keep the order of doseLabel, or a dose would be typed under the wrong time of day.
    d.doseHints = {QStringLiteral("صبح"), QStringLiteral("چاشت"), QStringLiteral("دیگر"), QStringLiteral("شب")};
    d.addColor = kSlate;
    return d;
}

// The free layout.
DesignEntry designOne()
{
    DesignEntry e;
    e.number = 1;
    e.name = QStringLiteral("Design One");
    e.screen = screen<PrescriptionFormScreen>();

    DesignTraits &t = e.traits;
    // The cast selects only the DesignRules part of the traits, so the assignment replaces all the
    // rules together and leaves the texts and colours alone.
    static_cast<DesignRules &>(t) = designOneRules();
    t.errorTitle = kErrorTitle;
    t.emptyFormError = kEmptyFormShort;
    t.successTitle = QStringLiteral("بریالی!");
    // Ends with a colon and a line break, so text appended to it starts on its own line.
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
    // With no blur, the tint alone sets the page back: black at alpha 102 of 255, which is 40 %.
    t.overlayTint = QColor(0, 0, 0, 102);

    // The shared texts come first, because this assignment replaces the whole dialog; the lines
    // below then change single fields.
    t.addDialog = sharedAddDialog();
    t.addDialog.choice = MedicineChoiceKind::SearchWithNewCheckbox;
    t.addDialog.title = QStringLiteral("دوا اضافه کول");
    t.addDialog.choiceHint = QStringLiteral("دوا ولټوئ (Auto Suggest)...");
    t.addDialog.mgHint = QStringLiteral("ملیگرام");
    t.addDialog.qtyHint = QStringLiteral("تعداد");
    t.addDialog.emptyNameError = kEmptyMedicineName;
    t.addDialog.addFailureTitle = QStringLiteral("ستونزه");
    t.addDialog.addFailurePrefix = QStringLiteral("دوا ثبت نشوه: ");
    return e;
}

// The default design: the green letterhead.
DesignEntry designTwo()
{
    // Design Three starts from a copy of this entry, and Four, Five and Six start from Three. A
    // value changed here therefore reaches each of them that does not set its own; errorTitle,
    // successTitle and okText, for example, are set nowhere later.
    DesignEntry e;
    e.number = 2;
    e.name = QStringLiteral("Design Two");
    e.sheet = sheets<PrescriptionSheetTwo>();
    // Each captured region takes in the page's 10 above and 40 below the sheet.
    e.capture = {10, 40};

    DesignTraits &t = e.traits;
    static_cast<DesignRules &>(t) = designTwoRules();
    // The values are positional: name in English, name in local script, specialty in English,
    // specialty in local script, telephone, address. A design without one of them passes an empty
    // string to keep the rest in place.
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
    t.successText = QStringLiteral("نسخه په ډیټابیس کې ثبت شوه او PDF یې ستاسو په ډسکټاپ کې دلته خوندي شو:\n");
    t.failurePrefix = kSavePrefix;
    t.successColor = kDesignTwoGreen;
    t.errorColor = kToolkitRed;
    // showDesignMessage() uses this for both outcomes, so an error message has a red title above a
    // green button.
    t.buttonColor = kDesignTwoGreen;
    t.okText = kOk;
    t.newTitle = kNewTitle;
    t.editTitle = kEditTitle;
    t.saveText = kSaveAndPdf;
    t.saveIcon = QStringLiteral("save");
    t.saveColor = kDesignTwoGreen;
    // Two lines: the short text that Design Three later uses alone, then a request to wait.
    t.savingText = kSavingShort + QStringLiteral("\nلطفاً لږ انتظار وکړئ");
    t.savingTextColor = kDesignTwoGreen;
    t.overlayBlur = 4;
    // Alpha 128 of 255 is about 50 % black, a little darker than the 102 of the other designs.
    t.overlayTint = QColor(0, 0, 0, 128);

    t.addDialog = sharedAddDialog();
    t.addDialog.choice = MedicineChoiceKind::SuggestionWithNewCheckbox;
    t.addDialog.choiceHint = QStringLiteral("دوا ولټوئ یا نوی نوم ولیکئ...");
    t.addDialog.emptyNameError = kEmptyMedicineName;
    t.addDialog.addColor = kDesignTwoGreen;
    return e;
}

// The black-on-white letterhead with the Rx table.
DesignEntry designThree()
{
    // Kept from Design Two are the error title, the empty form message, the success title, the
    // failure prefix, the OK text, both page titles, the save text and icon, and the blur of 4.
    // What differs is set below.
    DesignEntry e = designTwo();
    e.number = 3;
    e.name = QStringLiteral("Design Three");
    e.sheet = sheets<PrescriptionSheetThree>();
    // Clears the 10 above and 40 below that came with the copy of Design Two.
    e.capture = {};

    DesignTraits &t = e.traits;
    // Replaces the rules copied from Design Two as a whole, so none of them remains by accident.
    static_cast<DesignRules &>(t) = designThreeRules();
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
    // Drops Design Two's green. With no value, showDesignMessage() gives the button the title's
    // colour: green after a success, red after an error.
    t.buttonColor.reset();
    t.saveColor = kSuccessGreen;
    t.savingText = kSavingShort;
    t.savingTextColor = kSlate;
    t.overlayTint = QColor(0, 0, 0, 102);

    // Starts again from the shared dialog; otherwise Design Two's green Add button and its empty
    // name message would stay.
    t.addDialog = sharedAddDialog();
    t.addDialog.choice = MedicineChoiceKind::SuggestionOrNewFields;
    t.addDialog.contentWidth = 480;
    t.addDialog.choiceHint = QStringLiteral("د دوا نوم ولیکئ او وټاکئ...");
    // The whole dose goes into one box, with the four times of day joined by hyphens: 1-0-0-1 is
    // one in the morning and one at night.
    t.addDialog.singleDoseBox = true;
    t.addDialog.singleDoseHint = QStringLiteral("دوز (e.g. 1-0-0-1)");
    return e;
}

// The slanted teal and red letterhead with the ruled Rx table.
DesignEntry designFour()
{
    // Copies Design Three, including its empty capture, its message colours and the unset
    // buttonColor.
    DesignEntry e = designThree();
    e.number = 4;
    e.name = QStringLiteral("Design Four");
    e.sheet = sheets<PrescriptionSheetFour>();

    DesignTraits &t = e.traits;
    static_cast<DesignRules &>(t) = designFourRules();
    // No English specialty on this sheet.
    t.sampleHeader = {
        QStringLiteral("DR. SAMIM ROSHAN"),
        QStringLiteral("داکتر صمیم روشان"),
        QString(),
        QStringLiteral("متخصص امراض داخله عمومی - اطفال"),
        QStringLiteral("0700000000"),
        QStringLiteral("شفاخانه ستوری"),
    };
    // slateDialog() builds on the shared dialog, so Design Three's width of 480 and its single
    // dose box are gone and the four dose boxes are back.
    t.addDialog =
        slateDialog(MedicineChoiceKind::SuggestionDetectingNew, QStringLiteral("دوا ولټوئ یا نوی نوم ولیکئ..."));
    // slateDialog() leaves this message unset, so it has to follow the call.
    t.addDialog.emptyNameError = kEmptyMedicineName;
    t.savingCardSmallCorners = true;
    return e;
}

// The modern sheet that follows the window's width, with its own screen.
DesignEntry designFive()
{
    DesignEntry e = designThree();
    e.number = 5;
    e.name = QStringLiteral("Design Five");
    // Removes Design Three's sheet factory that came with the copy; otherwise the entry would
    // offer a sheet that is not Design Five's.
    e.sheet = {};
    // Design Five's sheet is resized with the window, so its own screen makes the sheets and
    // passes them the current size.
    e.screen = screen<PrescriptionFormScreenFive>();

    DesignTraits &t = e.traits;
    static_cast<DesignRules &>(t) = designFiveRules();
    t.sampleHeader = {
        QStringLiteral("DR. SAMIM ROSHAN"),
        QStringLiteral("داکتر صمیم روشان"),
        QStringLiteral("Internal Medicine & Pediatric Specialist"),
        QStringLiteral("متخصص امراض داخله عمومی - اطفال"),
        QStringLiteral("0700 123 456"),
        QStringLiteral("شفاخانه حوزوی ستوری، مزارشریف"),
    };
    // Shared by the save button, the saving text, the dialog title and the Add button. The message
    // titles keep Design Three's green and red.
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
    // The dose hints are not replaced: the shared M, N, A, N already match this English label.
    t.addDialog.doseLabel = QStringLiteral("Dose (Morning - Noon - Afternoon - Night):");
    t.addDialog.timingHint = QStringLiteral("Timing...");
    t.addDialog.instructionHint = QStringLiteral("Instruction...");
    t.addDialog.cancelText = QStringLiteral("Cancel");
    t.addDialog.addText = QStringLiteral("Add to Rx");
    t.addDialog.addColor = darkBlue;
    return e;
}

// The classic dark-slate letterhead with the catalogue-only drop-down.
DesignEntry designSix()
{
    // Only the name, number, sheet, rules, dialog and saving card change below; the sample header
    // and the other texts and colours remain those of Design Three.
    DesignEntry e = designThree();
    e.number = 6;
    e.name = QStringLiteral("Design Six");
    e.sheet = sheets<PrescriptionSheetSix>();

    DesignTraits &t = e.traits;
    static_cast<DesignRules &>(t) = designSixRules();
    t.addDialog = slateDialog(MedicineChoiceKind::CatalogueDropDown, QStringLiteral("دوا انتخاب کړئ..."));
    // Set here as well as in Design Four, because this entry is copied from Design Three, which
    // does not set it.
    t.savingCardSmallCorners = true;
    return e;
}

} // namespace

QList<DesignEntry> builtInDesigns()
{
    // This order is the one entries() and designs() report. Numbers must be unique, since find()
    // stops at the first match, and kDefaultDesign must be among them. Each function returns its
    // own copy, so changes made for a later design do not touch an earlier one.
    return {designOne(), designTwo(), designThree(), designFour(), designFive(), designSix()};
}

} // namespace kavoru::ui
