#pragma once

#include "core/FileDialogs.h"

#include <QVector>

#include <deque>

// Plays the operator at the file-name boxes for the lifetime of the object: every box is recorded
// and answered from the script, and the previous prompter comes back when the object goes.
//
//   ScriptedFileDialogs dialogs;
//   dialogs.answerSave(folder.filePath("list.txt"), 2);   // the second filter
//   window.ExportGridText();
//   EXPECT_EQ(dialogs.requests().first().title, ...);
//
// A box without a scripted answer fails the test and is cancelled; answers left unused when the
// object goes fail the test too.
class ScriptedFileDialogs : public FileDialogPrompter
{
public:
    ScriptedFileDialogs();
    ~ScriptedFileDialogs() override;
    ScriptedFileDialogs(const ScriptedFileDialogs&) = delete;
    ScriptedFileDialogs& operator=(const ScriptedFileDialogs&) = delete;

    // Queues the next save box's answer; an empty name cancels the box.
    ScriptedFileDialogs& answerSave(const QString& fileName, int filterIndex = 1);
    // Queues the next open box's answer; an empty name cancels the box.
    ScriptedFileDialogs& answerOpen(const QString& fileName, int filterIndex = 1);

    // Boxes without a scripted answer are cancelled without failing the test (a round of every
    // command of the program, which only looks at which boxes come).
    void cancelUnscripted() { m_cancelUnscripted = true; }

    const QVector<FileDialogRequest>& requests() const { return m_requests; }

    FileDialogAnswer saveFileName(QWidget* parent, const FileDialogRequest& request) override;
    FileDialogAnswer openFileName(QWidget* parent, const FileDialogRequest& request) override;

private:
    struct Scripted
    {
        bool open = false;
        FileDialogAnswer answer;
    };
    FileDialogAnswer next(bool open, const FileDialogRequest& request);

    QVector<FileDialogRequest> m_requests;
    std::deque<Scripted> m_script;
    FileDialogPrompter* m_previous = nullptr;
    bool m_cancelUnscripted = false;
};

// Installed by the test main beneath every ScriptedFileDialogs: a file box shown while no script is
// installed fails the test and is cancelled, so no test waits on a real dialog.
void InstallUnscriptedFileDialogGuard();
