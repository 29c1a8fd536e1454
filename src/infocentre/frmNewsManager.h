#pragma once

#include "core/ResultShape.h"
#include "infocentre/NewsFiles.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QAction;
class QLabel;
class QProgressBar;
class QStackedWidget;
class QTextEdit;
class QTimer;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class BrowserPane;
class cHttpDownload;
class cInetTransfer;

// The message channels that a check asks: rows of (key, unused, base address ending with "/").
// Nothing in the program fills it, so a check in the running program says that no channel is set.
extern ResultShape gNewsChannels;

// The message manager: the messages stored under InfoCenter/News, one folder per message with its
// news.xml (and index.htm for a web page), listed on the left, shown on the right; a new message is
// marked read two seconds after it was clicked. Checked messages are deleted with their folders.
// "检查更新" asks every message channel for the messages issued since the last message time, stores
// them and fetches the pages of web-page messages.
class frmNewsManager : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kReadDelayMs = 2000;

    explicit frmNewsManager(QWidget* owner = nullptr);
    ~frmNewsManager() override;

    // Reads InfoCenter/setting.ini; false (after reporting) when a value could not be read.
    bool LoadNewsSettings();
    // Writes the last message time back to setting.ini when that file exists.
    bool SaveLastNewsTime();
    void LoadLocalNews();
    bool WriteNewsFile(const NewsRecord& record);
    // False when the list holds a row of that message already.
    bool AddNewsItem(const NewsRecord& record);
    NewsRecord FindNewsRecord(const QString& newsId) const;
    void DeleteCheckedNews();
    void ShowNewsProgress();
    void HideNewsProgress();
    void ShowOption();
    void CheckNewMessages();

    int m_CheckCycle = 0;
    int m_Timeout = 0;
    QString m_LastNewsTime;
    QList<NewsRecord> m_NewsRecords;
    cHttpDownload* m_CheckNews = nullptr;
    cHttpDownload* m_HttpDownload = nullptr;

    QTreeWidget* lvTree = nullptr;
    QLabel* lblIssue = nullptr;
    QLabel* lblTime = nullptr;
    QLabel* lblSubject = nullptr;
    QStackedWidget* viewStack = nullptr;
    QTextEdit* txtNews = nullptr;
    BrowserPane* wbNews = nullptr;
    QToolBar* tbStandard = nullptr;
    QProgressBar* picProcess = nullptr;
    cInetTransfer* inetNews = nullptr;
    QTimer* tmTimeout = nullptr;
    QTimer* tmRetry = nullptr;
    QTimer* tmReaded = nullptr;

    QAction* toolbarAction(const QString& key) const;
    // The picture name of a row ("Readed", "UnReaded") and of the column header ("Checked",
    // "UnChecked").
    static QString iconName(const QTreeWidgetItem* row);
    QString headerIconName() const;
    // The address the message view shows; empty while the text box is in front.
    QUrl shownAddress() const;
    bool isTextInFront() const;
    QTreeWidgetItem* rowOf(const QString& newsId) const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildWindow();
    void toolbarClicked(const QString& key);
    void showRow(QTreeWidgetItem* row);
    void showAddress(const QUrl& address);
    void showText(const QString& text);
    void clearView();
    void setRowIcon(QTreeWidgetItem* row, const QString& name);
    void setHeaderIcon(const QString& name);
    void onColumnClick();
    void onReadTimer();
    void onCheckState(const QString& key, int state);
    void onPackageState(const QString& key, int state);
    void ProcessCheckResults();
    void ParseCheckResult(const QString& file);
    // A web-page message stored before whose page is missing (its fetch failed) has its page fetched
    // again, from the address stored with it, when a check brings the message again.
    void fetchMissingPage(const QString& newsId);
    QString replyFileOf(const QString& channelKey) const;

    // Channel keys of the running check, in the order asked.
    QStringList m_checkChannels;
    bool m_checkRaisedLastTime = false;
};

// Opens the message manager over the main window, reading its settings first (the menu command).
void ShowNewsManager(QWidget* mainWindow);
