#include "locations/LocationPanel.h"

#include "core/LibDb.h"
#include "core/StorableText.h"
#include "locations/LocationDetails.h"
#include "platform/widgets/BrowseMode.h"
#include "platform/widgets/HelpPanel.h"
#include "platform/widgets/LibText.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <QValidator>

namespace {

struct BoxDef
{
    const char* caption;
    int maxLength; // 0: no limit
    bool required;
};

const BoxDef kBoxDefs[LocationPanel::kBoxes] = {
    { "代码：", 5, true },
    { "名称：", 50, true },
    { "简称：", 6, false },
    { "地址：", 50, false },
    { "电话：", 20, false },
    { "传真：", 20, false },
    { "Email ：", 50, false },
    { "联系人：", 20, false },
    { "校区：", 20, false },
    { "借书地：", 0, false },
    { "还书地：", 0, false },
    { "可罚款地：", 0, false },
};

const char* const kVanishedCaptions[3] = { "借书地，", "还书地，", "罚款地，" };

// The code box takes no ",": codes are joined by it in the stored lists.
class CodeValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        return input.contains(QLatin1Char(',')) ? Invalid : Acceptable;
    }
};

// The name box: no "," (names are joined by it in the lists) and no more than the byte limit. The
// box's text before the change (which a longer stored name may shrink from) is followed through its
// changes: while a change is validated the box already holds the changed text.
class NameValidator : public QValidator
{
public:
    explicit NameValidator(QLineEdit* box)
        : QValidator(box)
    {
        connect(box, &QLineEdit::textChanged, this, [this](const QString& text) { m_before = text; });
    }
    State validate(QString& input, int&) const override
    {
        return LocationNameEditAllowed(m_before, input) ? Acceptable : Invalid;
    }

private:
    QString m_before;
};

} // namespace

LocationPanel::LocationPanel(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("fraList"));
    setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(this);
    for (int box = 0; box < kBoxes; ++box) {
        const BoxDef& def = kBoxDefs[box];
        lblField[box] = new QLabel(QString::fromUtf8(def.caption));
        lblField[box]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        txtLocaField[box] = new LibText;
        txtLocaField[box]->setObjectName(QStringLiteral("txtLocaField_%1").arg(box));
        if (def.maxLength > 0)
            txtLocaField[box]->setMaxLength(def.maxLength);
        grid->addWidget(lblField[box], box, 0);
        grid->addWidget(txtLocaField[box], box, 1);
        if (def.required) {
            auto* mark = new QLabel(QStringLiteral(" *"));
            mark->setStyleSheet(QStringLiteral("color: red"));
            grid->addWidget(mark, box, 2);
        }
    }
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(kBoxes, 1);
    txtLocaField[0]->setValidator(new CodeValidator(txtLocaField[0]));
    txtLocaField[1]->setValidator(new NameValidator(txtLocaField[1]));
    for (int box = 0; box <= 8; ++box)
        connect(txtLocaField[box], &QLineEdit::textChanged, this, [this] { emit fieldChanged(saveAllowed()); });
    connect(txtLocaField[1], &QLineEdit::textEdited, this, &LocationPanel::nameEdited);
    for (int box = 9; box < kBoxes; ++box)
        txtLocaField[box]->installEventFilter(this);
    SetLocationFieldState(0);
}

void LocationPanel::SetLocationFieldState(short state)
{
    switch (state) {
    case 0:
        SetFieldsReadOnly(this, true);
        break;
    case 1:
        SetFieldsReadOnly(this, m_alwaysReadOnly);
        SetFieldReadOnly(txtLocaField[0], true);
        SetFieldReadOnly(txtLocaField[8], true);
        break;
    case 2:
        SetFieldsReadOnly(this, true);
        for (LibText* box : txtLocaField)
            box->clear();
        for (QStringList& codes : m_heldCodes)
            codes.clear();
        break;
    default:
        break;
    }
}

bool LocationPanel::isEditing() const
{
    return !txtLocaField[1]->isReadOnly();
}

void LocationPanel::openCodeBox()
{
    if (!m_alwaysReadOnly)
        SetFieldReadOnly(txtLocaField[0], false);
}

void LocationPanel::setAlwaysReadOnly(bool readOnly)
{
    m_alwaysReadOnly = readOnly;
    if (readOnly)
        SetFieldsReadOnly(this, true);
}

QString LocationPanel::showLocation(const ResultShape& details, int row)
{
    // The boxes show the values with their trailing blanks cut (a blank field reads as empty); the
    // window keeps the row as stored for what it compares and addresses.
    for (int box = 0; box <= 8; ++box)
        txtLocaField[box]->setText(SelectedCellText(details.value(box, row)));
    QString vanishedLists;
    for (int list = 0; list < 3; ++list) {
        const int box = LocationColumn::LendList + list;
        const QString stored = details.text(box, row);
        int vanished = 0;
        m_heldCodes[list].clear();
        // A blank list (" ", as the editor stores one) names no location.
        txtLocaField[box]->setText(stored.trimmed().isEmpty()
                ? QString()
                : LocationCodesToNames(details, stored, &vanished, &m_heldCodes[list]));
        for (int i = 0; i < vanished; ++i)
            vanishedLists += QString::fromUtf8(kVanishedCaptions[list]);
    }
    return vanishedLists;
}

