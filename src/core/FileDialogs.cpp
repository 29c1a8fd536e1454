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

FileDialogAnswer AskSaveFileName(QWidget* parent, const FileDialogRequest& request)
{
    static QtFileDialogPrompter real;
    FileDialogPrompter* prompter = currentPrompter();
    return (prompter ? prompter : &real)->saveFileName(parent, request);
}
