#pragma once

#include <QString>
#include <QStringList>

class QProcessEnvironment;
class QWidget;

// Path, folder and process helpers. Paths use "/"; a relative path is taken from the program folder.

// The path up to and including its last "/" ("" when there is none).
QString GetParentPath(const QString& path);
// add: appends "/" unless the path ends with one; !add: removes one trailing "/".
QString FixTrailingSlash(const QString& path, bool add);
bool IsAbsolutePath(const QString& path);

// 0 when every folder of the path exists afterwards, -1 otherwise.
short CreateFolderTree(const QString& path);

// Deletes the folder with everything in it; force also deletes read-only files. Only a folder
// strictly inside within (the program folder when none is given) is deleted, judged after
// resolving ".." and symbolic links; a link is never followed. False on any failure or refusal.
bool DeleteFolder(const QString& path, bool force, const QString& within = QString());

// Deletes the files matching a path whose file name may hold wildcards; failures are ignored.
void DeleteFileQuiet(const QString& pattern);

bool SetCurrentFolder(const QString& path);

// Why the file, code or a file that leads to code (an add-in's definition or library, a program to
// start), is not loaded or run: someone other than the operator or the program folder's owner can change
// it (ChangeableByOthers). The text names the file, why, and what to do; "" when it may run.
QString CodeOthersCanChange(const QString& file);

// The environment a program the program starts gets: the program's own, without the database and ROOT
// passwords the database tool and libpq read from it (an environment is readable by the child and by
// everything the child starts in turn).
QProcessEnvironment ChildProcessEnvironment();

// Starts a program with its arguments (no shell) and waits until it ends: 0, or -1 when it could
// not be started, with the reason in *errorText.
short ShellAndWait(const QString& program, const QStringList& arguments, QString* errorText = nullptr);
// The same with the environment the program gets (a secret goes to a child this way, never on its
// command line, which every user of the machine can read).
short ShellAndWait(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
    QString* errorText = nullptr);

// The open-file dialog (through the file-box hook of FileDialogs.h): the chosen file, or "" when cancelled. filter is
// "描述(*.ext)" pairs separated by ";;" (pairs separated by NUL characters are accepted too).
QString ChooseFile(QWidget* owner, const QString& title, const QString& filter, const QString& initialFolder);

// True when path names something strictly inside folder (after resolving "." and "..").
bool IsInsideFolder(const QString& path, const QString& folder);
