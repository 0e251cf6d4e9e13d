/*
 * Checks the interface texts in English, Pashto and Dari: which language a start chooses, how a
 * lookup behaves, whether the three text files are complete, and how failures read in the
 * right-to-left languages. The coverage test scans the program's own sources for text keys and
 * compares them with the loaded files, so it needs KAVORU_SOURCE_DIR to point at the source tree.
 * The selected language is shared by the whole process, which is why tests that switch it for a
 * moment pass false, to leave the stored choice alone. The two large tests gather their problems
 * in a list and fail once at the end, so one run shows them all.
 */
#include "core/failure.h"
#include "core/preferences.h"
#include "core/translations.h"
#include "support/test_support.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QtTest>

using namespace kavoru;

namespace {

QString sourceDir()
{
    return qEnvironmentVariable("KAVORU_SOURCE_DIR");
}

// Keys the code looks up: tr("key") and KV_TR_KEY("key") for keys kept in tables.
QSet<QString> keysUsedInCode()
{
    QSet<QString> keys;
    // The word boundary keeps functions whose names merely end in "tr" from matching. The literal
    // may be wrapped in QStringLiteral and must be a complete string of lower-case letters, digits
    // and underscores, so a key put together at run time is not seen. The raw string needs its own
    // delimiter because the pattern contains a bracket followed by a quote.
    static const QRegularExpression pattern(
        QStringLiteral(R"re((?:\btr|KV_TR_KEY)\(\s*(?:QStringLiteral\(\s*)?"([a-z0-9_]+)")re"));
    QDirIterator it(sourceDir() + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        auto matches = pattern.globalMatch(text);
        // The first capture is the key without its quotes. The set keeps one copy however often a
        // key is used.
        while (matches.hasNext())
            keys.insert(matches.next().captured(1));
    }
    return keys;
}

} // namespace

