#pragma once

#include <QString>
#include <QStringList>

// The files of a job that reads files and writes files (the imports, the file subfield export, the
// export writers beside their earlier output). The job lists its inputs before it opens any output,
// never reads a file it writes, and refuses an output that is one of its inputs. Files are compared
// as the files they name, not as texts: a relative path, "..", a symbolic or a hard link name the same
// file as its target.

// Whether two paths name one file (also when neither exists yet: the same path once resolved).
bool IsSameFile(const QString& a, const QString& b);

// The embedded database's own files (of every database open in this process: the database file, its
// -wal and its -shm) are no file job's input or output, whatever path names them: written, the
// catalogue is gone; read, they are no records, and a read by anything but SQLite costs SQLite its
// locks. The first of paths that names one of them; "" when none does.
QString DatabaseFileAmong(const QStringList& paths);
// Why a job leaves the file alone, for its message.
QString DatabaseFileReason(const QString& path);

// The inputs of a run, listed before any output is opened.
struct JobInputs
{
    QStringList files; // to read, in order
    QStringList passedOver; // inputs that are outputs of the run: never read
    // What the program leaves beside its logs and files (kept logs of runs that did not end, their marks,
    // locks, files a kill left unfinished) and the other jobs' logs: no records, never read
    QStringList leftBeside;
    QStringList databaseFiles; // inputs that are the database's files: never read
};

// The one file, or every plain, visible file of the folder sorted by name so runs repeat (no hidden
// file, link, device or socket; nothing when both are empty: never the working folder); an input that
// is one of outputs or one of the database's files is passed over.
JobInputs ListJobInputs(const QString& file, const QString& folder, const QStringList& outputs);

// The question a picker confirmed with no file chosen asks before a run over the whole folder: it names
// the folder and how many files the run will read.
QString FolderRunQuestion(const QString& folder, qsizetype files);
// A picker confirmed with no file chosen: lists the import inputs of the folder (runLog as in
// ListImportInputs) and asks FolderRunQuestion, or shows why the folder cannot be read. True when the
// operator goes on with the run over the whole folder.
bool ConfirmFolderRun(const QString& folder, const QString& runLog);

// The first of outputs that is one of inputs; empty when none is.
QString OutputAmongInputs(const QStringList& outputs, const QStringList& inputs);

// The inputs of an import run, listed before its logs (the run's own, runLog, and the day's log) are
// opened: a log or a file of the database inside the chosen folder is passed over, never read. False,
// with the message to show in refusal, when the one chosen file is one of the logs (the run would read
// what it writes) or one of the database's files, or when a log is one of the database's files.
bool ListImportInputs(
    const QString& file, const QString& folder, const QString& runLog, JobInputs& inputs, QString* refusal);
