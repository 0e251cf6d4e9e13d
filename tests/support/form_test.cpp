/*
 * Qt Test fixture that points USERPROFILE at home() for the whole run and builds a new clinic
 * database before each test.
 */
#include "support/form_test.h"

#include "prescription/prescription_test_support.h"
#include "support/ui_test_support.h"

#include <QFile>

namespace kavoru::test {

void FormTest::makeClinic(const QString &path)
{
    createCatalogueClinic(path);
}

void FormTest::initTestCase()
{
    initUiTests();
    qputenv("USERPROFILE", QFile::encodeName(home()));
}

void FormTest::cleanupTestCase()
{
    // Removes the variable; its earlier value is not restored.
    qunsetenv("USERPROFILE");
}

void FormTest::init()
{
    // Pre-increment gives every test a different file name.
    m_db = m_env.path(QStringLiteral("clinic%1.db").arg(++m_clinic));
    makeClinic(m_db);
}

void FormTest::cleanup()
{
    closeOpenDialogs();
    afterEach();
}

} // namespace kavoru::test
