#pragma once

#include "support/TestDatabase.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

// Runs what the launch starts and acts on the modal dialog it shows (nullptr when none showed);
// the dialog is closed afterwards if the action left it open.
void WithModalDialog(const std::function<void()>& launch, const std::function<void(QDialog*)>& act);

// The property-number repair job through its window, chosen by name and started as the Start button
// starts it, run to its end: every message box gets the answer given where it offers it, OK otherwise.
// What the child programs of the kill and power-cut tests run.
void RunPropNoJobInWindow(short answer);

// The copies the lines of the property-number job's success log name as converted, sorted: each line
// naming a copy, less one for each line that says a copy named was not converted (a copy is named ahead
// of its commit). The lines given are those a run wrote whole.
QStringList ConvertedNamedIn(const QStringList& lines);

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
