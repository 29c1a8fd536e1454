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
};

} // namespace

void InstallUnscriptedFileDialogGuard()
{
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
    m_script.push_back({ fileName, fileName.isEmpty() ? 0 : filterIndex });
    return *this;
}

FileDialogAnswer ScriptedFileDialogs::saveFileName(QWidget*, const FileDialogRequest& request)
{
    m_requests.append(request);
    if (m_script.empty()) {
        ADD_FAILURE() << "an unscripted save box: \"" << request.title.toStdString() << "\"";
        return {};
    }
    FileDialogAnswer answer = m_script.front();
    m_script.pop_front();
    return answer;
}
