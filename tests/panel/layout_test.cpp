#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>

#include "form_fixture.h"
#include "panel/twips.h"

namespace {

struct Spot {
    const char* name;
    QWidget* widget;
    int left, top, width, height;  // twips
    QString caption;               // empty: not checked
    bool hidden;
};

QString captionOf(QWidget* w) {
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    return {};
}

}  // namespace

TEST_F(FormFixture, ControlsStandAtTheirPlacesWithTheirCaptions) {
    panel::FormMain& f = load();
    const Spot spots[] = {
        {"Check1", f.Check1, 360, 240, 2100, 375, "VOUT1 QZA4470KVT4", false},
        {"Label3", f.Label3, 3000, 5160, 1695, 855,
         "PRECISION,               GAIN SELECTABLE   HIGH SIDE CURRENT SENSE AMPLIFIER", false},
        {"Label6", f.Label6, 8400, 600, 1695, 615, "8-/16 CHANNEL 16BIT KELVORANTE     DELTA SIGMA ADC", false},
        {"Label_Current6", f.Label_Current6, 8280, 240, 2415, 495, "ADC DIRECT MEASURE     LOAD CURRENT", true},
        {"Current2", f.Current2, 240, 3240, 2175, 510, "", true},
        {"Voltage4", f.Voltage4, 5640, 6240, 2175, 525, "", true},
        {"Label7", f.Label7, 3120, 0, 4455, 255, "CHOOSE CURRENT SENSE TECHNIQUE", false},
        {"ExitBtn", f.ExitBtn, 10440, 0, 255, 255, "X", false},
        {"Picture_EVK21B", f.Picture_EVK21B, 2760, 360, 5175, 4455, "", false},
        {"Picture_QZB558_JP", f.Picture_QZB558_JP, 2760, 360, 5250, 4440, "", true},
        {"Combo1", f.Combo1, 2400, 6360, 2295, 360, "", true},
        {"ComboText1", f.ComboText1, 2160, 6360, 2295, 1275, "  SELECT THE GAIN  ", true},
        {"ComboText5", f.ComboText5, 2400, 7320, 1815, 255, "JP2 AND JP1.", true},
        {"Command_RESET", f.Command_RESET, 6360, 6960, 1215, 495, "RESET", false},
        {"Label8", f.Label8, 7680, 7200, 3135, 255, "VERSION 9_18_2007 FOR EVK21A-B", false},
        {"LoggerText", f.LoggerText, 8640, 6720, 1935, 255, "", true},
        {"Text3", f.Text3, 3360, 3000, 855, 315, "Text3", false},
        {"cmdCancel", f.cmdCancel, 3960, 3960, 930, 405, "Cancel", false},
        {"cmdOK", f.cmdOK, 1920, 3720, 1095, 495, "OK", false},
    };
    for (const Spot& s : spots) {
        EXPECT_EQ(s.widget->geometry(), panel::twipsRect(s.left, s.top, s.width, s.height)) << s.name;
        if (!s.caption.isEmpty()) {
            EXPECT_EQ(captionOf(s.widget), s.caption) << s.name;
        }
        EXPECT_EQ(s.widget->isHidden(), s.hidden) << s.name;
    }
    EXPECT_EQ(f.centralWidget()->size(), QSize(715, 509));
    EXPECT_EQ(f.windowTitle(), "  CURRENT SENSE TECHNIQUES");
    EXPECT_EQ(f.minimumSize(), f.maximumSize()) << "fixed size";
}

TEST_F(FormFixture, ReadoutsFontsAndMenusAreAsDrawn) {
    panel::FormMain& f = load();
    const QPalette p = f.Voltage6->palette();
    EXPECT_EQ(p.color(QPalette::Base), QColor(Qt::black));
    EXPECT_EQ(p.color(QPalette::Text), QColor(0, 255, 0));
    EXPECT_EQ(f.Voltage6->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    EXPECT_EQ(f.Voltage6->font().family(), "Arial Black");
    EXPECT_DOUBLE_EQ(f.Voltage6->font().pointSizeF(), 14.25);
    EXPECT_EQ(f.Label7->font().family(), "MS Sans Serif");
    EXPECT_TRUE(f.Label7->font().bold());
    EXPECT_EQ(f.font().family(), "Arial");
    EXPECT_FALSE(QFont::substitutes("Arial Black").isEmpty());

    QStringList items;
    for (int i = 0; i < f.Combo1->count(); ++i) items << f.Combo1->itemText(i);
    EXPECT_EQ(items, QStringList({"G = 10.0 (default)", "G = 12.5", "G = 20.0", "G = 25.0", "G = 40.0", "G = 50.0"}));
    EXPECT_EQ(f.Combo1->currentIndex(), -1);
    EXPECT_FALSE(f.Combo1->isEditable());

    QStringList bar;
    for (QAction* a : f.menuBar()->actions()) bar << a->text();
    EXPECT_EQ(bar, QStringList({"File", "View", "Tools"}));
    EXPECT_EQ(f.mnuCalibrate->title(), "Calibrate...");
    EXPECT_EQ(f.mnuViewProductPage->title(), "View Product Page");
    EXPECT_EQ(f.mnuQZE5590_1KJR_CAL->text(), "QZE5590-1KJR");
}

TEST_F(FormFixture, TabVisitsTheControlsInTheirOrder) {
    panel::FormMain& f = load();
    f.Command_START->setEnabled(true);
    f.Command_PAUSE->setEnabled(true);
    QWidget* expected[] = {f.Command_START, f.Command_PAUSE, f.Check1, f.Check2, f.Check3,
                           f.Check4,        f.Check5,        f.Check6, f.Command_RESET};
    for (std::size_t i = 0; i + 1 < std::size(expected); ++i) {
        QWidget* next = expected[i]->nextInFocusChain();
        while (next->isHidden() || !next->isEnabled() || next->focusPolicy() == Qt::NoFocus ||
               !next->isVisibleTo(&f)) {
            next = next->nextInFocusChain();
        }
        EXPECT_EQ(next, expected[i + 1]) << "after " << i;
    }
}
