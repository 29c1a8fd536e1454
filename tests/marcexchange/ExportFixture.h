#pragma once

#include "marcexchange/ExportWriter.h"
#include "support/ModuleWindowTest.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <deque>
#include <functional>

class WizardStep;

// Plays the operator at the wizard's steps, one after the other as they come up: each play works
// the step it names and ends with one of its buttons (or its close box). A step that does not come
// up fails the test, and the wizard is then left by its close box.
class WizardPlayer : public QObject
{
    Q_OBJECT

public:
    using Play = std::function<void(WizardStep&)>;

    WizardPlayer& then(const QString& stepName, Play play);
    // Starts playing; call it just before the command that opens the wizard.
    void start();
    int remaining() const { return int(m_plays.size()); }
    QStringList played() const { return m_played; }

private:
    void poll();

    std::deque<std::pair<QString, Play>> m_plays;
    QStringList m_played;
    int m_waits = 0;
};

// What a recording writer was given, for the test to read after the run.
struct WriterLog
{
    QStringList opened; // the chosen file of each run
    QStringList records; // every record number it was asked to write
    int closed = 0;
    int dropped = 0; // the files closed without being put in place (a run a fault stopped)
    QString closeWindowAt; // the record during whose writing the operator closes step 6
    QString failAt; // a record whose work fails
    QString stopAt; // a record whose file the disk does not take: the run stops
    std::function<void(const QString& recno)> atRecord; // what happens elsewhere while a record is written
    QWidget* window = nullptr; // step 6, for the close
    KeySelection selection; // the records in place of the frame's own, when it names a table
};

// A writer that records what the run gives it, creates the chosen file empty and writes nothing.
class RecordingWriter : public MarcExportWriter
{
public:
    explicit RecordingWriter(WriterLog& log)
        : m_log(log)
    {
    }
    bool openFiles(const QString& chosenFile) override;
    KeySelection recordSelection() const override;
    short writeRecord(const QString& recno) override;
    void closeFiles() override;
    void dropFiles() override;

private:
    WriterLog& m_log;
};

// The real main window on a fresh database with the export wizard registered, the index parameters
// loaded, a recording writer for both formats and the route file, locations and records a test
// writes.
class ExportWizardTest : public ModuleWindowTest
{
protected:
    explicit ExportWizardTest(TestBackend backend = TestBackend::Sqlite)
        : ModuleWindowTest(backend)
    {
    }
    void SetUp() override;
    void TearDown() override;

    // Writes BM_MarcIDX.ini (GBK) into the program's CFG/BM/BaseParam folder.
    void writeRouteFile(const QString& text);
    // Adds holding locations (code, name) and reloads the caches.
    void addLocations(const QList<std::pair<QString, QString>>& locations);
    // Adds bibliographic headers: CNMARC, "审校", the number range and date given.
    void addRecords(int first, int last, const QString& cataDate = QStringLiteral("2024-01-01"));
    // Opens the wizard through the main menu; returns after it has been unloaded.
    void runWizardFromMenu();
    // The steps are deleted once the wizard has returned.
    static void settle();

    WriterLog writerLog;
    ExportWriterFactory previousFactory;
};

// Checks that a shown step is a tool window of the main window (kept out of the task bar) with its
// picture on the left numbered number of count; returns the picture as drawn.
QImage CheckStepWindow(QWidget& mainWindow, WizardStep& step, int number, int count);

QString RecNo(int n);
// A click on a check box's or option's box, as the operator makes it.
void Tick(class QAbstractButton* button);