void LocationPanel::setList(int box, const QStringList& codes, const QString& names)
{
    if (box < LocationColumn::LendList || box > LocationColumn::FineList)
        return;
    m_heldCodes[box - LocationColumn::LendList] = codes;
    txtLocaField[box]->setText(names);
}

QStringList LocationPanel::heldCodes(int box) const
{
    if (box < LocationColumn::LendList || box > LocationColumn::FineList)
        return {};
    return m_heldCodes[box - LocationColumn::LendList];
}

QStringList LocationPanel::texts() const
{
    QStringList all;
    for (const LibText* box : txtLocaField)
        all.append(box->text());
    return all;
}

QString LocationPanel::text(int box) const
{
    return box >= 0 && box < kBoxes ? txtLocaField[box]->text() : QString();
}

bool LocationPanel::saveAllowed() const
{
    return LocationSaveAllowed(txtLocaField[0]->text(), txtLocaField[1]->text());
}

// The save stores every box trimmed, each within its column counted in GBK bytes (the box's limit in
// characters is the column's width, so a stored value of single-byte characters fits it whole).
bool LocationPanel::textStorable(const QList<int>& boxes)
{
    for (int box : boxes) {
        if (box < 0 || box > 7)
            continue;
        StorableTextRule rule;
        rule.form = StoredForm::Trimmed;
        rule.maxBytes = kBoxDefs[box].maxLength;
        const QString label = QString::fromUtf8(kBoxDefs[box].caption).remove(QChar(u'：')).trimmed();
        if (!BoxTextStorable(txtLocaField[box], label, rule))
            return false;
    }
    return true;
}

bool LocationPanel::eventFilter(QObject* watched, QEvent* event)
{
    for (int box = 9; box < kBoxes; ++box) {
        // The lists are chosen only while the location is edited.
        if (watched != txtLocaField[box] || txtLocaField[box]->isReadOnly())
            continue;
        if (event->type() == QEvent::MouseButtonPress)
            emit listBoxActivated(box);
        // Escape opens the picker here before it cancels the edit through the window's keys.
        if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            event->accept();
        if (event->type() == QEvent::KeyPress) {
            // Tab and Shift+Tab carry text too, yet they move on to the next box.
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool moving = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
            if (!key->text().isEmpty() && !moving)
                emit listBoxActivated(box);
        }
    }
    return QFrame::eventFilter(watched, event);
}

QWidget* MakeLocationTreePage(QLabel* titles[2], QWidget* tree, const QList<QWidget*>& panels, HelpPanel* help)
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("picLocation"));
    titles[0] = new QLabel(QStringLiteral("名称"));
    titles[0]->setObjectName(QStringLiteral("lblTitle_0"));
    titles[1] = new QLabel(QStringLiteral("具体内容"));
    titles[1]->setObjectName(QStringLiteral("lblTitle_1"));
    auto* left = new QVBoxLayout;
    left->addWidget(titles[0]);
    left->addWidget(tree, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(titles[1]);
    for (QWidget* panel : panels)
        right->addWidget(panel, 1);
    auto* upper = new QHBoxLayout;
    upper->addLayout(left, 2);
    upper->addLayout(right, 3);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(upper, 370);
    layout->addWidget(help, 137);
    return page;
}

QString LocationTreeHelp()
{
    return QStringList {
        QStringLiteral("包括图书馆业务所涉及到的所有馆藏地，包括虚拟馆藏地（如总馆），订购馆藏地，收藏地等。"),
        QStringLiteral("涉及到的图书馆的业务包括采访，编目，典藏，流通，期刊等。"),
        QStringLiteral("赠送交换单位，发行商及出版商不包括在内。"),
        QStringLiteral(
            "虚拟分馆：任意几个馆藏地可以组成一个虚拟分馆，可以对一个虚拟分馆内所有馆藏地书刊的总的借阅量进行限制。"),
        QStringLiteral("校区：地理位置相同地馆藏地应该同属一个校区，不同校区之间可以实现委托借阅。"),
        QStringLiteral("借书地，还书地：指定选择馆藏地的书刊允许在属于本馆藏地或其他馆藏地的计算机上进行借还操作。"),
        QStringLiteral("可罚款地：指定属于选择馆藏地的计算机上允许对本馆藏地或其他馆藏地的书刊进行罚款操作。"),
    }
        .join(QStringLiteral("\r\n"));
}
