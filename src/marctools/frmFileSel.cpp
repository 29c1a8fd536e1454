#include "marctools/frmFileSel.h"

#include "core/FileJobPaths.h"
#include "core/Messages.h"
#include "core/OperatorSession.h"
#include "core/WindowHelpers.h"
#include "marctools/MarcDataImport.h"
#include "marctools/MarcToolLayout.h"
#include "platform/widgets/PathChooser.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QString gImportFile;
QString gImportDir;

namespace {

// Where the lists open: the folder of the previous choice while it is there, else the home folder.
QString startFolder()
{
    if (!gImportDir.isEmpty() && QFileInfo(gImportDir).isDir())
        return gImportDir;
    if (!gImportFile.isEmpty() && QFileInfo(gImportFile).absoluteDir().exists())
        return QFileInfo(gImportFile).absolutePath();
    return QDir::homePath();
}

} // namespace

frmFileSel::frmFileSel(QWidget* parent, bool folderRuns)
    : QDialog(parent, kMarcToolWindowFlags)
    , chooser(new PathChooser(this))
    , txtPath(MakeTextBox(QStringLiteral("txtPath"), 0, this))
    , cmdOK(MakeButton(QStringLiteral("cmdOK"), QStringLiteral("确认(&O)"), this))
    , cmdCancel(MakeButton(QStringLiteral("cmdCancel"), QStringLiteral("取消(&C)"), this))
    , m_folderRuns(folderRuns)
{
    setObjectName(QStringLiteral("frmFileSel"));
    setWindowTitle(QStringLiteral("三种MARC标准导入程序"));
    setModal(true);
    txtPath->setReadOnly(true);
    cmdOK->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chooser, 1);
    layout->addWidget(new QLabel(QStringLiteral("已经选择的目标："), this));
    layout->addWidget(txtPath);
    layout->addLayout(MakeButtonRow({ cmdOK, cmdCancel }));
    resize(480, 360);

    connect(chooser, &PathChooser::driveChanged, txtPath, &QLineEdit::setText);
    connect(chooser, &PathChooser::folderChanged, txtPath, &QLineEdit::setText);
    connect(chooser, &PathChooser::fileClicked, txtPath, &QLineEdit::setText);
    connect(cmdOK, &QPushButton::clicked, this, &frmFileSel::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmFileSel::cmdCancel_Click);

    gDialogOK = false;
    chooser->setFolder(startFolder());
}

void frmFileSel::showEvent(QShowEvent* event)
{
    CenterForm(this);
    QDialog::showEvent(event);
}

void frmFileSel::cmdOK_Click()
{
    // The database's own file is refused where it is chosen, not when the job reads it.
    if (!chooser->selectedFile().isEmpty() && !DatabaseFileAmong({ txtPath->text() }).isEmpty()) {
        ShowMessage(QStringLiteral("E") + DatabaseFileReason(txtPath->text()) + QStringLiteral("。请选择MARC文件。"));
        return;
    }
    // No file chosen is the whole folder: the operator learns which one, and how many files a run
    // reads there, before the choice is taken (the lists open on the home folder).
    if (m_folderRuns && chooser->selectedFile().isEmpty() && !txtPath->text().isEmpty()
        && !ConfirmFolderRun(txtPath->text(), MarcImportLog::LogPath()))
        return;
    gDialogOK = true;
    if (chooser->selectedFile().isEmpty()) {
        gImportDir = txtPath->text();
        gImportFile.clear();
    } else {
        gImportDir.clear();
        gImportFile = txtPath->text();
    }
    accept();
}

void frmFileSel::cmdCancel_Click()
{
    reject();
}

bool ShowFileSel(QWidget* parent, bool folderRuns)
{
    frmFileSel box(parent, folderRuns);
    box.exec();
    return gDialogOK;
}
