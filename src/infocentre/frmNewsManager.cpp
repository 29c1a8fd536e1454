/*
 * Shows stored messages in a list with a reading pane, and fetches new ones from the channels. A
 * check runs in two stages: CheckNewMessages queues one request per channel, then
 * ProcessCheckResults parses the replies once that queue has finished, stores new messages and
 * queues their pages on the second queue. Both queues are initialised with the same transfer
 * object and timers, so the page stage starts after the check stage has ended. Each row carries
 * its message id, folder and icon name as item data, while the texts live in m_NewsRecords and are
 * looked up by id.
 */
#include "infocentre/frmNewsManager.h"

#include "core/ErrorReporter.h"
#include "core/FileHelpers.h"
#include "core/MessagePrompt.h"
#include "core/WindowHelpers.h"
#include "infocentre/BrowserPane.h"
#include "infocentre/InetTransfer.h"
#include "infocentre/cHttpDownload.h"
#include "infocentre/cProfile.h"
#include "platform/files/WholeFiles.h"
#include "platform/widgets/ButtonKeys.h"
#include "platform/widgets/EmptyListWord.h"
#include "platform/widgets/ProgramIcons.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QSizeGrip>
#include <QSplitter>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

ResultShape gNewsChannels;

namespace {

const QString kSection = QStringLiteral("NewsChannel");
// Year first with padded digits, so that times in this format sort correctly as plain text;
// ParseCheckResult relies on that.
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm");
const QString kNewsFile = QStringLiteral("news.xml");
const QString kPageFile = QStringLiteral("index.htm");
const QString kRequestPath = QStringLiteral("CheckLastNews.aspx?lasttime=");
// Item data roles in column 0: the message id, the name of its folder under the store, and the
// name of the icon now shown.
constexpr int kKeyRole = Qt::UserRole;
constexpr int kFolderRole = Qt::UserRole + 1;
constexpr int kIconRole = Qt::UserRole + 2;
constexpr int kHttpPort = 80;

// Tests a trimmed copy, so a caller that goes on to use the address has to trim it too.
bool isWebAddress(const QString& text)
{
    return cInetTransfer::IsWebAddress(QUrl(text.trimmed()));
}

// The date part of the last message time as the channels expect it; empty when it is no time.
QString requestDate(const QString& lastTime)
{
    const QString text = lastTime.trimmed();
    // A format must match the whole text, hence one entry with seconds and one without:
    // "2024-05-01 09:30" is taken by the first and gives "2024-05-01".
    for (const QString& format : { kTimeFormat, QStringLiteral("yyyy-MM-dd hh:mm:ss"), QStringLiteral("yyyy-MM-dd") }) {
        const QDateTime time = QDateTime::fromString(text, format);
        if (time.isValid())
            return time.date().toString(QStringLiteral("yyyy-MM-dd"));
    }
    // Last resort for a time part in some other form: "2024-05-01 noon" fails every format above,
    // but the text before the first space is still a date.
    const QDate date = QDate::fromString(text.section(QLatin1Char(' '), 0, 0), QStringLiteral("yyyy-MM-dd"));
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QIcon newsIcon(const QString& name)
{
    // A name without an entry here, such as "Delete", gets an empty theme name; ProgramIcon
    // supplies the picture whenever the theme has none.
    static const QHash<QString, QString> themeNames = { { QStringLiteral("Readed"), QStringLiteral("mail-read") },
        { QStringLiteral("UnReaded"), QStringLiteral("mail-unread") },
        { QStringLiteral("Checked"), QStringLiteral("edit-clear") },
        { QStringLiteral("UnChecked"), QStringLiteral("edit-select-all") },
        { QStringLiteral("Check"), QStringLiteral("view-refresh") },
        { QStringLiteral("Option"), QStringLiteral("preferences-other") } };
    const QIcon themed = QIcon::fromTheme(themeNames.value(name));
    return themed.isNull() ? ProgramIcon(name) : themed;
}

} // namespace

frmNewsManager::frmNewsManager(QWidget* owner)
    : QWidget(owner, Qt::Window)
{
    setWindowTitle(QStringLiteral("消息管理器"));
    setObjectName(QStringLiteral("frmNewsManager"));
    // One queue asks the channels, the other fetches pages. They are separate so that each has its
    // own size limit and its own state handler.
    m_CheckNews = new cHttpDownload(this);
    m_CheckNews->setSizeLimit(kMaxCheckReplyBytes);
    m_HttpDownload = new cHttpDownload(this);
    m_HttpDownload->setSizeLimit(kMaxWebPageBytes);
    inetNews = new cInetTransfer(this);
    tmTimeout = new QTimer(this);
    tmRetry = new QTimer(this);
    tmReaded = new QTimer(this);
    // Single shot: showRow restarts it for an unread row, so the delay counts from the latest such
    // click.
    tmReaded->setInterval(kReadDelayMs);
    tmReaded->setSingleShot(true);
    connect(tmReaded, &QTimer::timeout, this, &frmNewsManager::onReadTimer);
    connect(m_CheckNews, &cHttpDownload::StateChanged, this,
        [this](const QString& key, int state, int, int) { onCheckState(key, state); });
    connect(m_HttpDownload, &cHttpDownload::StateChanged, this,
        [this](const QString& key, int state, int, int) { onPackageState(key, state); });
    // Has to come before the calls below, which all use the widgets it creates.
    buildWindow();
    CloseOnEscape(this);
    HideNewsProgress();
    clearView();
    LoadLocalNews();
    tmReaded->start();
}

frmNewsManager::~frmNewsManager()
{
    // The queues are children of this window and are deleted after this body has run, so they are
    // stopped here while the window's own members still exist.
    m_CheckNews->StopDownload();
    m_HttpDownload->StopDownload();
}

void frmNewsManager::buildWindow()
{
    lvTree = new QTreeWidget;
    lvTree->setObjectName(QStringLiteral("lvTree"));
    lvTree->setColumnCount(1);
    lvTree->setHeaderLabels({ QStringLiteral("消息列表") });
    lvTree->setRootIsDecorated(false);
    lvTree->header()->setSectionsClickable(true);
    lvTree->header()->setStretchLastSection(true);
    // The reading pane follows clicks, not the current row: setCurrentItem alone leaves it
    // unchanged, which is why the code that picks a first row also calls showRow.
    connect(lvTree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* row) { showRow(row); });
    connect(lvTree->header(), &QHeaderView::sectionClicked, this, [this] { onColumnClick(); });

