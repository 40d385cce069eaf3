/*
 * Tests the gain combo box and the jumper figure through the handlers the window exposes. Each
 * entry sets the gain, blanks the combo text and clears the jumper confirmation. The figure draws
 * a red frame in one row for each of the two headers and moves focus to OK. OK confirms the
 * jumpers, shows the board picture and hands focus to START. Each test starts from a window
 * already loaded by the fixture.
 */
#include <QComboBox>

#include "form_fixture.h"
#include "panel/form_view.h"
#include "panel/twips.h"

namespace {

// Loads the window in SetUp, so every test begins after the load handler has run.
class GainGuideTest : public FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        load();
    }
    // Setting the index does not run the window's handler here, so the handler is called by hand,
    // as a user's pick would trigger it. The handler then reads the index that was just set.
    void pick(int index) {
        panel::ui(*form).Combo1->setCurrentIndex(index);
        form->Combo1_Click();
    }
    // Whether a red frame edge crosses the left edge of a header's box at the
    // given row (top of the box in twips).
    bool frameAt(int boxLeftTwips, int rowTopTwips) const {
        // The pixel is taken at the box's left edge, 360 twips below the row top, after converting
        // twips to pixels. The colour must be exactly pure red, so any blending at that pixel
        // would count as no frame.
        const QImage& drawing = panel::ui(*form).Picture_QZB558_JP->drawing();
        const QPoint leftEdgeMiddle(panel::px(boxLeftTwips), panel::px(rowTopTwips + 360));
        return drawing.pixelColor(leftEdgeMiddle) == QColor(255, 0, 0);
    }
};

// Left edges, in twips, of the boxes for the two headers.
constexpr int kJp2 = 350, kJp1 = 2070;
// Top rows, in twips, of the three jumper positions that frameAt tests.
constexpr int kGnd = 1555, kFloat = 2100, kFb = 2635;

}  // namespace

TEST_F(GainGuideTest, EachEntrySetsTheGainAndAsksForTheJumpersAgain) {
    // Listed in the combo box's order, so index i gives gains[i].
    const float gains[] = {10.0f, 12.5f, 20.0f, 25.0f, 40.0f, 50.0f};
    for (int i = 0; i < 6; ++i) {
        // Confirming first means that Jumper_Setting reading 0 afterwards proves the pick itself
        // cleared the confirmation.
        form->acquisition().confirmJumpers();
        pick(i);
        EXPECT_EQ(form->state().Gain, gains[i]);
        EXPECT_EQ(form->state().ComboText1_Blank, 1);
        EXPECT_EQ(form->state().Jumper_Setting, 0);
    }
    pick(4);   // 40
    // An index of -1 only clears ComboText1_Blank. Gain keeps the 40 from the pick before it.
    pick(-1);  // nothing chosen
    EXPECT_EQ(form->state().ComboText1_Blank, 0);
    EXPECT_EQ(form->state().Gain, 40.0f);
}

TEST_F(GainGuideTest, FigureMarksTheRowOfEachHeader) {
    struct Case {
        int index;
        int jp2Row, jp1Row;
        const char* title;
        const char* positions;
    };
    // The cases are not in index order, so every redraw must erase the previous frame. A leftover
    // red edge in an old row would fail the check for that row.
    const Case cases[] = {
        {3, kFb, kGnd, "SET JUMPERS TO GAIN OF 25", "JP2(A2) = FB   , JP1(A4) = GND"},
        {0, kFloat, kFloat, "SET JUMPERS TO GAIN OF 10", "JP2(A2) = FLOAT, JP1(A4) = FLOAT"},
        {1, kGnd, kFb, "SET JUMPERS TO GAIN OF 12.5", "JP2(A2) = GND  , JP1(A4) = FB"},
    };
    for (const Case& c : cases) {
        pick(c.index);
        // A pick alone is not assumed to draw, so the figure is drawn by hand before the pixels
        // are read.
        form->DrawJumperFigure();
        EXPECT_FALSE(panel::ui(*form).Picture_QZB558_JP->isHidden());
        EXPECT_EQ(form->focusWidget(), panel::ui(*form).cmdOK);
        EXPECT_EQ(panel::ui(*form).JPLabel1->text(), c.title);
        EXPECT_EQ(panel::ui(*form).JPLabel2->text(), c.positions);
        for (int row : {kGnd, kFloat, kFb}) {
            EXPECT_EQ(frameAt(kJp2, row), row == c.jp2Row) << c.title << ", JP2 row " << row;
            EXPECT_EQ(frameAt(kJp1, row), row == c.jp1Row) << c.title << ", JP1 row " << row;
        }
    }
}

TEST_F(GainGuideTest, OkConfirmsShowsTheBoardAndHandsOverToStart) {
    panel::ui(*form).Check3->setChecked(true);
    pick(2);
    // With circuit 3 ticked and a gain picked, one tick is enough to bring the jumper figure up.
    form->MAINtimer_Timer();
    ASSERT_FALSE(panel::ui(*form).Picture_QZB558_JP->isHidden());
    // OK sets Jumper_Setting to 1, which is what lets START become enabled in the checks below.
    form->cmdOK_Click();
    EXPECT_EQ(form->state().Jumper_Setting, 1);
    EXPECT_FALSE(panel::ui(*form).Picture_EVK21B->isHidden());
    EXPECT_TRUE(panel::ui(*form).Command_START->isEnabled());
    EXPECT_EQ(form->focusWidget(), panel::ui(*form).Command_START);

    // After RESET the figure returns at once for the gain picked before.
    form->Command_RESET_Click();
    panel::ui(*form).Check3->setChecked(true);
    form->MAINtimer_Timer();
    EXPECT_TRUE(panel::ui(*form).ComboText1->isHidden());
    EXPECT_FALSE(panel::ui(*form).Picture_QZB558_JP->isHidden());
    EXPECT_EQ(panel::ui(*form).JPLabel1->text(), "SET JUMPERS TO GAIN OF 20");

    // Unticked: no more redraws, but the panel stays until something replaces it.
    panel::ui(*form).Check3->setChecked(false);
    // Once circuit 3 is unticked, the tick stops redrawing the figure, and the calibration view
    // shown here stays visible.
    form->ShowCalView();
    form->MAINtimer_Timer();
    EXPECT_FALSE(panel::ui(*form).Picture_CAL_FACTOR->isHidden());
    EXPECT_TRUE(panel::ui(*form).Combo1->isHidden());
}
