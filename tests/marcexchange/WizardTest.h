#pragma once

#include "MarcToolsFixture.h"
#include "WizardRuns.h"

#include "marcexchange/MarcExchangeParam.h"
#include "marctools/MarcImportLog.h"

#include <QDir>
#include <QTemporaryDir>

#include <optional>

// The import wizard run in the test program, on both backends or on one only (its faults are the embedded
// disk's or the server's connection): the wizard's choices and its logs' folder made, every question
// answered Yes where it offers it (else OK), and the exchange's choices given back after the test.
class WizardTest : public MarcToolsTest
{
protected:
    WizardTest() = default; // both backends
    WizardTest(TestBackend only, const char* why)
        : m_only(only)
        , m_why(why)
    {
    }
    void SetUp() override
    {
        MarcToolsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (m_only && std::get<0>(GetParam()) != *m_only)
            GTEST_SKIP() << m_why;
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(MarcImportLog::TmpFolder());
        ChooseTestWizardStamps();
        messages->answerUnscriptedWith([](const MessagePrompt& box) {
            return box.offers(PromptAnswer::Yes) ? PromptAnswer::Yes : PromptAnswer::Ok;
        });
    }
    void TearDown() override
    {
        MarcExchangeParam = ExchangeParams();
        MarcToolsTest::TearDown();
    }

    QTemporaryDir dir; // the test's files

private:
    std::optional<TestBackend> m_only;
    const char* m_why = "";
};