    auto* picInfo = new QFrame;
    picInfo->setObjectName(QStringLiteral("picInfo"));
    auto* info = new QGridLayout(picInfo);
    const auto boldLabel = [](const QString& name) {
        auto* label = new QLabel;
        label->setObjectName(name);
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        // Subject and issuer come from a message, so markup in them is shown as text and not
        // interpreted.
        label->setTextFormat(Qt::PlainText);
        return label;
    };
    lblIssue = boldLabel(QStringLiteral("lblIssue"));
    lblTime = boldLabel(QStringLiteral("lblTime"));
    lblSubject = boldLabel(QStringLiteral("lblSubject"));
    info->addWidget(new QLabel(QStringLiteral("发布：")), 0, 0);
    info->addWidget(lblIssue, 0, 1);
    info->addWidget(new QLabel(QStringLiteral("时间：")), 0, 2);
    info->addWidget(lblTime, 0, 3);
    info->addWidget(new QLabel(QStringLiteral("主题：")), 1, 0);
    info->addWidget(lblSubject, 1, 1, 1, 3);
    info->setColumnStretch(1, 1);
    info->setColumnStretch(3, 1);

    txtNews = new QTextEdit;
    txtNews->setObjectName(QStringLiteral("txtNews"));
    txtNews->setReadOnly(true);
    txtNews->setAcceptRichText(false);
    txtNews->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont songti(QStringLiteral("宋体"));
    songti.setPointSizeF(10.5);
    txtNews->setFont(songti);
    // The text box and the browser share one place; whichever is in front tells isTextInFront and
    // shownAddress what is being shown.
    viewStack = new QStackedWidget;
    viewStack->addWidget(txtNews);
    wbNews = new BrowserPane;
    wbNews->setObjectName(QStringLiteral("wbNews"));
    viewStack->addWidget(wbNews);

