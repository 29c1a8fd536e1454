#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A program folder of its own for one test: the usual sub-folders, OSTREL_HOME and gPaths pointing
// at it. The folder and everything in it go when the object goes.
class TestProgramFolder
{
public:
    TestProgramFolder();
    // A folder made inside parent (a volume the test mounted) rather than the system's temporary folder.
    explicit TestProgramFolder(const QString& parent);
    ~TestProgramFolder();

    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    // Writes a file (text as UTF-8 unless bytes are given) below the folder.
    void writeFile(const QString& name, const QByteArray& bytes) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_previousHome;
};

// The entries of today's log, one per line, without their line ends.
QStringList TodaysLogLines();
// The text of a log entry after its date and time.
QString LogEntryText(const QString& line);
