/*
 * Answers the program's file boxes from a queue by taking the place of the installed prompter.
 * Save and open boxes share one queue, so the script also fixes the order in which the two kinds
 * must come. Beneath it a guard fails the test for a box that no script covers.
 */
#include "support/ScriptedFileDialogs.h"

#include <gtest/gtest.h>

namespace {

class UnscriptedFileDialogGuard : public FileDialogPrompter
{
public:
    FileDialogAnswer saveFileName(QWidget*, const FileDialogRequest& request) override
    {
        ADD_FAILURE() << "a file box was shown without ScriptedFileDialogs: \"" << request.title.toStdString() << "\"";
        return {};
    }
    FileDialogAnswer openFileName(QWidget* parent, const FileDialogRequest& request) override
    {
        return saveFileName(parent, request);
    }
};

} // namespace

void InstallUnscriptedFileDialogGuard()
{
    // Static, because the prompter is installed by address and must outlive this call.
    static UnscriptedFileDialogGuard guard;
    SetFileDialogPrompter(&guard);
}

ScriptedFileDialogs::ScriptedFileDialogs()
    : m_previous(SetFileDialogPrompter(this))
{
}

ScriptedFileDialogs::~ScriptedFileDialogs()
{
    SetFileDialogPrompter(m_previous);
    EXPECT_TRUE(m_script.empty()) << m_script.size() << " scripted file box answer(s) were never asked for";
}

ScriptedFileDialogs& ScriptedFileDialogs::answerSave(const QString& fileName, int filterIndex)
{
    // A cancelled box carries filter index 0, whatever index was passed.
    m_script.push_back({ false, { fileName, fileName.isEmpty() ? 0 : filterIndex } });
    return *this;
}

ScriptedFileDialogs& ScriptedFileDialogs::answerOpen(const QString& fileName, int filterIndex)
{
    m_script.push_back({ true, { fileName, fileName.isEmpty() ? 0 : filterIndex } });
    return *this;
}

FileDialogAnswer ScriptedFileDialogs::saveFileName(QWidget*, const FileDialogRequest& request)
{
    return next(false, request);
}

FileDialogAnswer ScriptedFileDialogs::openFileName(QWidget*, const FileDialogRequest& request)
{
    return next(true, request);
}

FileDialogAnswer ScriptedFileDialogs::next(bool open, const FileDialogRequest& request)
{
    // Recorded before the script is looked at, so requests() also holds the boxes that fail or are
    // cancelled.
    m_requests.append(request);
    const char* kind = open ? "open" : "save";
    if (m_script.empty()) {
        if (m_cancelUnscripted)
            return {};
        ADD_FAILURE() << "an unscripted " << kind << " box: \"" << request.title.toStdString() << "\"";
        return {};
    }
    const Scripted scripted = m_script.front();
    // The answer is used up even when its kind does not match, so one wrong box does not shift the
    // answers after it.
    m_script.pop_front();
    if (scripted.open != open) {
        ADD_FAILURE() << "a " << kind << " box came where the script expected another kind: \""
                      << request.title.toStdString() << "\"";
        return {};
    }
    return scripted.answer;
}