    auto* right = new QWidget;
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(picInfo);
    rightLayout->addWidget(viewStack, 1);

    auto* splitter = new QSplitter;
    splitter->addWidget(lvTree);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({ 220, 520 });

    tbStandard = new QToolBar;
    tbStandard->setObjectName(QStringLiteral("tbStandard"));
    tbStandard->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const auto addButton = [this](const QString& key, const QString& caption, const QKeySequence& shortcut) {
        QAction* action = tbStandard->addAction(newsIcon(key), caption);
        // The key doubles as the object name, by which toolbarAction finds the action again.
        action->setObjectName(key);
        GiveCommandKey(action, shortcut);
        connect(action, &QAction::triggered, this, [this, key] { toolbarClicked(key); });
    };
    addButton(QStringLiteral("Delete"), QStringLiteral("删除消息"), QKeySequence::Delete);
    addButton(QStringLiteral("Check"), QStringLiteral("检查更新"), QKeySequence::Refresh);
    tbStandard->addSeparator();
    addButton(QStringLiteral("Option"), QStringLiteral("消息选项"), QKeySequence(Qt::CTRL | Qt::Key_O));
    SayWhenEmpty(lvTree, QStringLiteral("没有消息：按“检查更新”（F5）取得新消息。"));

    picProcess = new QProgressBar;
    picProcess->setObjectName(QStringLiteral("picProcess"));
    // An empty range makes a busy indicator: the bar tells that work goes on, not how far it is.
    picProcess->setRange(0, 0);
    picProcess->setTextVisible(false);
    picProcess->setFixedSize(96, 17);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(tbStandard);
    bottom->addWidget(picProcess);
    bottom->addStretch(1);
    bottom->addWidget(new QSizeGrip(this), 0, Qt::AlignBottom | Qt::AlignRight);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(bottom);
    resize(760, 520);
}

// Null when no button was added under that key.
QAction* frmNewsManager::toolbarAction(const QString& key) const
{
    return tbStandard->findChild<QAction*>(key);
}

void frmNewsManager::toolbarClicked(const QString& key)
{
    if (key == QLatin1String("Delete"))
        DeleteCheckedNews();
    else if (key == QLatin1String("Check"))
        CheckNewMessages();
    else if (key == QLatin1String("Option"))
        ShowOption();
}

void frmNewsManager::ShowOption() { }

// A file that cannot be read counts as success and leaves the members as they were; false is kept
// for a value that is no number.
bool frmNewsManager::LoadNewsSettings()
{
    cProfile profile;
    if (!profile.ReadFile(InfoCenterFolder() + QStringLiteral("setting.ini")))
        return true;
    const auto readNumber = [&profile](const QString& key, int& target) {
        bool ok = false;
        // The whole text must be a number: "30" is taken, while "30s" or a missing entry is
        // reported as a type mismatch and leaves the target unchanged.
        const int value = profile.GetValueS(kSection, key, QString()).trimmed().toInt(&ok);
        if (!ok) {
            ReportRuntimeError(
                RuntimeErr::TypeMismatch, QStringLiteral("类型不匹配"), QStringLiteral("frmNewsManager"));
            return false;
        }
        target = value;
        return true;
    };
    // CheckCycle is read first and a failure ends the reading, so the timeout and the last message
    // time then keep their earlier values.
    if (!readNumber(QStringLiteral("CheckCycle"), m_CheckCycle) || !readNumber(QStringLiteral("Timeout"), m_Timeout))
        return false;
    // The current time is the fallback, so without a stored time the next check asks from today's
    // date.
    m_LastNewsTime = profile.GetValueS(
        kSection, QStringLiteral("LastNewsTime"), QDateTime::currentDateTime().toString(kTimeFormat));
    return true;
}

