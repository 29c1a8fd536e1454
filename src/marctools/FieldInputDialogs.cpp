/*
 * Asks for a MARC field or a field tag in a small modal dialog and checks the text before it is
 * accepted. AskFieldToAdd() and AskFieldTag() each empty a global, run their dialog and return
 * what the global then holds. OK writes the global only after the checks pass, and a refused text
 * keeps the dialog open with a word at the box. The reject() overrides empty the global again, so
 * callers need only test for an empty result.
 */
#include "marctools/FieldInputDialogs.h"

#include "core/WindowHelpers.h"
#include "marc/FieldCursor.h"
#include "marctools/MarcToolLayout.h"
#include "platform/widgets/BoxWord.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

QString gFieldAddInput;
QString gFieldTagInput;

namespace {

// The limit of 128 matters because isLetterOrNumber() alone also accepts Chinese characters and
// full-width digits. Letters of either case pass.
bool IsTagCharacter(QChar c)
{
    return c.unicode() < 128 && c.isLetterOrNumber();
}

// What is wrong with a tag typed (its first three characters): empty when it is three digits or letters.
QString TagFault(const QString& tag)
{
    // The length is tested first, since begin() + 3 would pass the end of a shorter text. Only
    // three characters are looked at: "20" fails, "200" passes, and so does "200?".
    if (tag.size() < 3 || !std::all_of(tag.begin(), tag.begin() + 3, IsTagCharacter))
        return QStringLiteral("MARC字段代码是三位数字或字母。");
    return {};
}

// Refuses the box's text with a word under it; the box takes the focus so that it is mended at once.
void Refuse(QLineEdit* box, const QString& word)
{
    ShowBoxWord(box, word);
    box->setFocus();
    box->selectAll();
}

} // namespace

frmRebuiltMarcAddField::frmRebuiltMarcAddField(QWidget* parent)
    : QDialog(parent, kMarcToolWindowFlags)
    , cmdOK(MakeButton(QStringLiteral("cmdOK"), QStringLiteral("确认(&O)"), this))
    , cmdCancel(MakeButton(QStringLiteral("cmdCancel"), QStringLiteral("取消(&C)"), this))
{
    setObjectName(QStringLiteral("frmRebuiltMarcAddField"));
    setWindowTitle(QStringLiteral("MARC字段增删"));
    setModal(true);
    // The order is fixed: cmdOK_Click() reads box 0 as the tag, 1 as the indicators and 2 as the
    // content, and the labels below follow it.
    txtField << MakeTextBox(QStringLiteral("txtField_0"), 3, this) << MakeTextBox(QStringLiteral("txtField_1"), 2, this)
             << MakeTextBox(QStringLiteral("txtField_2"), 0, this);
    auto* grid = new QGridLayout;
    const QStringList labels { QStringLiteral("MARC字段代码："), QStringLiteral("MARC字段指示符："),
        QStringLiteral("MARC字段内容：") };
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(new QLabel(labels[i], this), i, 0);
        grid->addWidget(txtField[i], i, 1);
    }
    // The layout holds the dialog at its preferred size, so the operator cannot widen it; this
    // minimum gives the content box its room.
    txtField[2]->setMinimumWidth(360);
    cmdOK->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(MakeButtonRow({ cmdOK, cmdCancel }));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(cmdOK, &QPushButton::clicked, this, &frmRebuiltMarcAddField::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmRebuiltMarcAddField::cmdCancel_Click);
}

void frmRebuiltMarcAddField::showEvent(QShowEvent* event)
{
    CenterForm(this);
    QDialog::showEvent(event);
    txtField[0]->setFocus();
}

