#pragma once

#include "support/test_support.h"

#include <QObject>
#include <QString>

namespace kavoru::test {

// The fixture the prescription form tests share: folders of their own (a home whose Desktop
// receives the PDFs), a new clinic file for every test function (made by makeClinic()), and
// whatever a failed test left open closed after it. A test class derives from it and keeps
// only its own test functions.
class FormTest : public QObject
{
    Q_OBJECT
protected:
    // The clinic file of the running test function.
    QString m_db;
    TestEnvironment m_env;
    // Clinic files made so far (numbers them).
    int m_clinic = 0;

    QString home() const { return m_env.path(QStringLiteral("home")); }
    QString outputFolder() const { return home() + QStringLiteral("/Desktop/Velmora_Prescriptions"); }

    // Makes the clinic file at `path`: the designs' test catalogue unless a test says otherwise.
    virtual void makeClinic(const QString &path);
    // Run after each test function, once its dialogs are closed.
    virtual void afterEach() { }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
};

} // namespace kavoru::test
