#pragma once

// The Trends window on its own history and statistics, shown on the
// offscreen platform, fed by hand. Each test starts from empty settings.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSettings>
#include <QTest>
#include <memory>

#include "cycles.h"
#include "record/session.h"
#include "trends/statistics_table.h"
#include "trends/trend_plots.h"
#include "trends/trend_window.h"

class TrendWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName()).clear();
        open();
    }
    void TearDown() override { window.reset(); }

    void open() {
        window = std::make_unique<trends::TrendWindow>(session, record::RecordingInfo{"simulated"});
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // What the feed does with each cycle.
    void feed(const record::Cycle& c) {
        session.add(c);
        window->cycleAdded(c);
    }
    // Redraws now and lays the plots out, as the next paint would.
    trends::TrendPlots& drawn() {
        window->redraw();
        window->plots().replot(QCustomPlot::rpImmediateRefresh);
        return window->plots();
    }

    record::Session session{4096};
    const record::History& history = session.history();
    const record::Statistics& statistics = session.statistics();
    std::unique_ptr<trends::TrendWindow> window;
};
