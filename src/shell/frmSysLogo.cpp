/*
 * Runs the operator's login, password change and About display in one dialog whose controls are
 * all created at construction; SetMode then shows and hides them in groups. A login runs from
 * cmdLogin_Click through CheckLogin, CheckAdmission and the password upgrade to MakeSessionCurrent
 * and finishLogin. CheckLogin leaves its result in m_checked, which the later steps and
 * SaveNewPassword rely on, so it has to run before them. Key presses on child controls pass
 * through eventFilter first, while keys that reach the dialog itself arrive in keyPressEvent.
 * While m_bLoginBusy is set, the login, password-change and exit handlers return at once.
 */
#include "shell/frmSysLogo.h"

#include "core/ErrorReporter.h"
#include "core/LibDb.h"
#include "core/MessagePrompt.h"
#include "core/Messages.h"
#include "core/OperatorSession.h"
#include "core/PasswordHash.h"
#include "core/SysEnvironment.h"
#include "core/WindowHelpers.h"
#include "platform/widgets/ButtonKeys.h"
#include "shell/IdBoxKeys.h"
#include "shell/LinkLabel.h"
#include "shell/ProgramArt.h"
#include "shell/ProgramInfo.h"
#include "shell/ShellHooks.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <exception>

namespace {

// Positions are written in twips and divided by this in whole numbers, so fractions are dropped:
// 4215 / 15 is exactly 281 pixels, but 50 / 15 gives 3.
constexpr int kTwips = 15;
constexpr int kStatusMargin = 50 / kTwips; // the status line keeps 50 twips off the bottom and right

const QString kModeLogin = QStringLiteral("登录");
const QString kModePasswordChange = QStringLiteral("修改密码");
const QString kModeAbout = QStringLiteral("关于");
const QString kReleaseNotesSignature = QStringLiteral("qz.ostrel.sys");

const QColor kLinkColour(45, 98, 252);
// This index must match the order of the captions array in createAboutControls and of the rows in
// placeAboutRows.
constexpr int kSupportCaption = 2; // "技术支持：" among the About captions

// Places a control at a position (and size) given in twips.
void place(QWidget* w, int left, int top, int width = 0, int height = 0)
{
    if (width > 0)
        w->setGeometry(left / kTwips, top / kTwips, width / kTwips, height / kTwips);
    else {
        // Without a width the widget is sized to its contents, so its text and font must be final
        // before it is placed; after a later change it has to be placed or adjusted again.
        w->adjustSize();
        w->move(left / kTwips, top / kTwips);
    }
}

void setTextColour(QWidget* w, const QColor& colour)
{
    // Works on a copy of the palette and replaces just the text role, so the widget's other
    // colours stay as they were.
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, colour);
    w->setPalette(p);
}

QLabel* captionLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    // The families are tried in order, so the later names serve systems that lack the first ones.
    f.setFamilies({ QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
        QStringLiteral("Noto Sans CJK SC") });
    f.setPointSize(9);
    f.setBold(true);
    label->setFont(f);
    setTextColour(label, Qt::darkGray);
    return label;
}

QLineEdit* passwordBox(const QString& name, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setEchoMode(QLineEdit::Password);
    // 42 is the character code of the asterisk, shown for each typed character in place of the
    // style's own symbol.
    box->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    return box;
}

QPushButton* button(const QString& name, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    PressOnEnterWithoutDefault(b);
    return b;
}

void setShown(const QList<QWidget*>& widgets, bool shown)
{
    for (QWidget* w : widgets)
        w->setVisible(shown);
}

bool isEnter(const QKeyEvent* e)
{
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

// The character a key press types, as the id box's key rule sees it; null for keys that type none.
QChar typedCharacter(const QKeyEvent* e)
{
    // Enter and Backspace are tested before the text, because their text is not printable and the
    // check below would turn them into null.
    if (isEnter(e))
        return QChar(13);
    if (e->key() == Qt::Key_Backspace)
        return QChar(8);
    const QString text = e->text();
    // Arrow keys, Tab and Ctrl combinations give null, which leaves them to the box's normal
    // handling; pressing "a" gives "a".
    if (text.isEmpty() || !text[0].isPrint() || (e->modifiers() & Qt::ControlModifier))
        return QChar();
    return text[0];
}

} // namespace

