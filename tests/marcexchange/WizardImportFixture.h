#pragma once

#include "MarcToolsFixture.h"
#include "WizardRuns.h"

#include "marcexchange/MarcExchangeParam.h"
#include "support/TestProgramFolder.h"

#include <QTemporaryDir>

#include <memory>

// The import wizard's runs in the test program, on each backend and storage form: a program folder of
// the test's own, a folder for the files it imports, the wizard's stamps chosen for the test, and the
// wizard's choices forgotten after it.
class WizardImportTest : public MarcToolsTest
{
protected:
    void SetUp() override
    {
        MarcToolsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        program = std::make_unique<TestProgramFolder>();
        ASSERT_TRUE(dir.isValid());
        ChooseTestWizardStamps();
    }
    void TearDown() override
    {
        MarcExchangeParam = ExchangeParams();
        program.reset();
        MarcToolsTest::TearDown();
    }

    std::unique_ptr<TestProgramFolder> program;
    QTemporaryDir dir;
};
