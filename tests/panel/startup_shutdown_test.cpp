/*
 * Checks what loading the window does with a matching board and with no board, how the exit paths
 * unload the window just once, and that switching views leaves one picture shown. setFaults must
 * come before load() to change what the simulated board answers during loading. In these tests an
 * exit shows as MAINtimer stopped while Timer1 runs, and unloaded is emitted later.
 */
#include <QAction>
#include <QSignalSpy>
#include <QTest>

#include "form_fixture.h"
#include "panel/form_view.h"

// A matching board gives Initialize true, the board picture, the default calibration, focus on
// Check1 and a running MAINtimer, with START and PAUSE off until a circuit is chosen.
TEST_F(FormFixture, MatchingBoardLeavesTheWindowReadyToChoose) {
    panel::FormMain& f = load();
    EXPECT_EQ(f.state().Initialize, core::PanelState::kTrue);
    EXPECT_FALSE(panel::ui(f).Picture_EVK21B->isHidden());
    EXPECT_TRUE(panel::ui(f).Picture_QZB558_JP->isHidden());
    EXPECT_TRUE(panel::ui(f).Picture_CAL_FACTOR->isHidden());
    EXPECT_FALSE(panel::ui(f).Command_START->isEnabled());
    EXPECT_FALSE(panel::ui(f).Command_PAUSE->isEnabled());
    EXPECT_TRUE(panel::ui(f).Command_RESET->isEnabled());
    EXPECT_EQ(link->CH_Index(), 0);
    EXPECT_EQ(link->FT_InBuf().left(3), "0  ");
    EXPECT_EQ(f.state().Gain, 10.0f);
    EXPECT_EQ(f.state().V1_constant, 25.87f);
    EXPECT_EQ(f.focusWidget(), panel::ui(f).Check1);
    EXPECT_TRUE(panel::ui(f).MAINtimer->isActive());
    EXPECT_FALSE(panel::ui(f).Timer1->isActive());
    EXPECT_EQ(panel::ui(f).LoggerText->text(), "QZA4480");
}

TEST_F(FormFixture, NoBoardClosesSilentlyOnceWithoutASecondIdentification) {
    // An empty identification reply stands for no board answering.
    setFaults([](auto& faults) { faults.identification = ""; });
    panel::FormMain& f = load();
    QSignalSpy unloaded(&f, &panel::FormMain::unloaded);
    f.show();
    EXPECT_EQ(f.state().Initialize, core::PanelState::kFalse);
    EXPECT_FALSE(panel::ui(f).MAINtimer->isActive());
    EXPECT_TRUE(panel::ui(f).Timer1->isActive());
    // Timer1 runs at 300 ms, which drives the delayed unload.
    EXPECT_EQ(panel::ui(f).Timer1->interval(), 300);
    EXPECT_EQ(f.state().V1_constant, 0.0f) << "no default calibration without a board";
    ASSERT_TRUE(unloaded.wait(2000));
    QCoreApplication::processEvents();
    EXPECT_EQ(unloaded.count(), 1);
    EXPECT_FALSE(f.isVisible());
    // Exactly one write shows that loading sent the identification once and never retried it.
    EXPECT_EQ(board->writes().size(), 1u) << "one identification only";
    EXPECT_EQ(f.failureReason(), "no board answered on the simulated board (no reply to the identification)");
}

TEST_F(FormFixture, ExitActionTwiceUnloadsOnce) {
    panel::FormMain& f = load();
    QSignalSpy unloaded(&f, &panel::FormMain::unloaded);
    f.ExitBtn_Click();
    f.MAINtimer_Timer();  // a tick already under way may run the exit action again
    f.ExitBtn_Click();
    EXPECT_FALSE(panel::ui(f).MAINtimer->isActive());
    ASSERT_TRUE(unloaded.wait(2000));
    // 400 ms is longer than Timer1's 300 ms interval, so a second unload would have had time to be
    // emitted before the count is checked.
    QTest::qWait(400);
    EXPECT_EQ(unloaded.count(), 1);
    EXPECT_EQ(f.failureReason(), "") << "the user's exit is no failure";
}

TEST_F(FormFixture, FileExitKeepsTheTickRunningAndCloseRequestsRunTheExitAction) {
    panel::FormMain& f = load();
    // File Exit leaves MAINtimer running alongside Timer1, unlike the exit button.
    panel::ui(f).mnuExit->trigger();
    EXPECT_TRUE(panel::ui(f).MAINtimer->isActive());
    EXPECT_TRUE(panel::ui(f).Timer1->isActive());

    panel::FormMain& g = load();
    g.show();
    // close() returns false because the close is refused and the exit action runs in its place,
    // stopping MAINtimer.
    EXPECT_FALSE(g.close()) << "a window-manager close is routed through the exit action";
    EXPECT_FALSE(panel::ui(g).MAINtimer->isActive());
    EXPECT_TRUE(panel::ui(g).Timer1->isActive());
    EXPECT_FALSE(g.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(g.windowFlags() & Qt::WindowMaximizeButtonHint);
}

TEST_F(FormFixture, ViewOperationsShowExactlyOnePanel) {
    panel::FormMain& f = load();
    struct Case {
        void (panel::FormMain::*view)();
        bool board, jumper, calibration;
    };
    // ShowCalView appears twice so that repeating a view is checked too; the last case returns to
    // the board view.
    const Case cases[] = {{&panel::FormMain::ShowJumperView, false, true, false},
                          {&panel::FormMain::ShowCalView, false, false, true},
                          {&panel::FormMain::ShowCalView, false, false, true},
                          {&panel::FormMain::ShowBoardView, true, false, false}};
    for (const Case& c : cases) {
        (f.*c.view)();
        EXPECT_EQ(!panel::ui(f).Picture_EVK21B->isHidden(), c.board);
        EXPECT_EQ(!panel::ui(f).Picture_QZB558_JP->isHidden(), c.jumper);
        EXPECT_EQ(!panel::ui(f).Picture_CAL_FACTOR->isHidden(), c.calibration);
    }
}