frmSysLogo::frmSysLogo(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSysLogo"));
    setWindowTitle(LoginWindowCaption());
    setWindowIcon(ProgramWindowIcon());
    // The controls must exist first: installKeyPreview covers only the children it finds, and the
    // window takes its size from imgLogo.
    createControls();
    installKeyPreview();

    // Load: the window is exactly as large as its picture, centred on the screen, in the splash
    // layout.
    setFixedSize(imgLogo->size());
    CenterForm(this, 0);
    m_bLoginBusy = false;
    m_bAutoClose = true;
    SetMode(QString());
}

void frmSysLogo::createControls()
{
    imgLogo = new QLabel(this);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setPixmap(DrawLoginBackground());
    // The label takes the picture's size here, because the constructor fixes the window to the
    // label's size.
    imgLogo->resize(imgLogo->pixmap().size());

    shpBorder = new QFrame(this);
    shpBorder->setObjectName(QStringLiteral("shpBorder"));
    shpBorder->setStyleSheet(QStringLiteral("QFrame#shpBorder { border: 1px solid black; background: transparent; }"));
    // The frame covers the whole picture, so mouse events have to pass through it to what lies
    // beneath.
    shpBorder->setAttribute(Qt::WA_TransparentForMouseEvents);

    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTextColour(lblStatus, Qt::white);

    createLoginControls();
    createPasswordChangeControls();
    createAboutControls();
}

void frmSysLogo::createLoginControls()
{
    lblUpdate = new LinkLabel(QStringLiteral("修改密码[F1]"), kLinkColour, this);
    lblUpdate->setObjectName(QStringLiteral("lblUpdate"));
    place(lblUpdate, 4215, 180);
    lblExit = new LinkLabel(QStringLiteral("退出"), kLinkColour, this);
    lblExit->setObjectName(QStringLiteral("lblExit"));
    place(lblExit, 5565, 180);
    connect(lblUpdate, &LinkLabel::clicked, this, &frmSysLogo::lblUpdate_Click);
    connect(lblExit, &LinkLabel::clicked, this, &frmSysLogo::lblExit_Click);

    lblUser = captionLabel(QStringLiteral("名称："), this);
    lblUser->setObjectName(QStringLiteral("lblUser"));
    place(lblUser, 3630, 1140);
    cboUser = new QComboBox(this);
    cboUser->setObjectName(QStringLiteral("cboUser"));
    cboUser->setEditable(true);
    // Otherwise Enter in the editable box would add the typed text to its list.
    cboUser->setInsertPolicy(QComboBox::NoInsert);
    cboUser->setValidator(new IdBoxValidator(cboUser));
    place(cboUser, 4320, 1065, 1620, 300);
    lblPwd = captionLabel(QStringLiteral("口令："), this);
    lblPwd->setObjectName(QStringLiteral("lblPwd"));
    place(lblPwd, 3645, 1590);
    txtPwd = passwordBox(QStringLiteral("txtPwd"), this);
    place(txtPwd, 4320, 1515, 1605, 300);
    cmdLogin = button(QStringLiteral("cmdLogin"), QStringLiteral("登录"), this);
    place(cmdLogin, 5145, 1980, 780, 285);
    connect(cmdLogin, &QPushButton::clicked, this, &frmSysLogo::cmdLogin_Click);
    // Typing a password makes the login button the default one; txtPwdConfirm does the same for
    // the save button.
    connect(txtPwd, &QLineEdit::textChanged, this, [this] { cmdLogin->setDefault(true); });

    // SetMode switches controls through these groups. A control left out of all of them would stay
    // visible in every layout.
    m_loginLinks = { lblUpdate, lblExit };
    m_loginControls = { lblUser, cboUser, lblPwd, txtPwd, cmdLogin };
}

