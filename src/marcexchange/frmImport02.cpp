#include "marcexchange/frmImport02.h"

#include "core/FileJobPaths.h"
#include "core/Messages.h"
#include "core/SysEnvironment.h"
#include "marcexchange/MarcExchangeParam.h"
#include "marcexchange/frmImport01.h"
#include "marcexchange/frmImport03.h"
#include "marctools/MarcImportLog.h"
#include "platform/widgets/PathChooser.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The folder of the last choice while it is there, else the program folder.
QString startFolder()
{
    const ExchangeParams& p = MarcExchangeParam;
    if (!p.ImportFile.isEmpty() && QFileInfo(p.ImportFile).absoluteDir().exists())
        return QFileInfo(p.ImportFile).absolutePath();
    if (!p.ImportDir.isEmpty() && QFileInfo(p.ImportDir).isDir())
        return p.ImportDir;
    return gPaths.value(PathIndex::Program);
}

} // namespace

frmImport02::frmImport02(QWidget* parent)
    : WizardStep(parent)
    , chooser(new PathChooser(this))
    , txtPath(new QLineEdit(this))
{
    setObjectName(QStringLiteral("frmImport02"));
    setWindowTitle(kImportWizardTitle);
    txtPath->setObjectName(QStringLiteral("txtPath"));
    txtPath->setReadOnly(true);

    QVBoxLayout* layout = makePage();
    layout->addWidget(chooser, 1);
    layout->addWidget(new QLabel(QStringLiteral("已经选择的目标："), this));
    layout->addWidget(txtPath);
    layout->addLayout(makeButtons(true));
    resize(550, 400);

    // The lists open where the last import read, else at the program folder; the box stays empty until
    // the operator moves in the lists.
    chooser->setFolder(startFolder());
    connect(chooser, &PathChooser::driveChanged, txtPath, &QLineEdit::setText);
    connect(chooser, &PathChooser::folderChanged, txtPath, &QLineEdit::setText);
    connect(chooser, &PathChooser::fileClicked, txtPath, &QLineEdit::setText);
    connect(cmdNext, &QPushButton::clicked, this, &frmImport02::cmdNext_Click);
    connect(cmdBack, &QPushButton::clicked, this, &frmImport02::cmdBack_Click);
}

bool frmImport02::fileChosen() const
{
    return !chooser->selectedFile().isEmpty();
}

void frmImport02::cmdNext_Click()
{
    // The database's own file is refused where it is chosen, not after the steps and the question.
    if (fileChosen() && !DatabaseFileAmong({ txtPath->text() }).isEmpty()) {
        ShowMessage(
            QStringLiteral("E") + DatabaseFileReason(txtPath->text()) + QStringLiteral("。请选择要导入的MARC文件。"));
        return;
    }
    // No file chosen is the whole folder: the operator learns which one, and how many files the
    // import reads there, before going on.
    if (!fileChosen() && !txtPath->text().isEmpty() && !ConfirmFolderRun(txtPath->text(), MarcImportLog::LogPath()))
        return;
    if (fileChosen()) {
        MarcExchangeParam.ImportDir.clear();
        MarcExchangeParam.ImportFile = txtPath->text();
    } else {
        MarcExchangeParam.ImportDir = txtPath->text();
        MarcExchangeParam.ImportFile.clear();
    }
    moveTo(WizardStepOf<frmImport03>(this));
}

void frmImport02::cmdBack_Click()
{
    moveTo(WizardStepOf<frmImport01>(this));
}
