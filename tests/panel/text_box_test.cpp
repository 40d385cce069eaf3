#include <QAction>

#include "form_fixture.h"
#include "panel/form_view.h"

namespace {

// Whether the box, painted as it is, shows the first character of its text
// at its left edge (a text wider than the box scrolls to the cursor).
bool showsStart(QLineEdit* box) {
    box->grab();
    return box->cursorPositionAt(QPoint(4, box->height() / 2)) == 0;
}

}  // namespace

TEST_F(FormFixture, LongNumbersInTheCalibrationBoxesShowTheirStart) {
    panel::FormMain& f = load();
    panel::ui(f).circuit(1).calibrationItem->trigger();
    panel::ui(f).Text1->setText("-1234.567");
    panel::ui(f).Text4->setText("98765.43");
    panel::ui(f).cmdSet->click();
    ASSERT_EQ(f.state().I1_constant, -1234.567f);

    panel::ui(f).circuit(1).calibrationItem->trigger();
    for (QLineEdit* box : {panel::ui(f).Text1, panel::ui(f).Text4}) {
        ASSERT_GT(box->fontMetrics().horizontalAdvance(box->text()), box->width()) << "wider than its box";
        EXPECT_TRUE(showsStart(box)) << box->text().toStdString();
    }
    EXPECT_EQ(panel::ui(f).Text1->text(), "-1234.567");
}

TEST_F(FormFixture, LongReadoutsShowTheirStart) {
    panel::FormMain& f = load();
    setCurrentFactor(1, -123456.0f);
    acquisition->storeInput(1, 1.0);  // VoltageReadCH00
    f.UpdateVOUT(1);
    ASSERT_EQ(panel::ui(f).Current1->text(), " -123456.00  A");
    ASSERT_GT(panel::ui(f).Current1->fontMetrics().horizontalAdvance(panel::ui(f).Current1->text()),
              panel::ui(f).Current1->width());
    EXPECT_TRUE(showsStart(panel::ui(f).Current1));
}