void frmSysLogo::createPasswordChangeControls()
{
    lblNewPwd = captionLabel(QStringLiteral("新口令："), this);
    lblNewPwd->setObjectName(QStringLiteral("lblNewPwd"));
    place(lblNewPwd, 3435, 1140);
    txtNewPwd = passwordBox(QStringLiteral("txtNewPwd"), this);
    place(txtNewPwd, 4320, 1065, 1605, 300);
    lblPwdConfirm = captionLabel(QStringLiteral("确认口令："), this);
    lblPwdConfirm->setObjectName(QStringLiteral("lblPwdConfirm"));
    place(lblPwdConfirm, 3255, 1590);
    txtPwdConfirm = passwordBox(QStringLiteral("txtPwdConfirm"), this);
    place(txtPwdConfirm, 4320, 1515, 1605, 300);
    cmdSave = button(QStringLiteral("cmdSave"), QStringLiteral("确认"), this);
    place(cmdSave, 4320, 1980, 780, 285);
    cmdCancel = button(QStringLiteral("cmdCancel"), QStringLiteral("取消"), this);
    place(cmdCancel, 5145, 1980, 780, 285);
    connect(cmdSave, &QPushButton::clicked, this, &frmSysLogo::cmdSave_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSysLogo::cmdCancel_Click);
    connect(txtPwdConfirm, &QLineEdit::textChanged, this, [this] { cmdSave->setDefault(true); });

    m_passwordChangeControls = { lblNewPwd, txtNewPwd, lblPwdConfirm, txtPwdConfirm, cmdSave, cmdCancel };
}