class TestTranslations : public QObject
{
    Q_OBJECT
private slots:
    void startLanguage_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        // Nothing stored and an empty stored text are different cases: the first starts in Dari,
        // the second counts as an unsupported language and gives English.
        QTest::newRow("first launch: Dari") << false << QString() << QStringLiteral("fa");
        QTest::newRow("stored Pashto") << true << QStringLiteral("ps") << QStringLiteral("ps");
        QTest::newRow("stored English") << true << QStringLiteral("en") << QStringLiteral("en");
        // Only the language part counts, so "fa_AF" is taken as "fa".
        QTest::newRow("stored with country") << true << QStringLiteral("fa_AF") << QStringLiteral("fa");
        QTest::newRow("unsupported: English") << true << QStringLiteral("de") << QStringLiteral("en");
        QTest::newRow("empty text: English") << true << QString() << QStringLiteral("en");
    }
    void startLanguage()
    {
        QFETCH(bool, stored);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        test::TestEnvironment env;
        // Without this call the preference stays absent, which is the first-launch case.
        if (stored)
            prefs::setLocale(value);
        QCOMPARE(i18n::chooseStartLanguage(prefs::locale()), expected);
    }

    void resolvedLocaleAndDirection()
    {
        // Pashto borrows the Dari locale, while the language itself remains "ps" for the lookup of
        // texts.
        QCOMPARE(i18n::resolvedLocale("ps"), QStringLiteral("fa"));
        QCOMPARE(i18n::resolvedLocale("fa"), QStringLiteral("fa"));
        QCOMPARE(i18n::resolvedLocale("en"), QStringLiteral("en"));
        QVERIFY(i18n::isRightToLeft("ps"));
        QVERIFY(i18n::isRightToLeft("fa"));
        QVERIFY(!i18n::isRightToLeft("en"));
    }

    void lookupAndPersistence()
    {
        test::TestEnvironment env;
        // The spy must exist before the language changes, since it records only signals sent after
        // it was connected.
        QSignalSpy changed(i18n::Notifier::instance(), &i18n::Notifier::languageChanged);
        i18n::setLanguage(QStringLiteral("ps"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(i18n::currentLanguage(), QStringLiteral("ps"));
        QCOMPARE(prefs::locale().value_or(QString()), QStringLiteral("ps"));
        QVERIFY(i18n::tr("app_title").size() > 0);
        // A missing text would come back as the key, so any other result proves that a text was
        // found.
        QVERIFY(i18n::tr("cancel") != QStringLiteral("cancel"));
        // A key without a text shows the key itself.
        QCOMPARE(i18n::tr("no_such_key_anywhere"), QStringLiteral("no_such_key_anywhere"));
        // With false the language changes for this run only, so the preference below still holds
        // "ps" from the first call.
        i18n::setLanguage(QStringLiteral("en"), false);
        QCOMPARE(prefs::locale().value_or(QString()), QStringLiteral("ps"));
    }

    // Every key the code uses has a text in all three languages, the three files hold the
    // same keys, and Pashto and Dari are not English copies.
    void coverage()
    {
        // Without the variable the scan would look in "/src" and probably find nothing.
        QVERIFY2(!sourceDir().isEmpty(), "KAVORU_SOURCE_DIR is not set");
        const QSet<QString> used = keysUsedInCode();
        // Proves that the scan works. With a wrong folder or a broken pattern the set would be
        // empty and the loops over it would pass without checking anything.
        QVERIFY(used.contains(QStringLiteral("app_title")));

        // Language, then key, then text.
        QHash<QString, QHash<QString, QString>> files;
        for (const char *lang : {"en", "ps", "fa"})
            files.insert(QString::fromLatin1(lang), i18n::loadTexts(QString::fromLatin1(lang)));
        const QSet<QString> enKeys(files["en"].keyBegin(), files["en"].keyEnd());
        QVERIFY(enKeys.size() > 200);

        QStringList problems;
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            const QSet<QString> keys(it->keyBegin(), it->keyEnd());
            // Text of nothing but blanks counts as missing, because the user would see an empty
            // label.
            for (const QString &key : used)
                if (it->value(key).trimmed().isEmpty())
                    problems << it.key() + QStringLiteral(": no text for ") + key;
            // The difference is taken in both directions, since each finds only the keys that one
            // side lacks. For English itself both are empty.
            for (const QString &key : enKeys - keys)
                problems << it.key() + QStringLiteral(": missing ") + key;
            for (const QString &key : keys - enKeys)
                problems << it.key() + QStringLiteral(": only here ") + key;
            // A line break is a real one: an escape written twice would show as "\n".
            for (auto text = it->cbegin(); text != it->cend(); ++text)
                if (text->contains(QLatin1String("\\n")))
                    problems << it.key() + QStringLiteral(": a written-out \\n in ") + text.key();
        }
        int copies = 0;
        // Each language counts separately, so a single name left in Latin letters in both files
        // already uses up the limit of two.
        for (const QString &key : enKeys)
            for (const char *lang : {"ps", "fa"})
                if (files[QString::fromLatin1(lang)].value(key) == files["en"].value(key))
                    ++copies;
        // The program's own Latin name may stay as it is; everything else is translated.
        QVERIFY2(copies <= 2, qPrintable(QStringLiteral("%1 texts copied from English").arg(copies)));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    // Each cause of a failure has its own text in Pashto and Dari, without the engine's English:
    // the engine's text only follows on a details line, as one left-to-right run, and a path
    // in a right-to-left sentence is one too, so the sentence keeps its order and full stop.
    void failureTexts()
    {
        // Holds English words and a path, so any part of it that leaks into the translated
        // sentence is caught by the word check below.
        const QString engineText = QStringLiteral("database is locked (C:\\Clinic\\clinic.db)");
        // The list is kept by hand: a cause added to the enum is tested only once it is added here
        // too.
        const FailureCause causes[] = {
            FailureCause::Unexpected,
            FailureCause::Busy,
            FailureCause::ReadOnly,
            FailureCause::DiskFull,
            FailureCause::Damaged,
            FailureCause::NotAClinic,
            FailureCause::MissingColumn,
            FailureCause::CannotOpen,
            FailureCause::ServerUnreachable,
            FailureCause::AccessDenied,
            FailureCause::NotFound,
            FailureCause::FileAccess,
            FailureCause::FileFormat,
            FailureCause::EmptyFile,
            FailureCause::KeptReadOnly,
            FailureCause::DatabaseMissing,
            FailureCause::WrongEncoding,
            FailureCause::TlsUnavailable,
            FailureCause::CertificateUntrusted,
            FailureCause::CertificateChanged,
            FailureCause::ServerShuttingDown,
        };
        // Latin words a translated text may hold: the names of file kinds.
        static const QRegularExpression latinWord(QStringLiteral("[A-Za-z][A-Za-z0-9-]*"));
        // Digits and hyphens belong to a word in the pattern above, so "UTF-8" is found as one
        // word and matches its entry here.
        const QStringList allowed = {QStringLiteral("CSV"), QStringLiteral("UTF-8")};
        QStringList problems;
        QSet<QString> seen;
        for (const char *lang : {"ps", "fa"}) {
            i18n::setLanguage(QString::fromLatin1(lang), false);
            for (const FailureCause cause : causes) {
                const Failure failure{cause, engineText};
                const QString text = failure.message();
                const QString where = QString::fromLatin1(lang) + QStringLiteral(": ")
                                      + QString::fromLatin1(failureMessageKey(cause)) + QStringLiteral(": ");
                // The language goes in front so that equal texts in Pashto and Dari count as two.
                // If two causes shared a text within one language, the set would end up smaller
                // than twice the number of causes.
                seen.insert(QString::fromLatin1(lang) + text);
                auto words = latinWord.globalMatch(text);
                while (words.hasNext()) {
                    const QString word = words.next().captured();
                    if (!allowed.contains(word))
                        problems << where + QStringLiteral("English word ") + word;
                }
                // U+002E is the full stop and U+061F the Arabic question mark. A sentence may end
                // with either.
                if (!text.endsWith(QChar(0x002E)) && !text.endsWith(QChar(0x061F)))
                    problems << where + QStringLiteral("does not end with its full stop");
                const QString withDetails = failure.messageWithDetails();
                // The first line must be the plain message, and the text must end with the
                // engine's words between U+2066 and U+2069, the left-to-right isolate and its end.
                // Without them the brackets and backslashes of the path could jump about in a
                // right-to-left paragraph.
                if (withDetails.section(QLatin1Char('\n'), 0, 0) != text
                    || !withDetails.endsWith(QChar(0x2066) + engineText + QChar(0x2069)))
                    problems << where + QStringLiteral("details not on their own isolated line");
            }
            const QString backup = QStringLiteral("/home/doc/Backups/clinic-1a2b3c4d-2026-12-15.db");
            const QString damaged = damagedClinicMessage(backup);
            // The path is shown with the separators of the platform, so the expected text converts
            // it as well before looking for it.
            if (!damaged.contains(QChar(0x2066) + QDir::toNativeSeparators(backup) + QChar(0x2069)))
                problems << QString::fromLatin1(lang) + QStringLiteral(": backup path not one left-to-right run");
        }
        // Back to English, so that tests run later in this process do not inherit Dari.
        i18n::setLanguage(QStringLiteral("en"), false);
        // Fifteen causes, fifteen different texts in each language.
        QCOMPARE(seen.size(), 2 * int(std::size(causes)));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestTranslations)
#include "test_translations.moc"