// Without a readable settings file there is nothing to update, and that counts as success; false
// means that the write itself failed and was reported.
bool frmNewsManager::SaveLastNewsTime()
{
    cProfile profile;
    if (!profile.ReadFile(InfoCenterFolder() + QStringLiteral("setting.ini")))
        return true;
    // Zero is the failure value here, unlike CreateFolderTree, where zero means success.
    if (profile.SetValue(kSection, QStringLiteral("LastNewsTime"), m_LastNewsTime) != 0)
        return true;
    const QString why = profile.LastError();
    ReportRuntimeError(RuntimeErr::Internal,
        why.isEmpty() ? QStringLiteral("不能写入文件：%1").arg(profile.File())
                      : QStringLiteral("不能写入文件：%1（%2）").arg(profile.File(), why),
        QStringLiteral("frmNewsManager"));
    return false;
}

// The name is stored beside the picture because an icon cannot be asked which one it is. For the
// header this name is also the only record of whether the next click checks or unchecks the rows.
void frmNewsManager::setHeaderIcon(const QString& name)
{
    lvTree->headerItem()->setIcon(0, newsIcon(name));
    lvTree->headerItem()->setData(0, kIconRole, name);
}

QString frmNewsManager::headerIconName() const
{
    return lvTree->headerItem()->data(0, kIconRole).toString();
}

void frmNewsManager::setRowIcon(QTreeWidgetItem* row, const QString& name)
{
    row->setIcon(0, newsIcon(name));
    row->setData(0, kIconRole, name);
}

QString frmNewsManager::iconName(const QTreeWidgetItem* row)
{
    return row ? row->data(0, kIconRole).toString() : QString();
}

// Searches the rows from the top by the id in their item data; null when the message is not
// listed.
QTreeWidgetItem* frmNewsManager::rowOf(const QString& newsId) const
{
    for (int i = 0; i < lvTree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = lvTree->topLevelItem(i);
        if (row->data(0, kKeyRole).toString() == newsId)
            return row;
    }
    return nullptr;
}

void frmNewsManager::LoadLocalNews()
{
    setHeaderIcon(QStringLiteral("UnChecked"));
    const QDir store(NewsStoreFolder());
    // Sorted by name, so the rows come in a fixed order and it is predictable which folder wins
    // when two hold the same id.
    const QStringList folders = store.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& folder : folders) {
        const QString file = store.filePath(folder) + u'/' + kNewsFile;
        NewsRecord record; // every file starts from an empty record: nothing carries over
        if (!QFileInfo(file).isFile() || !ReadNewsFile(file, record))
            continue;
        // A message loaded from disk counts as read: one left unread when the window was closed
        // appears as read at the next opening.
        record.bReaded = true;
        if (!AddNewsItem(record))
            continue; // the same id twice: the first folder keeps the row
        // AddNewsItem has set the folder name derived from the id; the folder actually found may
        // be called something else, and showing or deleting the message must reach that one. The
        // row exists, since it was added just above.
        rowOf(record.NewsID)->setData(0, kFolderRole, folder);
        m_NewsRecords.append(record);
    }
    // Adding rows has left the last one current, so the first is shown and made current
    // explicitly.
    if (QTreeWidgetItem* first = lvTree->topLevelItem(0)) {
        showRow(first);
        lvTree->setCurrentItem(first);
        lvTree->setFocus();
    }
}

// Stores the message in a folder named after its id, creating the folder when needed. It touches
// neither the list nor m_NewsRecords; ParseCheckResult adds to both after a success.
bool frmNewsManager::WriteNewsFile(const NewsRecord& record)
{
    // Checked before any path is built, because the id becomes part of one.
    if (!IsPlainNewsId(record.NewsID))
        return false;
    const QString folder = NewsStoreFolder() + NewsFolderName(record.NewsID);
    if (CreateFolderTree(folder) != 0)
        return false;
    // Whole or not at all: a file cut short (a full disk) would stand for the message, which the next
    // check then takes for stored and never fetches again.
    const QString path = folder + u'/' + kNewsFile;
    QString why;
    if (!WriteWholeFile(path, NewsFileBytes(record), &why)) {
        ReportRuntimeError(RuntimeErr::Internal, QStringLiteral("不能写入文件：%1（%2）").arg(path, why),
            QStringLiteral("frmNewsManager"));
        QDir().rmdir(folder); // the message's folder, when nothing else is in it
        return false;
    }
    return true;
}