void frmSysLogo::createAboutControls()
{
    const struct
    {
        const char* caption;
        int top;
    } captions[] = { { "模块名称：", 375 }, { "版本信息：", 630 }, { "技术支持：", 885 }, { "版权声明：", 1140 },
        { "模块发布：", 2025 } };
    // The position in this array becomes the index in lblAbout, which placeAboutRows pairs with
    // the value of the same row.
    for (const auto& c : captions) {
        QLabel* label = captionLabel(QString::fromUtf8(c.caption), this);
        label->setObjectName(QStringLiteral("lblAbout"));
        place(label, 2760, c.top);
        lblAbout << label;
    }
    // This label and the version and issue labels get no position yet, since their size depends on
    // text that setAboutValues fills in.
    lblModule = new QLabel(this);
    lblModule->setObjectName(QStringLiteral("lblModule"));
    lblVersion = new QLabel(this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblWebPage = new LinkLabel(QString(), Qt::blue, this);
    lblWebPage->setObjectName(QStringLiteral("lblWebPage"));
    place(lblWebPage, 3825, 885);
    lblRights = new QLabel(ProgramRightsStatement(), this);
    lblRights->setObjectName(QStringLiteral("lblRights"));
    lblRights->setWordWrap(true);
    place(lblRights, 3825, 1140, 1950, 435);
    lblIssue = new QLabel(this);
    lblIssue->setObjectName(QStringLiteral("lblIssue"));
    lblViewUpdate = new LinkLabel(QStringLiteral("查看最新更新"), Qt::white, this);
    lblViewUpdate->setObjectName(QStringLiteral("lblViewUpdate"));
    QFont bold = lblViewUpdate->font();
    bold.setBold(true);
    lblViewUpdate->setFont(bold);
    place(lblViewUpdate, 4725, 2850);
    connect(lblWebPage, &LinkLabel::clicked, this, &frmSysLogo::lblWebPage_Click);
    connect(lblViewUpdate, &LinkLabel::clicked, this, &frmSysLogo::lblViewUpdate_Click);

    // The captions keep their own list because rows are found by index there; the loop below adds
    // them to the group so that they show and hide with the values.
    m_aboutControls = { lblModule, lblVersion, lblWebPage, lblRights, lblIssue, lblViewUpdate };
    for (QLabel* label : lblAbout)
        m_aboutControls << label;
}

// The window sees every key before its controls do.
void frmSysLogo::installKeyPreview()
{
    // Children created after this call would not be covered. The dialog itself is not among its
    // own children, so keyPressEvent handles F1 a second time.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
}

void frmSysLogo::SetMode(const QString& mode)
{
    // The comparison is exact, so a text that matches none of the three names leaves all the
    // groups hidden, which is the splash.
    m_mode = mode;
    const bool login = mode == kModeLogin;
    const bool change = mode == kModePasswordChange;
    const bool about = mode == kModeAbout;
    setShown(m_loginLinks, login);
    if (login) {
        lblExit->setText(QStringLiteral("退出"));
        placeLoginLinks();
    }
    setShown(m_loginControls, login);
    setShown(m_passwordChangeControls, change);
    // The values are filled in before the group is shown, and the link's text then decides whether
    // the support row is hidden again.
    if (about)
        setAboutValues();
    setShown(m_aboutControls, about);
    // The support address is the home page of the settings; without one no link is offered.
    if (about && lblWebPage->text().isEmpty()) {
        // This has to follow setShown, which has just made the whole group visible, including the
        // link and its caption.
        lblWebPage->hide();
        lblAbout[kSupportCaption]->hide();
    }
    // Only the About layout closes by itself when the window loses activation; see changeEvent.
    m_bAutoClose = about;
    // Every change of layout empties both new-password boxes, so a caller that still needs their
    // text must read it before calling SetMode.
    txtNewPwd->clear();
    txtPwdConfirm->clear();
    if (login)
        cboUser->setFocus();
    else if (change)
        txtNewPwd->setFocus();
}

void frmSysLogo::setAboutValues()
{
    lblModule->setText(ApplicationTitle());
    place(lblModule, 3810, 375);
    lblVersion->setText(ProgramVersionText());
    place(lblVersion, 3825, 630);
    m_supportPage = ProgramHomePage();
    // An empty text is the sign, used by SetMode and placeAboutRows, that there is no support row.
    lblWebPage->setText(m_supportPage.isValid() ? m_supportPage.toString() : QString());
    place(lblWebPage, 3825, 885);
    lblIssue->setText(ProgramIssueDate());
    place(lblIssue, 3825, 2025);
    // The rows are moved last, because their spacing depends on the heights the labels have just
    // taken from their texts.
    placeAboutRows();
}

// The two links stand side by side at the top right: a large font widens them, and the second then
// starts after the first and both keep inside the picture.
void frmSysLogo::placeLoginLinks()
{
    constexpr int gap = 6;
    lblUpdate->adjustSize();
    lblExit->adjustSize();
    // The exit link keeps its place at 5565 / 15 = 371 unless the first link reaches too far. With
    // that link at 281, a width of 80 ends at 367 with the gap and changes nothing, while a width
    // of 100 pushes the exit link to 387.
    int exitLeft = std::max(5565 / kTwips, lblUpdate->x() + lblUpdate->width() + gap);
    // The right edge wins over the gap: if the exit link would run out of the picture it is pulled
    // back, and the first link then gives way to the left.
    exitLeft = std::min(exitLeft, width() - kStatusMargin - lblExit->width());
    lblExit->move(exitLeft, lblExit->y());
    lblUpdate->move(std::min(4215 / kTwips, exitLeft - gap - lblUpdate->width()), lblUpdate->y());
}

// Each About row (a caption and its value) starts where the picture has it, or under the row above
// when a large font makes that row higher than the picture's spacing; the copyright statement is as
// high as its wrapped lines, and the link on the band keeps inside the picture.
void frmSysLogo::placeAboutRows()
{
    // The height is at least 435 / 15 = 29 pixels and grows with the wrapped text. It must be set
    // before the loop, which reads it to place the row below.
    lblRights->setFixedHeight(std::max(435 / kTwips, lblRights->heightForWidth(lblRights->width())));
    const QList<QWidget*> values = { lblModule, lblVersion, lblWebPage, lblRights, lblIssue };
    const int tops[] = { 375, 630, 885, 1140, 2025 };
    // The first pixel below the rows placed so far.
    int free = 0;
    for (int row = 0; row < values.size(); ++row) {
        QLabel* caption = lblAbout[row];
        QWidget* value = values[row];
        if (row == kSupportCaption && lblWebPage->text().isEmpty())
            continue; // not shown: no room kept for it
        // The second row belongs at 630 / 15 = 42. If the first row starts at 25 and is 17 high,
        // free is 42 and nothing moves; if it is 20 high, free is 45 and the second row starts
        // there.
        const int top = std::max(tops[row] / kTwips, free);
        caption->move(caption->x(), top);
        value->move(value->x(), top);
        // The taller of caption and value decides, so neither overlaps the next row.
        free = top + std::max(caption->height(), value->height());
    }
    lblViewUpdate->move(std::min(4725 / kTwips, width() - kStatusMargin - lblViewUpdate->width()), lblViewUpdate->y());
}

void frmSysLogo::ShowStatus(const QString& text)
{
    lblStatus->setText(text);
    // repaint draws immediately instead of waiting for the event loop, so the text is visible even
    // when the caller goes straight on to long work.
    lblStatus->repaint();
}

void frmSysLogo::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    imgLogo->move(0, 0);
    shpBorder->setGeometry(0, 0, imgLogo->width(), imgLogo->height());
    // The line's height follows its font: a font 16 pixels high gives a line of 20, whose top lies
    // 23 pixels above the window's bottom edge.
    const int statusHeight = lblStatus->fontMetrics().height() + 4;
    lblStatus->setGeometry(
        imgLogo->x(), height() - statusHeight - kStatusMargin, imgLogo->width() - kStatusMargin, statusHeight);
}

