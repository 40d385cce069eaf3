#include <QSignalSpy>
#include <random>

#include "form_fixture.h"
#include "panel/form_view.h"

// START, PAUSE and RESET at random moments of runs, and while a stopped worker
// is still closing, through the real window and its queued hand-off: every
// reply the board sent is collected exactly once and no worker is left. Run
// under ThreadSanitizer too.
TEST_F(FormFixture, RunControlStressCollectsEveryReplyOnce) {
    panel::FormMain& f = load();
    panel::ui(f).MAINtimer->stop();  // the test drives the ticks, so that it never closes itself
    QSignalSpy collects(acquisition.get(), &acquire::Acquisition::stepStored);
    std::mt19937 rng(11);
    for (int i = 0; i < 300; ++i) {
        switch (rng() % 4) {
            case 0:
                panel::ui(f).circuit(1 + static_cast<int>(rng() % 6)).check->setChecked(true);
                f.Command_START_Click();
                break;
            case 1:
                f.Command_PAUSE_Click();
                break;
            case 2:
                f.Command_RESET_Click();
                break;
            default:
                f.MAINtimer_Timer();
                break;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, static_cast<int>(rng() % 4));
    }
    f.Command_PAUSE_Click();
    f.Command_RESET_Click();
    ASSERT_TRUE(processUntil(workerGone));
    ASSERT_TRUE(processUntil([&] {
        return static_cast<std::size_t>(collects.count()) == board->scanCommandsReceived();
    })) << collects.count()
        << " collect steps for " << board->scanCommandsReceived() << " replies";
    EXPECT_GT(collects.count(), 0);
    EXPECT_FALSE(driver->isOpen());
}
