#include "core/FileDialogs.h"

#include <QFileDialog>

namespace {

class QtFileDialogPrompter : public FileDialogPrompter
{
public:
    FileDialogAnswer saveFileName(QWidget* parent, const FileDialogRequest& request) override
    {
        QFileDialog box(parent, request.title, request.folder, request.filters.join(QStringLiteral(";;")));
        box.setAcceptMode(QFileDialog::AcceptSave);
        box.setOption(QFileDialog::DontConfirmOverwrite);
        box.setDefaultSuffix(request.defaultSuffix);
        if (!request.fileName.isEmpty())
            box.selectFile(request.fileName);
        FileDialogAnswer answer;
        if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
            return answer;
        answer.fileName = box.selectedFiles().constFirst();
        answer.filterIndex = int(request.filters.indexOf(box.selectedNameFilter())) + 1;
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

QtFileDialogPrompter& realDialogs()
{
    static QtFileDialogPrompter real;
    return real;
}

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

FileDialogAnswer AskSaveFileName(QWidget* parent, const FileDialogRequest& request)
{
    FileDialogPrompter* prompter = currentPrompter();
    return (prompter ? prompter : &realDialogs())->saveFileName(parent, request);
}

FileDialogAnswer AskOpenFileName(QWidget* parent, const FileDialogRequest& request)
{
    FileDialogPrompter* prompter = currentPrompter();
    return (prompter ? prompter : &realDialogs())->openFileName(parent, request);
}
