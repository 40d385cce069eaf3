// Circuit 3's gain: the list, the prompt beside it and the jumper figure that
// shows which pin row to bridge on each header.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <iterator>

#include "panel/FormMain.h"
#include "panel/picture_box.h"

namespace panel {
namespace {

// Top edge, in twips, of the box around each pin row.
enum JumperRow { kGnd = 1555, kFloat = 2100, kFb = 2635 };

// The jumper rows for each gain of core::kGains, in the same order.
struct GainSetting {
    JumperRow jp2, jp1;
    const char* title;
    const char* positions;
};

// clang-format off
constexpr GainSetting kGainTable[] = {
    {kFloat, kFloat, "SET JUMPERS TO GAIN OF 10", "JP2(A2) = FLOAT, JP1(A4) = FLOAT"},
    {kGnd, kFb, "SET JUMPERS TO GAIN OF 12.5", "JP2(A2) = GND  , JP1(A4) = FB"},
    {kGnd, kFloat, "SET JUMPERS TO GAIN OF 20", "JP2(A2) = GND  , JP1(A4) = FLOAT"},
    {kFb, kGnd, "SET JUMPERS TO GAIN OF 25", "JP2(A2) = FB   , JP1(A4) = GND"},
    {kFloat, kGnd, "SET JUMPERS TO GAIN OF 40", "JP2(A2) = FLOAT, JP1(A4) = GND"},
    {kGnd, kGnd, "SET JUMPERS TO GAIN OF 50", "JP2(A2) = GND  , JP1(A4) = GND"}};
// clang-format on
static_assert(std::size(kGainTable) == core::kGains.size(), "a jumper setting for every gain");

constexpr int kJp2Left = 350, kJp1Left = 2070, kBoxWidth = 1300, kBoxHeight = 720;
constexpr int kPenPixels = 15;
const QColor kBoxColour(255, 0, 0);

}  // namespace

void FormMain::Combo1_Click() {
    const int index = Combo1->currentIndex();
    if (index >= 0 && index < static_cast<int>(core::kGains.size())) {
        acquisition_.requestGain(core::kGains[static_cast<std::size_t>(index)]);
    } else {
        acquisition_.forgetGainChoice();
    }
}

void FormMain::ShowGainPrompt() {
    for (QLineEdit* box : {ComboText1, ComboText2, ComboText3, ComboText4, ComboText5}) box->show();
}

void FormMain::HideGainPrompt() {
    for (QLineEdit* box : {ComboText1, ComboText2, ComboText3, ComboText4, ComboText5}) box->hide();
}

void FormMain::DrawJumperFigure() {
    ShowJumperView();
    cmdOK->setFocus();
    for (std::size_t i = 0; i < core::kGains.size(); ++i) {
        if (acquisition_.gain() != core::kGains[i]) continue;
        const GainSetting& row = kGainTable[i];
        Picture_QZB558_JP->clearDrawing();
        Picture_QZB558_JP->drawRectTwips(kJp2Left, row.jp2, kJp2Left + kBoxWidth, row.jp2 + kBoxHeight, kBoxColour,
                                         kPenPixels);
        Picture_QZB558_JP->drawRectTwips(kJp1Left, row.jp1, kJp1Left + kBoxWidth, row.jp1 + kBoxHeight, kBoxColour,
                                         kPenPixels);
        JPLabel1->setText(QString::fromLatin1(row.title));
        JPLabel2->setText(QString::fromLatin1(row.positions));
        break;
    }
    // The drawing layer of the picture box survives repaints by itself.
}

void FormMain::cmdOK_Click() {
    acquisition_.confirmJumpers();
    ShowBoardView();
    Command_START->setEnabled(true);
    Command_START->setFocus();
}

}  // namespace panel