// Adds the row only: the caller must append the record to m_NewsRecords itself, or showRow finds
// no texts for it.
bool frmNewsManager::AddNewsItem(const NewsRecord& record)
{
    if (rowOf(record.NewsID))
        return false;
    auto* row = new QTreeWidgetItem(lvTree, { record.Subject });
    row->setData(0, kKeyRole, record.NewsID);
    // Right for a message written by WriteNewsFile; LoadLocalNews replaces it with the name found
    // on disk.
    row->setData(0, kFolderRole, NewsFolderName(record.NewsID));
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    row->setCheckState(0, Qt::Unchecked);
    setRowIcon(row, record.bReaded ? QStringLiteral("Readed") : QStringLiteral("UnReaded"));
    lvTree->setCurrentItem(row);
    return true;
}

// Returns a copy, or an empty record for an unknown id; fetchMissingPage tells the two apart by
// the empty NewsID.
NewsRecord frmNewsManager::FindNewsRecord(const QString& newsId) const
{
    for (const NewsRecord& record : m_NewsRecords) {
        if (record.NewsID == newsId)
            return record;
    }
    return {};
}

void frmNewsManager::clearView()
{
    lblIssue->clear();
    lblTime->clear();
    lblSubject->clear();
    showText(QString());
}

// Brings the text box to the front as well, so an empty text also hides a page shown for the
// previous message.
void frmNewsManager::showText(const QString& text)
{
    txtNews->setPlainText(text);
    viewStack->setCurrentWidget(txtNews);
}

bool frmNewsManager::isTextInFront() const
{
    return viewStack->currentWidget() == txtNews;
}

void frmNewsManager::showAddress(const QUrl& address)
{
    viewStack->setCurrentWidget(wbNews);
    wbNews->navigate(address);
}

// The browser may still hold the address of an earlier message behind the text box, so its address
// counts only while it is in front.
QUrl frmNewsManager::shownAddress() const
{
    return isTextInFront() ? QUrl() : wbNews->url();
}

// Fills the pane from the record whose id the row carries. The type decides the view: "T" is text,
// "L" a link to open, "W" a page stored in the message's folder.
void frmNewsManager::showRow(QTreeWidgetItem* row)
{
    if (!row)
        return;
    if (iconName(row) == QLatin1String("UnReaded"))
        tmReaded->start();
    const NewsRecord record = FindNewsRecord(row->data(0, kKeyRole).toString());
    lblIssue->setText(record.IssueOrgName);
    lblTime->setText(record.IssueTime);
    lblSubject->setText(record.Subject);
    if (record.NewsType == QLatin1String("T")) {
        showText(record.Content);
    } else if (record.NewsType == QLatin1String("L")) {
        // A link opens only a web address: no local file or other scheme through a message.
        wbNews->setLocalFolder(QString());
        if (isWebAddress(record.Content))
            showAddress(QUrl(record.Content.trimmed()));
        else
            showText(QString());
    } else if (record.NewsType == QLatin1String("W")) {
        // The message's page reaches its own folder and the web, nothing else of this machine.
        const QString folder = NewsStoreFolder() + row->data(0, kFolderRole).toString();
        wbNews->setLocalFolder(folder);
        showAddress(QUrl::fromLocalFile(folder + u'/' + kPageFile));
    }
}

void frmNewsManager::onReadTimer()
{
    tmReaded->stop();
    // Marks the row that is current when the time is up, which need not be the one that started
    // the timer. Only the row's icon changes; nothing is written to disk.
    if (QTreeWidgetItem* row = lvTree->currentItem(); row && row->isSelected())
        setRowIcon(row, QStringLiteral("Readed"));
}

