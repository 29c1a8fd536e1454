/*
 * Offers a drive, folder and file choice through three linked lists and keeps the chosen folder in
 * m_folder, to which file names are joined. A drive change goes through setDrive, a folder change
 * through the tree's slots or setFolder, and both end in showFolder, which moves the file list and
 * sends folderChanged. The two file system models read folders in the background, so selectFile
 * may have to wait for a name to show. Slots can be called more than once for one choice, because
 * the lists report a change of current entry as well as the click.
 */
#include "platform/widgets/PathChooser.h"
#include "platform/widgets/FileListIcons.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListView>
#include <QSignalBlocker>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

PathChooser::PathChooser(QWidget* parent)
    : QWidget(parent)
    , Drive1(new QComboBox(this))
    , Dir1(new QTreeView(this))
    , File1(new QListView(this))
    , m_folders(new QFileSystemModel(this))
    , m_files(new QFileSystemModel(this))
{
    // Before either list reads a folder: their icons and types come from the names alone.
    m_folders->setIconProvider(NameOnlyFileIcons());
    m_files->setIconProvider(NameOnlyFileIcons());
    Drive1->setObjectName(QStringLiteral("Drive1"));
    Dir1->setObjectName(QStringLiteral("Dir1"));
    File1->setObjectName(QStringLiteral("File1"));

    // Without QDir::Hidden here, the tree leaves out folders whose name starts with a dot, while
    // the file list below does show such files.
    m_folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_files->setFilter(QDir::Files | QDir::Hidden | QDir::System);
    m_files->setNameFilterDisables(false);
    Dir1->setModel(m_folders);
    // Column 0 holds the name; size, type and date are hidden. The columns exist only once the
    // model is set.
    for (int c = 1; c < m_folders->columnCount(); ++c)
        Dir1->hideColumn(c);
    Dir1->setHeaderHidden(true);
    // A folder's name shows whole however deep it lies: the tree scrolls sideways instead of cutting it.
    Dir1->header()->setStretchLastSection(false);
    Dir1->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    Dir1->setTextElideMode(Qt::ElideNone);
    File1->setModel(m_files);
    File1->setSelectionMode(QAbstractItemView::SingleSelection);
    File1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Dir1->setEditTriggers(QAbstractItemView::NoEditTriggers);

    // Filled before currentIndexChanged is connected: the first entry becomes current at once, and
    // the slot would run before the rest is set up.
    Drive1->addItems(Drives());

    auto* lists = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(Dir1);
    left->addWidget(Drive1);
    lists->addLayout(left);
    lists->addWidget(File1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(lists);

    connect(Drive1, &QComboBox::currentIndexChanged, this, &PathChooser::Drive1_Change);
    // The file list follows the current folder however it changes: a click, the arrow keys, a
    // typed name.
    connect(Dir1->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
        // Skips a folder already shown. The clicked signal goes through Dir1_Change without this
        // test, so clicking the current folder shows it anew and clears the file selection.
        if (index.isValid() && m_folders->filePath(index) != m_folder)
            showFolder(m_folders->filePath(index));
    });
    connect(Dir1, &QTreeView::clicked, this, &PathChooser::Dir1_Change);
    connect(Dir1, &QTreeView::activated, this, &PathChooser::Dir1_Change);
    // And the choice follows the file selected, by the mouse or by the keys.
    connect(File1->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
        // A file can become current without being selected; only a selected one counts as chosen.
        if (File1->selectionModel()->isSelected(index))
            File1_Click(index);
    });
    connect(File1, &QListView::clicked, this, &PathChooser::File1_Click);
    connect(File1, &QListView::activated, this, &PathChooser::File1_Click);
    // Sends driveChanged and folderChanged before a caller can connect to them, so a caller reads
    // the first values from drive() and folder().
    setDrive(Drive1->currentText());
}

namespace {

QStringList& drivesShown()
{
    static QStringList drives;
    return drives;
}

} // namespace

// Drives() is read when a PathChooser is built, so a chooser that already exists keeps its
// entries.
void ShowDrivesInsteadOfVolumes(const QStringList& drives)
{
    drivesShown() = drives;
}

QStringList PathChooser::Drives()
{
    if (!drivesShown().isEmpty())
        return drivesShown();
    QStringList drives { QDir::rootPath() };
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        // Volumes of the kernel's own (proc, sys, run ...) hold no files an operator would pick.
        if (!volume.isValid() || !volume.isReady() || !volume.device().startsWith("/dev/"))
            continue;
        // The root is in the list from the start and would otherwise come twice.
        if (!drives.contains(volume.rootPath()))
            drives << volume.rootPath();
    }
    return drives;
}

