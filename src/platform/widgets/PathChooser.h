#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QFileSystemModel;
class QListView;
class QModelIndex;
class QTreeView;

// The drive, folder and file lists of the boxes that pick a file or a whole folder. The "drives" are
// the root and the mounted volumes; the folder tree shows the folders of the chosen drive and the file
// list the plain files of the chosen folder, every name, sorted by name. Paths are joined with one "/",
// also at a root.
class PathChooser : public QWidget
{
    Q_OBJECT

public:
    explicit PathChooser(QWidget* parent = nullptr);

    // The root and the mounted volumes that hold files, the root first.
    static QStringList Drives();
    // folder + "/" + name, with one "/" also when folder is a root.
    static QString JoinPath(const QString& folder, const QString& name);

    QString drive() const { return m_drive; }
    QString folder() const { return m_folder; }
    // The name selected in the file list; empty when none is.
    QString selectedFile() const;
    // The selected file's path, or the folder's when no file is selected.
    QString chosenPath() const;

    // Shows a drive: the folder tree moves to it and it becomes the folder.
    void setDrive(const QString& drive);
    // Shows a folder (and the drive that holds it); false when it is no folder.
    bool setFolder(const QString& path);
    // Selects a file of the folder, as a click does; false when the folder has no such plain file.
    bool selectFile(const QString& name);

    QComboBox* Drive1;
    QTreeView* Dir1;
    QListView* File1;

signals:
    void driveChanged(const QString& drive);
    void folderChanged(const QString& folder);
    void fileClicked(const QString& path);

private:
    void Drive1_Change(int index);
    void Dir1_Change(const QModelIndex& index);
    void File1_Click(const QModelIndex& index);
    void showFolder(const QString& path);
    QString driveOf(const QString& path) const;

    QFileSystemModel* m_folders;
    QFileSystemModel* m_files;
    QString m_drive;
    QString m_folder;
};

// For tests: the drives the lists offer in place of this computer's mounted volumes, so that what a test
// does with them does not hang on the volumes of the machine it runs on ({} gives this computer's again).
void ShowDrivesInsteadOfVolumes(const QStringList& drives);