void frmNewsManager::onColumnClick()
{
    // The header icon shows the state last applied, so a click applies the opposite: "UnChecked"
    // leads to every row being checked, and the next click clears them all.
    const bool checkAll = headerIconName() == QLatin1String("UnChecked");
    setHeaderIcon(checkAll ? QStringLiteral("Checked") : QStringLiteral("UnChecked"));
    for (int i = 0; i < lvTree->topLevelItemCount(); ++i)
        lvTree->topLevelItem(i)->setCheckState(0, checkAll ? Qt::Checked : Qt::Unchecked);
}

void frmNewsManager::DeleteCheckedNews()
{
    if (MsgBox(QStringLiteral("是否确定删除您所选择的消息？"), PromptButtons::OkCancel, PromptIcon::Question,
            QStringLiteral("删除消息"))
        != PromptAnswer::Ok)
        return;
    QStringList failed;
    // The index advances only past rows that stay, because deleting one moves the next into its
    // place. With A and B checked out of A, B, C, it stays 0 for both deletions and becomes 1
    // after C.
    for (int i = 0; i < lvTree->topLevelItemCount();) {
        QTreeWidgetItem* row = lvTree->topLevelItem(i);
        if (row->checkState(0) != Qt::Checked) {
            ++i;
            continue;
        }
        const QString folder = NewsStoreFolder() + row->data(0, kFolderRole).toString();
        // A folder that is already gone counts as deleted, so its row can go too.
        if (QFileInfo::exists(folder) && !DeleteFolder(folder, true, NewsStoreFolder())) {
            // The message is still stored: its row stays, so the list does not hide it until the
            // next opening.
            failed << row->text(0);
            ++i;
            continue;
        }
        // Deleting the item also takes it out of the tree.
        delete row;
    }
    // Failures are gathered and told in one message after the loop, instead of one prompt for each
    // row.
    if (!failed.isEmpty())
        MsgBox(QStringLiteral("以下消息的文件夹不能删除：\r%1").arg(failed.join(QStringLiteral("\r"))),
            PromptButtons::Ok, PromptIcon::Warning, QStringLiteral("删除消息"));
    if (QTreeWidgetItem* first = lvTree->topLevelItem(0)) {
        showRow(first);
        lvTree->setCurrentItem(first);
        lvTree->setFocus();
    } else {
        clearView();
    }
}

void frmNewsManager::ShowNewsProgress()
{
    picProcess->show();
}

void frmNewsManager::HideNewsProgress()
{
    picProcess->hide();
}

void frmNewsManager::closeEvent(QCloseEvent* event)
{
    // The question comes only while a queue is at work; any answer but OK keeps the window open
    // and the transfers running.
    if ((m_CheckNews->StillExecuting() || m_HttpDownload->StillExecuting())
        && MsgBox(QStringLiteral("关闭此窗体将中止正在进行的操作，您是否确定关闭此窗口？"), PromptButtons::OkCancel,
               PromptIcon::Question, QStringLiteral("提示"))
            != PromptAnswer::Ok) {
        event->ignore();
        return;
    }
    m_CheckNews->StopDownload();
    m_HttpDownload->StopDownload();
    HideNewsProgress();
    event->accept();
}

// The reply of one channel, for this program alone: the manager of another workstation working in the
// same program folder checks the same channels, and would write its reply into this one's, or delete it
// before this one has read it.
QString frmNewsManager::replyFileOf(const QString& channelKey) const
{
    // The name is worked out anew each time, not stored. The process id stays the same while the
    // program runs, so ProcessCheckResults arrives at the file that CheckNewMessages asked for.
    return NewsStoreFolder() + QStringLiteral("tmp") + NewsFolderName(channelKey) + u'-'
        + QString::number(QCoreApplication::applicationPid()) + QStringLiteral(".tmp");
}

