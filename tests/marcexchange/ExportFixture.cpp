/*
 * Test support that drives the export wizard through the real main window without writing real
 * records. The fixture swaps in a factory whose writers all report to one shared log, so a test
 * reads the outcome there after the run. A player runs on zero timers beneath the wizard's modal
 * loops, handing each expected step to its play in the order queued. Plays must be queued and the
 * player started before the menu command, because that command blocks until the wizard has gone.
 */
#include "ExportFixture.h"

#include "core/CodeTables.h"
#include "core/SysParams.h"
#include "marc/IndexParams.h"
#include "marcexchange/MarcExchangeWindows.h"
#include "marcexchange/WizardNavigation.h"
#include "platform/text/Gbk.h"
#include "platform/widgets/StepPicture.h"
#include "shell/WindowRegistry.h"
#include "support/MainWindowHands.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {

// Zero-timer rounds a step may take to come up after the step before it has gone.
constexpr int kMaxWaits = 200;

} // namespace

WizardPlayer& WizardPlayer::then(const QString& stepName, Play play)
{
    m_plays.emplace_back(stepName, std::move(play));
    return *this;
}

void WizardPlayer::start()
{
    QTimer::singleShot(0, this, &WizardPlayer::poll);
}

// Each round looks at the active modal widget and either waits, gives up or plays. Rounds that
// find no step, a hidden one or one of another name count as waits; the 201st in a row fails the
// test.
void WizardPlayer::poll()
{
    if (m_plays.empty())
        return;
    auto* step = qobject_cast<WizardStep*>(QApplication::activeModalWidget());
    if (!step || !step->isVisible() || step->objectName() != m_plays.front().first) {
        if (++m_waits <= kMaxWaits) {
            QTimer::singleShot(0, this, &WizardPlayer::poll);
            return;
        }
        ADD_FAILURE() << "the step " << m_plays.front().first.toStdString() << " did not come up";
        // Clearing the queue ends the polling, so remaining() also reads 0 after a failure;
        // played() tells how far the run got.
        m_plays.clear();
        if (step)
            step->close();
        return;
    }
    m_waits = 0;
    // The entry leaves the queue before its play runs, since the play may close the step and must
    // not be found again.
    auto [name, play] = std::move(m_plays.front());
    m_plays.pop_front();
    m_played << name;
    play(*step);
    QTimer::singleShot(0, this, &WizardPlayer::poll);
}

bool RecordingWriter::openFiles(const QString& chosenFile)
{
    m_log.opened << chosenFile;
    QFile file(chosenFile);
    return file.open(QIODevice::WriteOnly);
}

KeySelection RecordingWriter::recordSelection() const
{
    // An unset log selection falls back to the base class, so the frame's own choice is exercised
    // by default.
    return m_log.selection.table.isEmpty() ? MarcExportWriter::recordSelection() : m_log.selection;
}

short RecordingWriter::writeRecord(const QString& recno)
{
    m_log.records << recno;
    // The hook runs first, then the window closes, and only then is the failure returned, so one
    // record can combine all three.
    if (m_log.atRecord)
        m_log.atRecord(recno);
    if (recno == m_log.closeWindowAt && m_log.window)
        m_log.window->close();
    return recno == m_log.failAt ? -1 : 0;
}

void RecordingWriter::closeFiles()
{
    ++m_log.closed;
}

void Tick(QAbstractButton* button)
{
    // The click lands 6 pixels from the left edge at mid-height, on the indicator: a button 20
    // high is hit at (6, 10).
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

void ExportWizardTest::SetUp()
{
    ModuleWindowTest::SetUp();
    // A skip or fatal failure in the base set-up only returns from that call, so it has to be
    // checked here.
    if (IsSkipped() || HasFatalFailure())
        return;
    ASSERT_EQ(LoadMarcIndexParams(), 0);
    RegisterMarcExchangeWindows();
    previousFactory
        = SetExportWriterFactory([this](ExportKind) { return std::make_unique<RecordingWriter>(writerLog); });
    logIn(QStringLiteral("LIB1"), { QStringLiteral("6000"), QStringLiteral("6004") });
}

void ExportWizardTest::TearDown()
{
    // The installed factory captures this fixture, so it must be replaced before the fixture goes.
    SetExportWriterFactory(previousFactory);
    settle();
    ModuleWindowTest::TearDown();
}

void ExportWizardTest::writeRouteFile(const QString& text)
{
    const QString folder = GetSysInfo(17).toString();
    ASSERT_TRUE(QDir().mkpath(folder));
    // The name is appended directly, so the folder string has to end with a separator.
    QFile file(folder + QStringLiteral("BM_MarcIDX.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(gbk::encode(text));
}

void ExportWizardTest::addLocations(const QList<std::pair<QString, QString>>& locations)
{
    for (const auto& [code, name] : locations)
        execute(
            QStringLiteral("INSERT INTO location_lst (location, location_name) VALUES ('%1', '%2')").arg(code, name));
    ASSERT_EQ(LoadCodeTables(), 0);
}

void ExportWizardTest::addRecords(int first, int last, const QString& cataDate)
{
    QStringList rows;
    for (int n = first; n <= last; ++n)
        rows << QStringLiteral("('%1', 'C', '4', '%2')").arg(RecNo(n), cataDate);
    // An empty range, first above last, would leave VALUES without rows, so nothing is executed.
    if (!rows.isEmpty())
        execute(QStringLiteral("INSERT INTO marc (marc_rec_no, marc_type, marc_use_flag, cata_date) VALUES ")
            + rows.join(u','));
}

QImage CheckStepWindow(QWidget& mainWindow, WizardStep& step, int number, int count)
{
    EXPECT_EQ(step.windowType(), Qt::Tool);
    EXPECT_EQ(step.parentWidget(), &mainWindow);
    EXPECT_TRUE(step.windowHandle() && step.windowHandle()->transientParent() == mainWindow.windowHandle());
    EXPECT_FALSE(step.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    StepPicture* picture = step.Picture1;
    if (!picture) {
        ADD_FAILURE() << "no picture";
        return {};
    }
    EXPECT_TRUE(picture->isVisible());
    EXPECT_EQ(picture->step(), number);
    EXPECT_EQ(picture->stepCount(), count);
    // On the left: the whole picture lies before the buttons.
    EXPECT_LT(picture->mapTo(&step, QPoint(picture->width(), 0)).x(), step.cmdNext->mapTo(&step, QPoint()).x());
    const QImage image = picture->grab().toImage();
    QSet<QRgb> colours;
    // Sampling every fourth pixel both ways is enough to tell a drawn picture from a flat fill.
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 8) << "the picture is drawn";
    return image;
}

void ExportWizardTest::runWizardFromMenu()
{
    ASSERT_TRUE(ChooseMenuCommand(*mainWindow().cmdBar, QStringLiteral("L35"), MenuHand::Mouse));
    settle();
}

void ExportWizardTest::settle()
{
    // Deferred deletes are sent explicitly because processEvents alone may leave them pending
    // outside a running event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}
