#pragma once

#include <QUrl>

#include "shell/OperatorLogin.h"

#include <QDialog>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class LinkLabel;

// The login window: one borderless window over the program's picture with four layouts, chosen by
// SetMode: the splash shown during start-up, the login, the password change and the About layout.
// A status line at the bottom tells what the program is doing. F1 runs the password-change link
// in every layout.
class frmSysLogo : public QDialog
{
    Q_OBJECT
public:
    explicit frmSysLogo(QWidget* parent = nullptr);

    // The window serves a re-login from the main window: a successful login only renews the
    // session, and the exit link closes only this window.
    bool m_bReLogin = false;

    // "登录" login, "修改密码" password change, "关于" About; any other text the splash.
    void SetMode(const QString& mode);
    QString Mode() const { return m_mode; }
    // Sets the status line and repaints it at once.
    void ShowStatus(const QString& text);

    // Checks the typed operator and password; 0 admitted, -1 refused (already reported, the focus
    // moved to the box to correct). The session it builds is kept for the login to make current.
    short CheckLogin();
    // Whether the operator the last check admitted holds the admission right; a refusal is shown
    // (ECM504) and forgets the checked session, so nothing more is done for that operator.
    bool CheckAdmission();
    // Stores the new password of the operator the last check admitted; true when it is stored.
    bool SaveNewPassword();

    void cmdLogin_Click();
    void lblUpdate_Click();
    void lblExit_Click();
    void cmdSave_Click();
    void cmdCancel_Click();
    void lblViewUpdate_Click();
    void lblWebPage_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void createControls();
    void createLoginControls();
    void createPasswordChangeControls();
    void createAboutControls();
    void placeLoginLinks();
    void placeAboutRows();
    void setAboutValues();
    void installKeyPreview();
    bool idBoxKeyPress(QKeyEvent* event);
    void moveFocus(LoginField field);
    // Ends a login attempt that did not close the window: not busy, the status, the normal pointer.
    void endLoginAttempt(const QString& status);
    void finishLogin();

    QLabel* imgLogo = nullptr;
    QFrame* shpBorder = nullptr;
    QLabel* lblStatus = nullptr;
    LinkLabel* lblUpdate = nullptr;
    LinkLabel* lblExit = nullptr;
    QLabel* lblUser = nullptr;
    QComboBox* cboUser = nullptr;
    QLabel* lblPwd = nullptr;
    QLineEdit* txtPwd = nullptr;
    QPushButton* cmdLogin = nullptr;
    QLabel* lblNewPwd = nullptr;
    QLineEdit* txtNewPwd = nullptr;
    QLabel* lblPwdConfirm = nullptr;
    QLineEdit* txtPwdConfirm = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdCancel = nullptr;
    QList<QLabel*> lblAbout;
    QLabel* lblModule = nullptr;
    QLabel* lblVersion = nullptr;
    LinkLabel* lblWebPage = nullptr;
    QUrl m_supportPage; // what lblWebPage opens; invalid while the settings name no home page
    QLabel* lblRights = nullptr;
    QLabel* lblIssue = nullptr;
    LinkLabel* lblViewUpdate = nullptr;

    QList<QWidget*> m_loginLinks;
    QList<QWidget*> m_loginControls;
    QList<QWidget*> m_passwordChangeControls;
    QList<QWidget*> m_aboutControls;

    QString m_mode;
    bool m_bLoginBusy = false;
    bool m_bAutoClose = false;
    OperatorSessionData m_checked; // what the last successful check built
};
