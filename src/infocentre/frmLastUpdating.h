#pragma once

#include "infocentre/ReleaseNotes.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QAction;
class QLabel;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

// The release notes of this program in one outline: change items grouped under collapsible header
// rows by issue time (the default) or by update category, or as a flat list that sorts by a click on
// a column header. The menu mark in the first column's header opens the window's menu. The files are
// read once, when the window is first shown.
class frmLastUpdating : public QDialog
{
    Q_OBJECT
public:
    enum DisplayMode
    {
        ByIssueTime = 0,
        ByCatalog = 1,
        FlatList = 2,
    };

    explicit frmLastUpdating(QWidget* parent = nullptr);

    QString m_Signature;
    QString m_LoadPath;

    // Appends the items of the folder's signed files; false when the folder cannot be listed.
    bool LoadUpdatings(QString& strPath, const QString& strSignature);

    int displayMode() const { return m_DisplayMode; }
    const QList<UpdatingItem>& updatings() const { return m_Updatings; }
    double fontSize() const { return m_fontSize; }
    // Header rows are the top-level rows of the grouped views; item rows are their children there and
    // the top-level rows of the flat list.
    bool IsGroupRow(const QTreeWidgetItem* row) const;
    bool IsGroupExpanded(const QTreeWidgetItem* row) const;
    void SetGroupExpanded(QTreeWidgetItem* row, bool expanded);
    // The column of the hidden file path in the current view.
    int pathColumn() const;

    QTreeWidget* vsUpdating = nullptr;
    QLabel* lblProblems = nullptr;
    QMenu* mnuPop = nullptr;
    QAction* mnuDisplayByGroup = nullptr;
    QAction* mnuDisplayByIssueID = nullptr;
    QAction* mnuDisplayByCatalog = nullptr;
    QAction* mnuFontZoomIn = nullptr;
    QAction* mnuFontZoomOut = nullptr;
    QAction* mnnViewInExplorer = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadWindow();
    void ShowByIssueTime();
    void ShowByCatalog();
    void showGrouped(bool byCatalog);
    void ShowFlatList();
    void InitGroupGrid();
    void InitListGrid();
    void initGrid(const QStringList& captions, int hiddenColumn);
    QTreeWidgetItem* AddGroupRow(const QString& caption);
    void layoutGrid();
    void zoom(double step);
    void viewInExplorer();
    void toggleGroup(QTreeWidgetItem* row);
    void onDisplayByGroup();
    void onDisplayByIssueID();
    void onDisplayByCatalog();
    void chooseGrouping(bool byCatalog);

    QList<UpdatingItem> m_Updatings;
    QStringList m_problems;
    int m_DisplayMode = ByIssueTime;
    double m_fontSize = 9;
    bool m_loaded = false;
};
