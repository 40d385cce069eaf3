#include <QEvent>
#include <QTest>
#include <map>
#include <optional>

#include "form_fixture.h"
#include "panel/form_view.h"

namespace {

// Counts the paint events each watched widget receives.
class PaintCounter : public QObject {
public:
    void watch(QWidget* w) {
        w->installEventFilter(this);
        paints_[w] = 0;
    }
    int paints(QWidget* w) const { return paints_.at(w); }
    void reset() {
        for (auto& entry : paints_) entry.second = 0;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints_[static_cast<QWidget*>(watched)];
        return false;
    }

private:
    std::map<QWidget*, int> paints_;
};

// Circuits 1 and 2 acquiring, their readouts shown, while the worker's steps
// are held: the readings are what the test stores, and nothing else moves.
class ReadoutRefreshTest : public FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        load();
        acquisition->holdNotices(true);
        panel::ui(*form).Check1->setChecked(true);
        panel::ui(*form).Check2->setChecked(true);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->Command_START_Click();
        panel::ui(*form).MAINtimer->stop();  // ticks are driven here
        // Nothing of the test's focus in a readout: a blinking cursor repaints its box.
        panel::ui(*form).Command_PAUSE->setFocus();
        ASSERT_TRUE(processUntil([this] {
            if (!held) held = acquisition->takeHeldNotice();
            return held.has_value();
        }));
        acquisition->storeInput(1, 1.0);  // VoltageReadCH00; circuit 1: 2.00 A, green
        tick();
        for (QLineEdit* box : boxes()) counter.watch(box);
    }
    void TearDown() override {
        acquisition->holdNotices(false);
        FormFixture::TearDown();
    }

    // One tick, and whatever it leaves to paint painted.
    void tick() {
        form->MAINtimer_Timer();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    std::vector<QLineEdit*> boxes() const {
        const panel::FormView& v = panel::ui(*form);
        return {v.Current1, v.Voltage1, v.Current2, v.Voltage2};
    }
    QLineEdit* current1() const { return panel::ui(*form).Current1; }
    QColor textColour(QLineEdit* box) const { return box->palette().color(QPalette::Active, QPalette::Text); }

    std::optional<boardlink::CollectNotice> held;
    PaintCounter counter;
};

}  // namespace

TEST_F(ReadoutRefreshTest, BoxesWhoseTextAndColourHoldAreNeitherWrittenNorRepainted) {
    const QString text = current1()->text();
    ASSERT_EQ(text.toStdString(), " 2.00  A");
    // The last digit shown does not move: neither does the box.
    acquisition->storeInput(1, 1.0001);
    for (int i = 0; i < 5; ++i) tick();
    for (QLineEdit* box : boxes()) EXPECT_EQ(counter.paints(box), 0) << box->objectName().toStdString();
    EXPECT_EQ(current1()->text(), text);
    EXPECT_EQ(textColour(current1()), QColor(0, 255, 0));
}

TEST_F(ReadoutRefreshTest, AChangedTextOrColourIsShownAndOnlyThatBoxRepainted) {
    struct Row {
        double ch00;
        const char* text;
        QColor colour;
    };
    const Row rows[] = {
        {1.5, " 3.00  A", QColor(0, 255, 0)},
        {2.4, " 4.80  A", QColor(255, 255, 0)},     // into the warning band: text and colour
        {2.4001, " 4.80  A", QColor(255, 255, 0)},  // nothing shown changes
        {2.6, " 5.20  A", QColor(255, 0, 0)},
    };
    for (const Row& r : rows) {
        counter.reset();
        const QString before = current1()->text();
        const QColor colourBefore = textColour(current1());
        acquisition->storeInput(1, r.ch00);
        tick();
        EXPECT_EQ(current1()->text().toStdString(), r.text) << r.ch00;
        EXPECT_EQ(textColour(current1()), r.colour) << r.ch00;
        const bool changed = before != r.text || colourBefore != r.colour;
        EXPECT_EQ(counter.paints(current1()) > 0, changed) << r.ch00;
        EXPECT_EQ(counter.paints(panel::ui(*form).Voltage1), 0) << r.ch00;
        EXPECT_EQ(counter.paints(panel::ui(*form).Current2), 0) << r.ch00;
    }
}

TEST_F(ReadoutRefreshTest, ATickStillTakesBackWhatTheUserDidInABox) {
    // Writing the text put the cursor at the start, dropped a selection and
    // forgot typing; a box showing the right text is still put back so.
    QLineEdit* box = current1();
    box->setCursorPosition(3);
    tick();
    EXPECT_EQ(box->cursorPosition(), 0);
    box->selectAll();
    tick();
    EXPECT_FALSE(box->hasSelectedText());
    box->setFocus();
    QTest::keyClick(box, Qt::Key_End);
    QTest::keyClicks(box, "9");
    QTest::keyClick(box, Qt::Key_Backspace);
    ASSERT_EQ(box->text().toStdString(), " 2.00  A");
    ASSERT_TRUE(box->isUndoAvailable());
    tick();
    EXPECT_FALSE(box->isUndoAvailable());
    EXPECT_FALSE(box->isModified());
    EXPECT_EQ(box->cursorPosition(), 0);
}

namespace {

// The readouts skip the text shaper (it cost more than anything else in a
// new text); a number looks exactly as shaped, kerning included. (Only the
// OVER of an infinite value loses its pair kerning: a pixel or two wider.)
TEST_F(ReadoutRefreshTest, ANumberLooksAsTheShaperWouldDrawIt) {
    QLineEdit* box = current1();
    const QFont unshaped = box->font();
    ASSERT_TRUE(unshaped.styleStrategy() & QFont::PreferNoShaping);
    QFont shaped = unshaped;
    shaped.setStyleStrategy(QFont::PreferDefault);
    for (const char* text : {" 0.00  A", " -1.999  V", " 24.55  V", " -49.36  V", " 3.157  A", " 86.04  V",
                             " -0.218  A", " 71.11  V", " ----  A", " ----  V"}) {
        box->setText(QString::fromLatin1(text));
        box->setFont(unshaped);
        const QImage asShown = box->grab().toImage();
        box->setFont(shaped);
        EXPECT_EQ(asShown, box->grab().toImage()) << text;
    }
    box->setFont(unshaped);
}

}  // namespace