QString PathChooser::JoinPath(const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        return name;
    // "/" and "a.txt" give "/a.txt"; "/home" and "a.txt" give "/home/a.txt".
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

QString PathChooser::selectedFile() const
{
    const QModelIndexList chosen = File1->selectionModel()->selectedIndexes();
    return chosen.isEmpty() ? QString() : m_files->fileName(chosen.constFirst());
}

QString PathChooser::chosenPath() const
{
    const QString file = selectedFile();
    return file.isEmpty() ? m_folder : JoinPath(m_folder, file);
}

// The longest matching entry wins. With "/" and "/mnt" listed, "/mnt/a" belongs to "/mnt", but
// "/mntx" to "/", since the match needs the "/" after the name.
QString PathChooser::driveOf(const QString& path) const
{
    QString best = QDir::rootPath();
    for (int i = 0; i < Drive1->count(); ++i) {
        const QString d = Drive1->itemText(i);
        if ((path == d || path.startsWith(d.endsWith(u'/') ? d : d + u'/')) && d.size() > best.size())
            best = d;
    }
    return best;
}

void PathChooser::setDrive(const QString& drive)
{
    const int i = Drive1->findText(drive);
    // A listed drive that is not current only moves Drive1; the slot then calls this method again,
    // and that second pass does the work. A drive missing from the list is shown straight away and
    // Drive1 keeps its entry.
    if (i >= 0 && i != Drive1->currentIndex()) {
        Drive1->setCurrentIndex(i); // comes back through Drive1_Change
        return;
    }
    m_drive = drive;
    Dir1->setRootIndex(m_folders->setRootPath(drive));
    emit driveChanged(drive);
    showFolder(drive);
}

bool PathChooser::setFolder(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isDir())
        return false;
    // "/srv/data/../x/" becomes "/srv/x", the form that driveOf and the comparison with the tree's
    // paths need.
    const QString folder = QDir::cleanPath(info.absoluteFilePath());
    const QString drive = driveOf(folder);
    if (drive != m_drive) {
        // Otherwise Drive1_Change would show the drive's own folder first and send folderChanged
        // for it. Only Drive1 is silenced, so driveChanged below still goes out.
        const QSignalBlocker block(Drive1);
        Drive1->setCurrentIndex(Drive1->findText(drive));
        m_drive = drive;
        Dir1->setRootIndex(m_folders->setRootPath(drive));
        emit driveChanged(drive);
    }
    const QModelIndex index = m_folders->index(folder);
    Dir1->setCurrentIndex(index);
    Dir1->scrollTo(index);
    // Needed besides the tree's own signal, which does not come when this index was already
    // current, as after setDrive has moved the file list but not the tree's current entry.
    showFolder(folder);
    return true;
}

namespace {

// The longest selectFile waits for a name to appear before it gives up and returns false.
constexpr int kListingWaitMs = 10000;

} // namespace

bool PathChooser::selectFile(const QString& name)
{
    const QString path = JoinPath(m_folder, name);
    if (name.isEmpty() || name.contains(u'/') || !QFileInfo(path).isFile())
        return false;
    // The list reads its folder in a thread of its own and knows the file only once that reading came
    // back, as a click can come only once the file shows: a choice made at once waits for it (a loaded
    // machine can take a while).
    QModelIndex index = m_files->index(path);
    for (QDeadlineTimer wait(kListingWaitMs); !index.isValid() && !wait.hasExpired();) {
        // Lets the model take in what its thread has read. Other waiting events run here too, so
        // slots may be called before selectFile returns; path was fixed before the loop.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        index = m_files->index(path);
    }
    if (!index.isValid())
        return false;
    File1->setCurrentIndex(index);
    File1->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    // Sent outright because currentChanged stays silent when the file was already current;
    // otherwise File1_Click has sent the same path already.
    emit fileClicked(path);
    return true;
}

void PathChooser::Drive1_Change(int index)
{
    // The index is -1 when the box has no current entry.
    if (index >= 0)
        setDrive(Drive1->itemText(index));
}

void PathChooser::Dir1_Change(const QModelIndex& index)
{
    if (index.isValid())
        showFolder(m_folders->filePath(index));
}

void PathChooser::File1_Click(const QModelIndex& index)
{
    if (index.isValid())
        emit fileClicked(JoinPath(m_folder, m_files->fileName(index)));
}

void PathChooser::showFolder(const QString& path)
{
    m_folder = path;
    // The selection would outlive the change of root, and chosenPath would join the old folder's
    // file name to the new folder.
    File1->selectionModel()->clearSelection();
    File1->setRootIndex(m_files->setRootPath(path));
    emit folderChanged(path);
}
