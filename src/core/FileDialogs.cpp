/*
 * Puts a question for a file name to the installed prompter, or to Qt's file box when none is
 * installed. Saving and opening read the same process-wide pointer, so one installation redirects
 * both. The Qt prompter builds a fresh box from each request, runs it modally and turns its final
 * state into an answer.
 */
#include "core/FileDialogs.h"
#include "platform/widgets/FileListIcons.h"

#include <QFileDialog>

namespace {

FileDialogAnswer answerOf(QFileDialog& box, const FileDialogRequest& request)
{
    FileDialogAnswer answer;
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
        return answer;
    answer.fileName = box.selectedFiles().constFirst();
    // indexOf gives -1 for a filter text that is not in the request, which the + 1 turns into 0;
    // the second filter of three gives 2.
    answer.filterIndex = int(request.filters.indexOf(box.selectedNameFilter())) + 1;
    return answer;
}

class QtFileDialogPrompter : public FileDialogPrompter
{
public:
    FileDialogAnswer saveFileName(QWidget* parent, const FileDialogRequest& request) override
    {
        // The temporary that owns the box lives to the end of the full expression, so the box
        // outlasts exec and is destroyed before the answer reaches the caller.
        return answerOf(*NewFileDialog(parent, request, true), request);
    }

    FileDialogAnswer openFileName(QWidget* parent, const FileDialogRequest& request) override
    {
        return answerOf(*NewFileDialog(parent, request, false), request);
    }
};

QtFileDialogPrompter& realDialogs()
{
    static QtFileDialogPrompter real;
    return real;
}

// Returns a reference so that SetFileDialogPrompter can assign through it. The pointer does not
// own its target: an installed prompter must live until it is replaced.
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

std::unique_ptr<QFileDialog> NewFileDialog(QWidget* parent, const FileDialogRequest& request, bool save)
{
    auto box = std::make_unique<QFileDialog>(parent, request.title, request.folder);
    // Both before the box lists its folder: the option builds Qt's widgets, whose lists then take
    // their icons and types from the names.
    box->setOption(QFileDialog::DontUseNativeDialog);
    box->setIconProvider(NameOnlyFileIcons());
    box->setNameFilters(request.filters);
    if (save) {
        box->setAcceptMode(QFileDialog::AcceptSave);
        box->setOption(QFileDialog::DontConfirmOverwrite);
        box->setDefaultSuffix(request.defaultSuffix);
    } else {
        box->setFileMode(QFileDialog::ExistingFile);
    }
    if (!request.fileName.isEmpty())
        box->selectFile(request.fileName);
    return box;
}
