#pragma once

#include "support/TestDatabase.h"

#include <QDialog>
#include <QString>

#include <functional>

// Runs what the launch starts and acts on the modal dialog it shows (nullptr when none showed);
// the dialog is closed afterwards if the action left it open.
void WithModalDialog(const std::function<void()>& launch, const std::function<void(QDialog*)>& act);

// A tool that only records its openings, for launchers whose real tool lives elsewhere.
class StubTool : public QDialog
{
public:
    explicit StubTool(int* openings)
        : m_openings(openings)
    {
    }
    int exec() override
    {
        ++*m_openings;
        return QDialog::Rejected;
    }

private:
    int* m_openings;
};

// The program started on a database of each backend, without the main window: the tools are
// shown directly. The PostgreSQL run is skipped without a test server.
class ProgramOnBackendTest : public BackendTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    void execute(const QString& sql);
    QString scalar(const QString& sql);
    // The first column of a select, every row, as text.
    QStringList column(const QString& sql);
};