bool frmSysLogo::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // F1 is tested before the per-control rules, so it works whichever child has the focus,
        // and returning true keeps the key from that child.
        if (key->key() == Qt::Key_F1) {
            lblUpdate_Click();
            return true;
        }
        // Both the combo box and its inner editor are compared, since either object may be the one
        // that is sent the key.
        if (watched == cboUser || watched == cboUser->lineEdit())
            return idBoxKeyPress(key);
        if (watched == txtPwd && isEnter(key)) {
            cmdLogin_Click();
            return true;
        }
    } else if (event->type() == QEvent::FocusIn && watched == txtPwd) {
        // The selection waits for the next pass of the event loop, so that it comes after the box
        // has finished its own handling of the focus.
        QTimer::singleShot(0, txtPwd, &QLineEdit::selectAll);
    }
    return QDialog::eventFilter(watched, event);
}

bool frmSysLogo::idBoxKeyPress(QKeyEvent* event)
{
    const QChar typed = typedCharacter(event);
    // False passes the key on to the box; true means it has been used up here.
    if (typed.isNull())
        return false;
    // The rule gets the text as it stands before this key takes effect, and whether a selection
    // exists that typing would replace.
    const IdBoxKey action = IdBoxKeyAction(typed, cboUser->currentText(), cboUser->lineEdit()->hasSelectedText());
    if (action == IdBoxKey::ToPassword) {
        txtPwd->setFocus();
        return true;
    }
    // Enter in an empty box does nothing.
    return action == IdBoxKey::Swallow || typed == QChar(13);
}