// Queues one request for each usable channel and returns; the replies are handled in
// ProcessCheckResults once the queue reports its end.
void frmNewsManager::CheckNewMessages()
{
    m_CheckNews->Clear();
    m_CheckNews->Init(inetNews, tmTimeout, tmRetry);
    if (gNewsChannels.recordCount() == 0) {
        MsgBox(QStringLiteral("没有设定消息频道！"), PromptButtons::Ok, PromptIcon::Warning, QStringLiteral("提示"));
        return;
    }
    // A new check replaces the pages still being fetched for the last one.
    m_HttpDownload->StopDownload();
    m_checkChannels.clear();
    m_checkRaisedLastTime = false;
    // The replies are written into the store folder, so it has to exist before the first request.
    if (CreateFolderTree(NewsStoreFolder()) != 0) {
        ReportRuntimeError(RuntimeErr::Internal, QStringLiteral("不能创建文件夹：%1").arg(NewsStoreFolder()),
            QStringLiteral("frmNewsManager"));
        return;
    }
    // Only the day is sent, not the time, so messages of that day which are stored already come
    // back; ParseCheckResult sorts them out.
    const QString date = requestDate(m_LastNewsTime);
    for (int i = 0; i < gNewsChannels.recordCount(); ++i) {
        // The column comes first and the row second: column 0 holds the key, column 2 the base
        // address.
        const QString key = gNewsChannels.text(0, i).trimmed();
        if (!IsPlainNewsId(key))
            continue; // the key names a file: only a plain name is taken
        const QString reply = replyFileOf(key);
        // An old file of this name would otherwise be parsed as the new reply if the request
        // fails.
        QFile::remove(reply);
        // The date is appended to the query, as in "CheckLastNews.aspx?lasttime=2024-05-01".
        if (!m_CheckNews->AddHttpDownload(
                key, gNewsChannels.text(2, i) + kRequestPath + date, reply, kHttpPort, false, m_Timeout)) {
            ShowDbError();
            continue;
        }
        // Only channels that were queued are noted, so no reply is looked for where none was
        // asked.
        m_checkChannels << key;
    }
    if (m_CheckNews->DownloadListCount() == 0)
        return;
    m_CheckNews->StartDownload();
    ShowNewsProgress();
}

void frmNewsManager::onCheckState(const QString&, int state)
{
    // The states of single requests are passed over: the replies are read together at the end, and
    // one that did not arrive is skipped when its file cannot be opened.
    if (state == cHttpDownload::QueueFinished)
        ProcessCheckResults();
}

void frmNewsManager::onPackageState(const QString& key, int state)
{
    if (state == cHttpDownload::ItemEnded) {
        // A page that arrives while its message is shown appears at once.
        QTreeWidgetItem* row = lvTree->currentItem();
        // The key of a page download is the message id, which ties it to the row. Showing the row
        // again makes the browser load the page now on disk.
        if (row && row->data(0, kKeyRole).toString() == key && FindNewsRecord(key).NewsType == QLatin1String("W"))
            showRow(row);
    } else if (state == cHttpDownload::QueueFinished && !m_CheckNews->StillExecuting()) {
        HideNewsProgress();
    }
}

void frmNewsManager::ProcessCheckResults()
{
    // Emptied before the replies are parsed, because parsing adds the pages to fetch to this
    // queue.
    m_HttpDownload->Clear();
    for (const QString& key : std::as_const(m_checkChannels)) {
        const QString reply = replyFileOf(key);
        ParseCheckResult(reply);
        QFile::remove(reply);
    }
    // Written once, after every channel has been read, so the file gets the latest time found
    // among them all.
    if (m_checkRaisedLastTime)
        SaveLastNewsTime();
    m_checkRaisedLastTime = false;
    m_checkChannels.clear();
    // With no page to fetch, no end of the page queue will follow to hide the bar, so it is hidden
    // here.
    if (m_HttpDownload->DownloadListCount() == 0) {
        HideNewsProgress();
        return;
    }
    m_HttpDownload->Init(inetNews, tmTimeout, tmRetry);
    m_HttpDownload->StartDownload();
}

