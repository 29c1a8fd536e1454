// Loading 100,000 rows of five columns into a shown DataGrid, as a list window fills its grid:
// redraw off, row count set, every cell written, redraw on. Rows per second and peak memory.
#include "BenchSupport.h"

#include "platform/grid/DataGrid.h"

#include <QApplication>

namespace {

constexpr int kRows = 100000;

void LoadRows(benchmark::State& state)
{
    const QStringList names = { QStringLiteral("图书馆藏书"), QStringLiteral("中文期刊"), QStringLiteral("外文图书") };
    for (auto _ : state) {
        DataGrid grid;
        grid.setColumnCaptions({ QStringLiteral("代码"), QStringLiteral("名称"), QStringLiteral("数量"),
            QStringLiteral("价格"), QStringLiteral("使用标志") });
        grid.setColumnType(5, GridCellType::CheckBox);
        grid.resize(800, 600);
        grid.show();
        grid.setRedraw(false);
        grid.setMaxRows(kRows);
        for (int row = 1; row <= kRows; ++row) {
            grid.setText(row, 1, QStringLiteral("%1").arg(row, 6, 10, QLatin1Char('0')));
            grid.setText(row, 2, names[row % 3]);
            grid.setText(row, 3, QString::number(row % 97));
            grid.setText(row, 4, QStringLiteral("%1.25").arg(row % 1000));
            grid.setText(row, 5, row % 2 ? QStringLiteral("1") : QStringLiteral("0"));
        }
        grid.setColumnLocked(1, true);
        grid.setRedraw(true);
        QApplication::processEvents(); // the one repaint
        benchmark::DoNotOptimize(grid.text(kRows, 1));
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["peak_memory_MB"] = PeakMemoryBytes() / (1024.0 * 1024.0);
}

} // namespace

BENCHMARK(LoadRows)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