void frmSysLogo::keyPressEvent(QKeyEvent* event)
{
    // Reached when the key comes to the dialog itself, which the event filter does not watch.
    if (event->key() == Qt::Key_F1) {
        lblUpdate_Click();
        return;
    }
    // Escape is the layout's way back: the About layout closes, the password change goes back to the
    // login as its 取消 does, and the login itself has no Cancel button.
    if (event->key() == Qt::Key_Escape) {
        if (m_mode == kModeAbout)
            close();
        else if (m_mode == kModePasswordChange)
            cmdCancel_Click();
        // Returning here keeps Escape from QDialog, which would reject and so close the dialog; in
        // the login and splash layouts the key therefore does nothing.
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmSysLogo::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // The event comes both when the window gains and when it loses activation, hence the test of
    // isActiveWindow.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && m_bAutoClose)
        close();
}

void frmSysLogo::moveFocus(LoginField field)
{
    // Any other value leaves the focus where it is.
    if (field == LoginField::OperatorId)
        cboUser->setFocus();
    else if (field == LoginField::Password)
        txtPwd->setFocus();
}

short frmSysLogo::CheckLogin()
{
    OperatorSessionData candidate;
    const LoginCheckResult result = CheckOperatorLogin(cboUser->currentText(), txtPwd->text(), candidate);
    moveFocus(result.focus);
    // A failed check replaces the session of an earlier successful one with an empty one, so
    // nobody is left admitted from a previous attempt.
    m_checked = result.status == 0 ? candidate : OperatorSessionData();
    return result.status;
}

bool frmSysLogo::CheckAdmission()
{
    // Reads m_checked, so CheckLogin must have succeeded just before.
    if (SessionHoldsRight(m_checked, kAdmissionRight))
        return true;
    ShowMessage(QStringLiteral("ECM504"));
    m_checked = OperatorSessionData();
    cboUser->setFocus();
    return false;
}

void frmSysLogo::endLoginAttempt(const QString& status)
{
    m_bLoginBusy = false;
    ShowStatus(status);
    unsetCursor();
}

void frmSysLogo::cmdLogin_Click()
{
    if (m_bLoginBusy)
        return;
    // The flag is set before processEvents, which may deliver a second click or Enter; that nested
    // call then returns at the test above instead of starting another login.
    m_bLoginBusy = true;
    QCoreApplication::processEvents();
    ShowStatus(QStringLiteral("正在登录..."));
    setCursor(Qt::WaitCursor);
    // Stays false on every path that does not complete the login; finishLogin sets it to true just
    // before closing.
    gDialogOK = false;
    try {
        if (CheckLogin() < 0) {
            endLoginAttempt(QStringLiteral("用户登录"));
            return;
        }
        if (!CheckAdmission()) {
            endLoginAttempt(m_bReLogin ? QStringLiteral("用户重新登录") : QStringLiteral("用户登录"));
            return;
        }
        // A false result ends the attempt with the checked session dropped, and MakeSessionCurrent
        // is not reached.
        if (!UpgradePlainPassword(m_checked, txtPwd->text())) {
            m_checked = OperatorSessionData {};
            endLoginAttempt(m_bReLogin ? QStringLiteral("用户重新登录") : QStringLiteral("用户登录"));
            return;
        }
        // The session becomes current before finishLogin, so the main window opens with the
        // operator already set.
        MakeSessionCurrent(m_checked);
        finishLogin();
    } catch (const std::exception& e) {
        // The exception is dealt with here because it must not travel out through Qt's event
        // handling.
        ReportRuntimeError(RuntimeErr::Internal, QString::fromLocal8Bit(e.what()), QStringLiteral("cmdLogin_Click"));
        ExitSystem(1);
    }
}

// The session is current: at the first login the main window opens, then the login window closes.
void frmSysLogo::finishLogin()
{
    // A re-login skips this block, as its main window is already open, and just reports success
    // and closes.
    if (!m_bReLogin) {
        ShowStatus(QStringLiteral("用户成功登录，正在初始化主窗体..."));
        if (!HasMainWindowOpener()) {
            // Nothing to open: the operator stays at the login window and may leave by its exit link.
            endLoginAttempt(QStringLiteral("用户成功登录，但本程序没有主窗体。"));
            return;
        }
        // If the main window does not open, the program ends with exit code 1 and gDialogOK stays
        // false.
        if (!OpenMainWindow()) {
            ShowDbError();
            ExitSystem(1);
            return;
        }
        unsetCursor();
    }
    gDialogOK = true;
    close();
}

void frmSysLogo::lblUpdate_Click()
{
    if (m_bLoginBusy)
        return;
    // The message appears only when both boxes are empty; with just one of them empty, CheckLogin
    // decides.
    if (cboUser->currentText().isEmpty() && txtPwd->text().isEmpty()) {
        MsgBox(QStringLiteral("请输入正确的名称以及口令！"), PromptButtons::Ok, PromptIcon::Warning,
            QStringLiteral("提示"));
        return;
    }
    // The password change admits only whom the login would admit.
    if (CheckLogin() == 0 && CheckAdmission())
        SetMode(kModePasswordChange);
}

bool frmSysLogo::SaveNewPassword()
{
    if (txtPwdConfirm->text() != txtNewPwd->text()) {
        ShowMessage(QStringLiteral("ECM510"));
        return false;
    }
    // Only the operator the check admitted changes a password.
    if (m_checked.operatorId.isEmpty() || m_checked.operatorId != OperatorIdOf(cboUser->currentText()))
        return false;
    // Reached only when the checked operator is still the one in the name box; a name changed
    // after the check ends the save above.
    const QString hash = HashPassword(txtNewPwd->text());
    // The checked session's password goes along with the new hash, and the result tells a failed
    // write apart from a refused one.
    const PasswordWrite written = WriteOperatorPassword(m_checked.operatorId, m_checked.password, hash);
    if (written != PasswordWrite::Written) {
        if (written == PasswordWrite::Failed) {
            // After a failed write the layout and the checked session stay, so the operator can
            // press the button again.
            ShowDbError();
            return false;
        }
        // The operator checked is gone or changed: the login checks it again.
        ShowPasswordWriteRefusal(m_checked.operatorId, written);
        // The session is dropped before the return to the login, so a further save is refused
        // until a new check has succeeded.
        m_checked = OperatorSessionData {};
        SetMode(kModeLogin);
        return false;
    }
    // The copies in memory follow the stored value. gOperatorPwd changes only when the checked
    // operator is also the current one, because a re-login window may have checked somebody else.
    m_checked.password = hash;
    if (gOperator == m_checked.operatorId)
        gOperatorPwd = hash;
    ShowMessage(QStringLiteral("I成功修改登录口令！"));
    return true;
}

void frmSysLogo::cmdSave_Click()
{
    // SaveNewPassword has already shown any message and may itself have gone back to the login, so
    // nothing is left to do here.
    if (!SaveNewPassword())
        return;
    // The login box is filled before SetMode, which empties txtNewPwd.
    txtPwd->setText(txtNewPwd->text().trimmed());
    SetMode(kModeLogin);
}

void frmSysLogo::cmdCancel_Click()
{
    // SetMode leaves m_checked alone, but the next login or password change begins with a fresh
    // CheckLogin and does not depend on it.
    SetMode(kModeLogin);
}

void frmSysLogo::lblExit_Click()
{
    if (m_bLoginBusy)
        return;
    if (ShowMessage(QStringLiteral("QCM501")) == PromptAnswer::Cancel)
        return;
    // Copied first, so that no member is read once the window has been closed.
    const bool reLogin = m_bReLogin;
    CloseWindow(this);
    if (!reLogin)
        ExitSystem();
}

void frmSysLogo::lblViewUpdate_Click()
{
    if (!HasReleaseNotesOpener())
        return;
    // If the release notes take the activation from this window, changeEvent would otherwise close
    // it. Restoring true afterwards is right because the link is shown only in the About layout,
    // where SetMode had set it.
    m_bAutoClose = false;
    OpenReleaseNotes(
        kReleaseNotesSignature, gPaths.value(PathIndex::Program) + QStringLiteral("Update/系统管理"), this);
    m_bAutoClose = true;
}

void frmSysLogo::lblWebPage_Click()
{
    // Opens the address kept by setAboutValues, not the label's text; an invalid one does nothing.
    if (m_supportPage.isValid())
        QDesktopServices::openUrl(m_supportPage);
}
