#pragma once

#include <QUrl>
#include <QWidget>

class BrowserPane;
class QToolBar;

// The feedback window: its two buttons open the information centre's feedback form and the list of
// replies. Those pages are web forms that the pane cannot run, so each opens in the desktop's
// browser, and the pane says where it went.
class frmFeedbackManager : public QWidget
{
    Q_OBJECT
public:
    explicit frmFeedbackManager(QWidget* parent = nullptr);

    // The page behind a button's key on the information-centre server; empty for any other key and
    // when no server is set.
    static QUrl FeedbackPage(const QString& key);

    // A click on the toolbar button with this key.
    void tbToolbar_ButtonClick(const QString& key);

    QToolBar* tbToolbar = nullptr;
    BrowserPane* wbBrowse = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_centred = false;
};
