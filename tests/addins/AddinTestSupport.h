#pragma once

#include "support/ScriptedMessages.h"
#include "support/TestProgramFolder.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The test component library (classes OstrelTest.Recorder and OstrelTest.Counter) and the helper
// program that records its arguments.
QString TestComponentFile();
QString RecordArgsProgram();

constexpr const char* kTestLibGuid = "{6E1F2A10-4C3B-4D5E-9F80-1A2B3C4D5E6F}";
constexpr const char* kRecorderGuid = "{6E1F2A11-4C3B-4D5E-9F80-1A2B3C4D5E6F}";
constexpr const char* kCounterGuid = "{6E1F2A12-4C3B-4D5E-9F80-1A2B3C4D5E6F}";

// The component calls recorded so far ("create Recorder", "Recorder.Open(a|<>)"), and forgetting them.
QStringList ComponentCalls();
void ForgetComponentCalls();

// A registry of its own, an empty gAddins and a program folder with an "addins" folder, for one
// test; scripted message boxes answer every box.
class AddinTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    QString addinsFolder() const { return program.path() + QStringLiteral("/addins"); }
    // Writes <addins>/<folder>/addin.xml and, when component is given, the test component library
    // under that name in the same folder. Returns the add-in's folder.
    QString writeAddin(const QString& folder, const QString& xml, const QString& component = QString()) const;
    // A copy of the test component library at a path below the program folder.
    QString copyComponent(const QString& relativePath) const;
    // Waits until the helper program wrote its record, and reads it.
    QJsonObject waitForRecord(const QString& file) const;

    TestProgramFolder program;
    QTemporaryDir registryFolder;
    ScriptedMessages messages;
};

// One registry value read under HKEY_CLASSES_ROOT ("" when missing).
QString ClassesRootText(const QString& section, const QString& valueName = QString());
bool ClassesRootKeyExists(const QString& section);
