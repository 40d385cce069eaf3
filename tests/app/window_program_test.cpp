// The window program end to end on the simulated board: the front panel's
// cycles reach the session and the Trends window through the real feed.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <cmath>
#include <qcustomplot.h>

#include "app/window_program.h"
#include "link/controller_link.h"
#include "link/sim/board_model.h"
#include "link/sim/simulated_driver.h"
#include "acquire/acquisition.h"
#include "panel/FormMain.h"
#include "record/csv_reader.h"
#include "trends/trace_decimator.h"
#include "trends/trend_plots.h"
#include "process_until.h"
#include "trends/trend_window.h"
#include "panel/form_view.h"

namespace {

constexpr double kBoardSeconds = 20.0;  // the board's frozen clock

class WindowProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto board = std::make_shared<boardlink::sim::SimulatedBoard>();
        board->setNoiseCodes(0);
        board->setClock([] { return kBoardSeconds; });
        auto driver = std::make_shared<boardlink::sim::SimulatedDriver>(board);
        driver->setInstantReads(true);
        link = std::make_unique<boardlink::ControllerLink>(driver);
        acquisition = std::make_unique<acquire::Acquisition>(*link);
        program = std::make_unique<app::WindowProgram>(*acquisition, record::RecordingInfo{"simulated"});
    }
    void TearDown() override { program.reset(); }

    static void wait(int ms) { processUntil([] { return false; }, ms); }
    panel::FormMain& form() { return program->form(); }
    bool waitForCycles(std::size_t n) {
        const std::size_t target = program->session().history().size() + n;
        return processUntil([&] { return program->session().history().size() >= target; });
    }
    void startWith(std::initializer_list<int> circuits) {
        for (int n : circuits) panel::ui(form()).circuit(n).check->setChecked(true);
        ASSERT_TRUE(processUntil([&] { return panel::ui(form()).Command_START->isEnabled(); }));
        panel::ui(form()).Command_START->click();
    }
    void pause() {
        panel::ui(form()).Command_PAUSE->click();
        ASSERT_TRUE(processUntil([&] { return link->Thread_Running() == 0; }));
    }
    // The finite points of a trace, and whether it has a break.
    struct Trace {
        std::vector<double> values;
        bool broken = false;
    };
    Trace trace(int circuit, trends::Quantity q) {
        program->trends().redraw();
        Trace t;
        for (const QCPGraphData& d : *program->trends().plots().graphFor(circuit, q)->data()) {
            if (std::isnan(d.value)) {
                t.broken = !t.values.empty();
            } else {
                t.values.push_back(d.value);
            }
        }
        return t;
    }

    std::unique_ptr<boardlink::ControllerLink> link;
    std::unique_ptr<acquire::Acquisition> acquisition;
    std::unique_ptr<app::WindowProgram> program;
};

}  // namespace

TEST_F(WindowProgramTest, TrendsItemFollowsTheProductPagesAndOpensTheWindow) {
    program->start();
    const QList<QAction*> view = panel::ui(form()).mnuView->actions();
    ASSERT_EQ(view.size(), 2);
    EXPECT_EQ(view[0]->menu(), panel::ui(form()).mnuViewProductPage);
    EXPECT_EQ(view[1]->text(), QString::fromUtf8("Trends\u2026"));
    EXPECT_FALSE(program->trends().isVisible());
    view[1]->trigger();
    EXPECT_TRUE(program->trends().isVisible());
}

// The traces carry the model's loads for the chosen circuits only; a PAUSE
// breaks them, and the statistics follow the session.
TEST_F(WindowProgramTest, TrendsShowTheModelsLoadsThroughTheRealFeedWithAGapAtPause) {
    program->openTrendsAtStart();
    program->start();
    ASSERT_TRUE(program->trends().isVisible());
    startWith({1, 4, 6});
    ASSERT_TRUE(waitForCycles(3));
    pause();
    wait(1200);  // a gap wider than a pixel column of the minute shown
    panel::ui(form()).Command_START->click();
    ASSERT_TRUE(waitForCycles(3));

    const auto loads = boardlink::sim::BoardModel::loadsAt(kBoardSeconds);
    for (int n : {1, 4, 6}) {
        const auto& model = loads[static_cast<std::size_t>(n - 1)];
        for (const auto& [q, expected] : {std::pair{trends::Quantity::Current, model.current},
                                           std::pair{trends::Quantity::Voltage, model.voltage}}) {
            const Trace t = trace(n, q);
            ASSERT_FALSE(t.values.empty()) << "circuit " << n;
            // The first cycle of a run may hold inputs from before START.
            std::size_t near = 0;
            for (double v : t.values) near += std::abs(v - expected) < 0.006 ? 1 : 0;
            EXPECT_GE(near, t.values.size() - 2) << "circuit " << n;
            EXPECT_TRUE(t.broken) << "circuit " << n << ": the PAUSE shows as a gap";
        }
    }
    for (int n : {2, 3, 5}) EXPECT_TRUE(trace(n, trends::Quantity::Current).values.empty()) << "circuit " << n;
    EXPECT_EQ(program->session().statistics().circuit(1).current.n, program->session().history().size());
}

// --record: the file holds every cycle from the first START on.
TEST_F(WindowProgramTest, RecordingFromStartHoldsTheCyclesOfTheRun) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("run.csv").toStdString();
    std::string error;
    ASSERT_TRUE(program->recordFromStart(path, error)) << error;
    program->start();
    startWith({2});
    ASSERT_TRUE(waitForCycles(4));
    pause();
    QCoreApplication::processEvents();
    const auto rec = record::readRecordingFile(path, error);
    ASSERT_TRUE(rec) << error;
    EXPECT_EQ(rec->rows.size(), program->session().history().size());
    EXPECT_EQ(rec->columns.back(), "V2_V");

    EXPECT_FALSE(program->recordFromStart(path, error)) << "an existing file is never replaced";
}
