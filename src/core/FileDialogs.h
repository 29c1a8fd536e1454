#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QFileDialog;
class QWidget;

// The boxes that ask the operator for a file name go through one hook, as the message boxes do:
// the real Qt file dialog, or a scripted answerer that a test installs in its place.

struct FileDialogRequest
{
    QString title;
    QString folder; // where the box starts
    QStringList filters; // "GBK编码文件(*.txt)": a description ending with its patterns in brackets
    QString defaultSuffix; // "txt": added to a name typed without one
    QString fileName; // the name the box starts with (a previous run's file); empty for none
};

struct FileDialogAnswer
{
    QString fileName; // empty when the operator cancelled
    int filterIndex = 0; // the filter chosen, counted from 1; 0 when none
};

class FileDialogPrompter
{
public:
    virtual ~FileDialogPrompter();
    virtual FileDialogAnswer saveFileName(QWidget* parent, const FileDialogRequest& request) = 0;
    virtual FileDialogAnswer openFileName(QWidget* parent, const FileDialogRequest& request) = 0;
};

// Installs a prompter in place of the real dialogs; nullptr brings the real dialogs back. The caller
// keeps ownership. Returns the prompter that was current before.
FileDialogPrompter* SetFileDialogPrompter(FileDialogPrompter* prompter);

// Asks for the name of a file to write. The box asks nothing about an existing file: the caller
// does that with its own message.
FileDialogAnswer AskSaveFileName(QWidget* parent, const FileDialogRequest& request);

// Asks for the name of an existing file to read.
FileDialogAnswer AskOpenFileName(QWidget* parent, const FileDialogRequest& request);

// The Qt file box the real prompter shows (for saving or for opening), set up from the request: Qt's
// own widgets, never a desktop's box, and icons and types told by file names alone, so that listing a
// folder reads none of its files (the database's among them).
std::unique_ptr<QFileDialog> NewFileDialog(QWidget* parent, const FileDialogRequest& request, bool save);
