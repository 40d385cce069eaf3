// The window program driven over the remote-control socket while its
// widgets are watched: a command changes the window as a click would, and a
// click shows in the replies. The board is simulated with instant reads and
// a frozen clock; the client is a real TCP socket on loopback.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <cmath>

#include "app/window_program.h"
#include "instant_board.h"
#include "panel/FormMain.h"
#include "process_until.h"
#include "remote/remote_control.h"
#include "remote/server.h"
#include "station/station.h"

namespace {

// A port that nothing listens on just now.
quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

class RemoteWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        station::Options options;
        options.linkText = "simulated";
        runStation = std::make_unique<station::Station>(sim.acquisition, options);
        program = std::make_unique<app::WindowProgram>(*runStation);
        std::string error, warning;
        const quint16 port = freePort();
        control = remote::RemoteControl::start(sim.acquisition, program->session(), {"simulated"},
                                               "127.0.0.1:" + std::to_string(port), folder.path().toStdString(),
                                               remote::Server::kDefaultIdleTimeout, error, warning);
        ASSERT_TRUE(control) << error;
        EXPECT_EQ(warning, "");  // loopback
        program->start();
        client.connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(processUntil([&] { return client.state() == QAbstractSocket::ConnectedState; }));
    }
    void TearDown() override {
        client.abort();
        control.reset();
        program.reset();
        runStation.reset();
    }

    template <class T>
    T* widget(const char* name) {
        T* w = program->form().findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void send(const std::string& line) {
        client.write((line + "\n").c_str());
        client.flush();
    }
    std::string ask(const std::string& query) {
        send(query);
        if (!processUntil([&] { return client.canReadLine(); })) return "<none>";
        QByteArray reply = client.readLine();
        reply.chop(1);
        return reply.toStdString();
    }
    std::vector<bool> ticks() {
        std::vector<bool> t;
        for (int n = 1; n <= 6; ++n) t.push_back(widget<QCheckBox>(("Check" + std::to_string(n)).c_str())->isChecked());
        return t;
    }

    QTemporaryDir folder;
    InstantBoard sim;
    std::unique_ptr<station::Station> runStation;
    std::unique_ptr<app::WindowProgram> program;
    std::unique_ptr<remote::RemoteControl> control;
    QTcpSocket client;
};

TEST_F(RemoteWindowTest, CommandsChangeTheWindowAsClicksWouldAndClicksShowInReplies) {
    auto* start = widget<QPushButton>("Command_START");
    auto* pause = widget<QPushButton>("Command_PAUSE");
    ASSERT_EQ(ask("ACQ:STAT?"), "CHOOSING");

    // Choosing ticks the boxes, and only them.
    send("ROUT:CIRC (@1,4)");
    ASSERT_TRUE(processUntil([&] { return ticks() == std::vector<bool>{true, false, false, true, false, false}; }));
    EXPECT_EQ(ask("ROUT:CIRC?"), "(@1,4)");
    // A box ticked by hand shows in the reply.
    widget<QCheckBox>("Check6")->setChecked(true);
    EXPECT_EQ(ask("ROUT:CIRC?"), "(@1,4,6)");
    widget<QCheckBox>("Check6")->setChecked(false);

    // The gain list follows CIRCuit3:GAIN.
    send("CIRC3:GAIN 25");
    EXPECT_EQ(ask("CIRC3:GAIN?"), "25");
    EXPECT_EQ(widget<QComboBox>("Combo1")->currentText(), "G = 25.0");

    // INITiate is a click on START.
    ASSERT_TRUE(processUntil([&] { return start->isEnabled(); }));
    send("INIT");
    ASSERT_TRUE(processUntil([&] { return sim.acquisition.runState() == acquire::RunState::Acquiring; }));
    EXPECT_TRUE(pause->isEnabled());
    EXPECT_FALSE(widget<QCheckBox>("Check2")->isEnabled());  // the choice is locked, as after a click
    send("ROUT:CIRC (@2)");
    EXPECT_EQ(ask("SYST:ERR?"), "-221,\"Settings conflict;acquiring\"");
    EXPECT_EQ(ticks(), (std::vector<bool>{true, false, false, true, false, false}));

    // The values measured are those the readouts show: the supervisor tick
    // writes them (" 3.37  A"), and the board's frozen clock keeps them still.
    const std::string measured = ask("MEAS:CURR?");
    const std::size_t comma = measured.find(',');
    ASSERT_NE(comma, std::string::npos) << measured;
    const double values[] = {std::stod(measured.substr(0, comma)), std::stod(measured.substr(comma + 1))};
    const char* readouts[] = {"Current1", "Current4"};
    for (int i = 0; i < 2; ++i) {
        auto* box = widget<QLineEdit>(readouts[i]);
        auto shown = [&] { return box->text().split(QLatin1Char(' '), Qt::SkipEmptyParts).value(0).toDouble(); };
        EXPECT_TRUE(processUntil([&] { return std::abs(shown() - values[i]) <= 0.01; }))
            << readouts[i] << " shows '" << box->text().toStdString() << "', the reply " << values[i];
    }

    // PAUSE clicked in the window reads PAUSED; ABORt after START reads the same.
    pause->click();
    EXPECT_EQ(ask("ACQ:STAT?"), "PAUSED");
    ASSERT_TRUE(processUntil([&] { return start->isEnabled(); }));
    start->click();
    EXPECT_EQ(ask("ACQ:STAT?"), "ACQUIRING");
    send("ABOR");
    ASSERT_TRUE(processUntil([&] { return sim.acquisition.runState() == acquire::RunState::Paused; }));
    EXPECT_FALSE(pause->isEnabled());

    // *RST is RESET: the boxes may be ticked again.
    send("*RST");
    ASSERT_TRUE(processUntil([&] { return widget<QCheckBox>("Check2")->isEnabled(); }));
    EXPECT_EQ(ask("ACQ:STAT?"), "CHOOSING");
    EXPECT_EQ(ask("SYST:ERR?"), "0,\"No error\"");
}

// START is enabled by the supervisor tick, up to 200 ms after the boxes are
// ticked; a script that chooses and starts at once (as the example does, in
// two lines) must not be refused for being quicker than the tick.
TEST_F(RemoteWindowTest, AStartRightAfterAChoiceWaitsForTheTickAndStarts) {
    ASSERT_EQ(ask("ACQ:STAT?"), "CHOOSING");
    for (const char* circuits : {"(@2,5)", "(@1)"}) {
        send(std::string("ROUT:CIRC ") + circuits);
        send("INIT");
        EXPECT_EQ(ask("ACQ:STAT?;SYST:ERR?"), "ACQUIRING;0,\"No error\"") << circuits;
        EXPECT_EQ(ask("ROUT:CIRC?"), circuits);
        send("*RST");
        ASSERT_TRUE(processUntil([&] { return sim.acquisition.runState() == acquire::RunState::Choosing; }));
    }
}

}  // namespace
