#include "core/FileDialogs.h"

#include <QFileDialog>

namespace {

class QtFileDialogPrompter : public FileDialogPrompter
{
public:
    FileDialogAnswer saveFileName(QWidget* parent, const FileDialogRequest& request) override
    {
        QString selected = request.filters.value(0);
        FileDialogAnswer answer;
        answer.fileName = QFileDialog::getSaveFileName(parent, request.title, request.folder,
            request.filters.join(QStringLiteral(";;")), &selected, QFileDialog::DontConfirmOverwrite);
        if (!answer.fileName.isEmpty())
            answer.filterIndex = int(request.filters.indexOf(selected)) + 1;
        return answer;
    }
    FileDialogAnswer openFileName(QWidget* parent, const FileDialogRequest& request) override
    {
        QString selected = request.filters.value(0);
        FileDialogAnswer answer;
        answer.fileName = QFileDialog::getOpenFileName(
            parent, request.title, request.folder, request.filters.join(QStringLiteral(";;")), &selected);
        if (!answer.fileName.isEmpty())
            answer.filterIndex = int(request.filters.indexOf(selected)) + 1;
        return answer;
    }
};

FileDialogPrompter*& currentPrompter()
{
    static FileDialogPrompter* prompter = nullptr;
    return prompter;
}

} // namespace

FileDialogPrompter::~FileDialogPrompter() = default;

FileDialogPrompter* SetFileDialogPrompter(FileDialogPrompter* prompter)
{
    FileDialogPrompter* previous = currentPrompter();
    currentPrompter() = prompter;
    return previous;
}

static FileDialogPrompter& activePrompter()
{
    static QtFileDialogPrompter real;
    FileDialogPrompter* prompter = currentPrompter();
    return prompter ? *prompter : real;
}

FileDialogAnswer AskSaveFileName(QWidget* parent, const FileDialogRequest& request)
{
    return activePrompter().saveFileName(parent, request);
}

FileDialogAnswer AskOpenFileName(QWidget* parent, const FileDialogRequest& request)
{
    return activePrompter().openFileName(parent, request);
}