// The field is handed back as its tag, its two indicators and its content, read back by position
// (SplitAddEntry): indicators left empty or short are blanks. A control field (00x) has no indicators, its
// content follows the tag. What cannot be a field is refused here, before it reaches every record of a run.
void frmRebuiltMarcAddField::cmdOK_Click()
{
    const QString fault = TagFault(txtField[0]->text());
    if (!fault.isEmpty()) {
        Refuse(txtField[0], fault);
        return;
    }
    const QString tag = txtField[0]->text();
    QString indicators = txtField[1]->text();
    const QString content = txtField[2]->text();
    if (IsControlTag(tag)) {
        // Refused rather than dropped or joined in: the result is read by position, so tag 001
        // with indicator "1" and content "abc" would come back as content "1abc".
        if (!indicators.isEmpty()) {
            Refuse(txtField[1], QStringLiteral("控制字段%1没有指示符。").arg(tag));
            return;
        }
        if (content.isEmpty()) {
            Refuse(txtField[2], QStringLiteral("请输入字段%1的内容。").arg(tag));
            return;
        }
    } else {
        const auto isIndicator = [](QChar c) { return c == u' ' || IsTagCharacter(c); };
        // An empty box passes, as all_of is true for no characters, and is padded to two blanks
        // below.
        if (!std::all_of(indicators.begin(), indicators.end(), isIndicator)) {
            Refuse(txtField[1], QStringLiteral("指示符是数字、字母或空格。"));
            return;
        }
        indicators = indicators.leftJustified(2, u' ');
        // A lone "$" is refused for want of a code, but "$a" with nothing after it passes.
        if (!content.startsWith(u'$') || content.size() < 2) {
            Refuse(txtField[2], QStringLiteral("字段内容以子字段标识“$”和子字段代码开始，如“$a”。"));
            return;
        }
    }
    // Tag 200, indicator "1" and content "$aX" give "2001 $aX": the padding blank keeps the
    // content at position 5. For a control field the content starts at position 3.
    gFieldAddInput = tag + indicators + content;
    accept();
}

void frmRebuiltMarcAddField::cmdCancel_Click()
{
    reject();
}

// Cancel, Escape and the frame all leave nothing entered.
void frmRebuiltMarcAddField::reject()
{
    gFieldAddInput.clear();
    QDialog::reject();
}

frmUnuseMarcField::frmUnuseMarcField(QWidget* parent)
    : QDialog(parent, kMarcToolWindowFlags)
    , txtField(MakeTextBox(QStringLiteral("txtField"), 4, this))
    , cmdOK(MakeButton(QStringLiteral("cmdOK"), QStringLiteral("确认(&O)"), this))
    , cmdCancel(MakeButton(QStringLiteral("cmdCancel"), QStringLiteral("取消(&C)"), this))
{
    setObjectName(QStringLiteral("frmUnuseMarcField"));
    setWindowTitle(QStringLiteral("MARC字段"));
    setModal(true);
    cmdOK->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("请输入MARC字段："), this));
    row->addWidget(txtField);
    layout->addLayout(row);
    layout->addLayout(MakeButtonRow({ cmdOK, cmdCancel }));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(txtField, &QLineEdit::textChanged, this, &frmUnuseMarcField::txtField_Change);
    connect(cmdOK, &QPushButton::clicked, this, &frmUnuseMarcField::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmUnuseMarcField::cmdCancel_Click);
}

void frmUnuseMarcField::showEvent(QShowEvent* event)
{
    CenterForm(this);
    QDialog::showEvent(event);
    txtField->setFocus();
}

void frmUnuseMarcField::txtField_Change()
{
    // Only the length counts here: "20" turns OK off and "200" turns it on. Which characters were
    // typed is left to cmdOK_Click(), which also repeats the length test.
    cmdOK->setEnabled(txtField->text().size() > 2);
}

void frmUnuseMarcField::cmdOK_Click()
{
    if (const QString fault = TagFault(txtField->text()); !fault.isEmpty()) {
        Refuse(txtField, fault);
        return;
    }
    // The whole text is handed back, a fourth character included, although TagFault() looked at
    // the first three only.
    gFieldTagInput = txtField->text();
    accept();
}

void frmUnuseMarcField::cmdCancel_Click()
{
    reject();
}

void frmUnuseMarcField::reject()
{
    gFieldTagInput.clear();
    QDialog::reject();
}

QString AskFieldToAdd(QWidget* parent)
{
    frmRebuiltMarcAddField dialog(parent);
    // Emptied before exec(), so that an answer from an earlier call cannot be returned. The result
    // of exec() is not needed, as a cancelled dialog leaves the text empty.
    gFieldAddInput.clear();
    dialog.exec();
    return gFieldAddInput;
}

QString AskFieldTag(QWidget* parent)
{
    frmUnuseMarcField dialog(parent);
    gFieldTagInput.clear();
    dialog.exec();
    return gFieldTagInput;
}