void frmNewsManager::ParseCheckResult(const QString& file)
{
    QFile reply(file);
    // The size is tested before reading, so an oversized reply is not loaded into memory. A
    // missing file ends here too.
    if (!reply.open(QIODevice::ReadOnly) || reply.size() > kMaxCheckReplyBytes)
        return;
    const QList<NewsRecord> records = ParseCheckReply(reply.readAll());
    // Taken by value, because the read mark of the copy is changed below.
    for (NewsRecord record : records) {
        // Compared as text, which is right as long as both are written year first with padded
        // digits: "2024-05-01 09:30" sorts before "2024-05-01 10:00". An empty last time is less
        // than any time given.
        if (m_LastNewsTime < record.IssueTime) {
            m_LastNewsTime = record.IssueTime;
            m_checkRaisedLastTime = true;
        }
        // An id names a folder: anything but a plain name is no message of ours.
        if (!IsPlainNewsId(record.NewsID))
            continue;
        // The reply repeats the messages of the last message's day: a stored one is kept as it is, but
        // for its page when that is missing.
        const QString folder = NewsStoreFolder() + NewsFolderName(record.NewsID);
        // Either test alone would miss a case: a listed message may lie in a folder of another
        // name, and a message stored since this window was loaded has a file but no row here.
        if (rowOf(record.NewsID) || QFileInfo::exists(folder + u'/' + kNewsFile)) {
            fetchMissingPage(record.NewsID);
            continue;
        }
        // Stored before it is listed, so a message that could not be written gets no row.
        if (!WriteNewsFile(record))
            continue;
        record.bReaded = false;
        m_NewsRecords.append(record);
        AddNewsItem(record);
        // WriteNewsFile has just created the folder, so the page can be saved into it. The id
        // serves as the download key that onPackageState compares with the current row.
        if (record.NewsType == QLatin1String("W") && isWebAddress(record.LinkUrl))
            m_HttpDownload->AddHttpDownload(
                record.NewsID, record.LinkUrl.trimmed(), folder + u'/' + kPageFile, kHttpPort, false, m_Timeout);
    }
}

void frmNewsManager::fetchMissingPage(const QString& newsId)
{
    const QTreeWidgetItem* row = rowOf(newsId);
    const QString folder = NewsStoreFolder() + (row ? row->data(0, kFolderRole).toString() : NewsFolderName(newsId));
    // The record in memory is used when there is one; otherwise the stored file is read, as for a
    // message that has no row in this window.
    NewsRecord stored = FindNewsRecord(newsId);
    if (stored.NewsID.isEmpty() && !ReadNewsFile(folder + u'/' + kNewsFile, stored))
        return;
    // Nothing to do unless the message is a web page with a usable address and its page is not on
    // disk.
    const QString page = folder + u'/' + kPageFile;
    if (stored.NewsType != QLatin1String("W") || !isWebAddress(stored.LinkUrl) || QFileInfo::exists(page))
        return;
    // Queue items count from 1. When two channels bring the same new message, the first reply
    // queues its page and the second ends up here before the page exists, so the id is looked for
    // in the queue.
    for (int n = 1; n <= m_HttpDownload->DownloadListCount(); ++n) {
        if (m_HttpDownload->item(n).key == newsId)
            return; // asked for once in this check already
    }
    m_HttpDownload->AddHttpDownload(newsId, stored.LinkUrl.trimmed(), page, kHttpPort, false, m_Timeout);
}

void ShowNewsManager(QWidget* mainWindow)
{
    // Clears itself when the closed window is deleted, so the next call builds a new one; while
    // the window is open, the same one is brought to the front.
    static QPointer<frmNewsManager> window;
    if (!window) {
        window = new frmNewsManager(mainWindow);
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    // Read at every call, also for a window already open, so changed settings take effect. The
    // window is shown even when a value could not be read.
    window->LoadNewsSettings();
    window->show();
    window->raise();
    window->activateWindow();
}
