/*
 * Checks the main window against its drawn layout. Places given in twips go through
 * panel::twipsRect and must equal each widget's pixel geometry, along with captions, hidden state,
 * fonts, colours, menus and gain entries. Children of the three picture panels are measured from
 * the panel's contentsRect, and a count of direct children makes sure the table misses none.
 * Further tests cover caption wrapping by CellWrapLabel, captions painted in one-pixel strips
 * against one whole paint, the client area's place on the screen, and the Tab order before and
 * after every control is shown.
 */
#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QRegion>
#include <QTest>

#include "form_fixture.h"
#include "panel/cell_wrap_label.h"
#include "panel/form_view.h"
#include "panel/twips.h"

namespace {

// One expected control: place and size in twips, the caption to compare (empty skips it) and
// whether it starts hidden.
struct Spot {
    const char* name;
    QWidget* widget;
    int left, top, width, height;  // twips
    QString caption;               // empty: not checked
    bool hidden;
};

// Text of a label, button or line edit; any other widget gives an empty string, so a Spot with a
// caption on such a widget would fail.
QString captionOf(QWidget* w) {
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    return {};
}

}  // namespace

TEST_F(FormFixture, ControlsStandAtTheirPlacesWithTheirCaptions) {
    panel::FormMain& f = load();
    // clang-format off
    const Spot spots[] = {
        {"Check1", panel::ui(f).Check1, 360, 240, 2100, 375, "VOUT1 QZA4470KVT4", false},
        {"Label3", panel::ui(f).Label3, 3000, 5160, 1695, 855,
         "PRECISION,               GAIN SELECTABLE   HIGH SIDE CURRENT SENSE AMPLIFIER", false},
        {"Label6", panel::ui(f).Label6, 8400, 600, 1695, 615, "8-/16 CHANNEL 16BIT KELVORANTE     DELTA SIGMA ADC", false},
        {"Label_Current6", panel::ui(f).Label_Current6, 8280, 240, 2415, 495, "ADC DIRECT MEASURE     LOAD CURRENT", true},
        {"Current2", panel::ui(f).Current2, 240, 3240, 2175, 510, "", true},
        {"Voltage4", panel::ui(f).Voltage4, 5640, 6240, 2175, 525, "", true},
        {"Label7", panel::ui(f).Label7, 3120, 0, 4455, 255, "CHOOSE CURRENT SENSE TECHNIQUE", false},
        {"ExitBtn", panel::ui(f).ExitBtn, 10440, 0, 255, 255, "X", false},
        {"Picture_EVK21B", panel::ui(f).Picture_EVK21B, 2760, 360, 5175, 4455, "", false},
        {"Picture_QZB558_JP", panel::ui(f).Picture_QZB558_JP, 2760, 360, 5250, 4440, "", true},
        {"Combo1", panel::ui(f).Combo1, 2400, 6360, 2295, 360, "", true},
        {"ComboText1", panel::ui(f).ComboText1, 2160, 6360, 2295, 1275, "  SELECT THE GAIN  ", true},
        {"ComboText5", panel::ui(f).ComboText5, 2400, 7320, 1815, 255, "JP2 AND JP1.", true},
        {"Command_RESET", panel::ui(f).Command_RESET, 6360, 6960, 1215, 495, "RESET", false},
        {"Label8", panel::ui(f).Label8, 7680, 7200, 3135, 255, "VERSION 9_18_2007 FOR EVK21A-B", false},
        {"LoggerText", panel::ui(f).LoggerText, 8640, 6720, 1935, 255, "", true},
    };
    // clang-format on
    for (const Spot& s : spots) {
        // Exact equality, so any change in how twips round to pixels shows up here.
        EXPECT_EQ(s.widget->geometry(), panel::twipsRect(s.left, s.top, s.width, s.height)) << s.name;
        if (!s.caption.isEmpty()) {
            EXPECT_EQ(captionOf(s.widget), s.caption) << s.name;
        }
        EXPECT_EQ(s.widget->isHidden(), s.hidden) << s.name;
    }
    // The client area is 715 by 509 pixels.
    EXPECT_EQ(f.centralWidget()->size(), QSize(715, 509));
    EXPECT_EQ(f.windowTitle(), "  CURRENT SENSE TECHNIQUES");
    // Equal minimum and maximum sizes mean the window cannot be resized.
    EXPECT_EQ(f.minimumSize(), f.maximumSize()) << "fixed size";
}

TEST_F(FormFixture, ReadoutsFontsAndMenusAreAsDrawn) {
    panel::FormMain& f = load();
    const QPalette p = panel::ui(f).Voltage6->palette();
    EXPECT_EQ(p.color(QPalette::Base), QColor(Qt::black));
    EXPECT_EQ(p.color(QPalette::Text), QColor(0, 255, 0));
    // Masking checks only horizontal centring; the vertical alignment bits may be anything.
    EXPECT_EQ(panel::ui(f).Voltage6->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    EXPECT_EQ(panel::ui(f).Voltage6->font().family(), "Arial Black");
    EXPECT_DOUBLE_EQ(panel::ui(f).Voltage6->font().pointSizeF(), 14.25);
    EXPECT_EQ(panel::ui(f).Label7->font().family(), "MS Sans Serif");
    EXPECT_TRUE(panel::ui(f).Label7->font().bold());
    EXPECT_EQ(f.font().family(), "Arial");
    // The substitutes come from panel::registerFontSubstitutes, called in main before any test;
    // without them this check fails.
    EXPECT_FALSE(QFont::substitutes("Arial Black").isEmpty());

    QStringList items;
    for (int i = 0; i < panel::ui(f).Combo1->count(); ++i) items << panel::ui(f).Combo1->itemText(i);
    EXPECT_EQ(items, QStringList({"G = 10.0 (default)", "G = 12.5", "G = 20.0", "G = 25.0", "G = 40.0", "G = 50.0"}));
    // -1 means no gain is picked when the window opens.
    EXPECT_EQ(panel::ui(f).Combo1->currentIndex(), -1);
    EXPECT_FALSE(panel::ui(f).Combo1->isEditable());

    QStringList bar;
    for (QAction* a : f.menuBar()->actions()) bar << a->text();
    EXPECT_EQ(bar, QStringList({"File", "View", "Tools"}));
    EXPECT_EQ(panel::ui(f).mnuCalibrate->title(), "Calibrate...");
    EXPECT_EQ(panel::ui(f).mnuViewProductPage->title(), "View Product Page");
    EXPECT_EQ(panel::ui(f).mnuQZE5590_1KJR_CAL->text(), "QZE5590-1KJR");
}

// The window's place is that of its client area, below the menu bar.
TEST_F(FormFixture, ClientAreaStandsAtItsPlaceOnTheScreen) {
    panel::FormMain& f = load();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    // The point checked is the top left of the client area, not of the window frame.
    EXPECT_EQ(f.centralWidget()->mapToGlobal(QPoint(0, 0)), QPoint(280, 264));
    EXPECT_GT(f.centralWidget()->y(), 0) << "the menu bar lies above the client area";
}

// Inside the panels places are measured from the inner area, where the
// pictures and the red frames are drawn from too, not from the border.
TEST_F(FormFixture, PanelChildrenStandFromTheInnerArea) {
    panel::FormMain& f = load();
    const Spot children[] = {
        {"JPLabel1", panel::ui(f).JPLabel1, 720, 120, 3615, 255, "JPLabel1", false},
        {"JPLabel2", panel::ui(f).JPLabel2, 720, 360, 3615, 255, "JPLabel2", false},
        {"cmdOK", panel::ui(f).cmdOK, 1920, 3720, 1095, 495, "OK", false},
        {"Label_CAL", panel::ui(f).Label_CAL, 120, 0, 3975, 495, "Label_CAL", false},
        {"Equation_I", panel::ui(f).Equation_I, 120, 600, 5160, 615, "Equation_I", false},
        {"I_scaling", panel::ui(f).I_scaling, 120, 1320, 2415, 255, "I_scaling", false},
        {"Text1", panel::ui(f).Text1, 3360, 1320, 855, 315, "Text1", false},
        {"I_offset", panel::ui(f).I_offset, 120, 1800, 2535, 255, "I_offset", false},
        {"Text2", panel::ui(f).Text2, 3360, 1800, 855, 315, "Text2", false},
        {"Equation_V", panel::ui(f).Equation_V, 120, 2280, 5160, 615, "", false},
        {"V_scaling", panel::ui(f).V_scaling, 120, 3000, 2655, 255, "V_scaling", false},
        {"Text3", panel::ui(f).Text3, 3360, 3000, 855, 315, "Text3", false},
        {"V_offset", panel::ui(f).V_offset, 120, 3480, 3015, 255, "V_offset", false},
        {"Text4", panel::ui(f).Text4, 3360, 3480, 855, 315, "Text4", false},
        {"cmdSet", panel::ui(f).cmdSet, 240, 3960, 930, 405, "Set", false},
        {"cmdDefault", panel::ui(f).cmdDefault, 2040, 3960, 930, 405, "Default", false},
        {"cmdCancel", panel::ui(f).cmdCancel, 3960, 3960, 930, 405, "Cancel", false},
    };
    // A two-pixel border makes the inner-area offset nonzero, so the checks below can tell
    // measuring from the inner area apart from measuring from the border.
    ASSERT_EQ(panel::ui(f).Picture_QZB558_JP->contentsRect().topLeft(), QPoint(2, 2))
        << "the jumper panel has a border";
    int placed = 0;
    for (const Spot& c : children) {
        // Subtracting the parent's inner top left turns each geometry into a place within the
        // inner area.
        const QPoint inner = c.widget->parentWidget()->contentsRect().topLeft();
        EXPECT_EQ(c.widget->geometry().translated(-inner), panel::twipsRect(c.left, c.top, c.width, c.height))
            << c.name;
        if (!c.caption.isEmpty()) {
            EXPECT_EQ(captionOf(c.widget), c.caption) << c.name;
        }
        ++placed;
    }
    int childControls = 0;
    for (QWidget* box :
         {static_cast<QWidget*>(panel::ui(f).Picture_EVK21B), static_cast<QWidget*>(panel::ui(f).Picture_QZB558_JP),
          static_cast<QWidget*>(panel::ui(f).Picture_CAL_FACTOR)}) {
        // Direct children only, so widgets nested inside a control are not counted; the total must
        // match the table's 17 rows.
        childControls += static_cast<int>(box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size());
    }
    // Picture_EVK21B has no rows, so it must have no direct child widget at all.
    EXPECT_EQ(childControls, placed) << "every control in a panel is in the table";
}

// A run of blanks in a caption pushes the words after it onto the next line;
// a label one line high keeps its caption on that line.
TEST_F(FormFixture, RunsOfBlanksPushTheFollowingWordsToTheNextLine) {
    panel::FormMain& f = load();
    struct Case {
        QLabel* label;
        QStringList lines;
    };
    const Case cases[] = {
        {panel::ui(f).Label6, {"8-/16 CHANNEL 16BIT", "KELVORANTE", "DELTA SIGMA ADC"}},
        {panel::ui(f).Label3, {"PRECISION,", "GAIN SELECTABLE", "HIGH SIDE CURRENT", "SENSE AMPLIFIER"}},
        {panel::ui(f).Label_Current6, {"ADC DIRECT MEASURE", "LOAD CURRENT"}},
    };
    for (const Case& c : cases) {
        // The label must be a CellWrapLabel, whose shownLines gives the lines as wrapped.
        const auto* label = dynamic_cast<const panel::CellWrapLabel*>(c.label);
        ASSERT_NE(label, nullptr);
        // Breaks come both from runs of blanks and from width: in Label6 the run of five blanks
        // starts the DELTA line, while KELVORANTE follows a single blank, so its break comes from
        // the width.
        EXPECT_EQ(label->shownLines(), c.lines);
        const QFontMetrics metrics = label->fontMetrics();
        for (const QString& line : c.lines) {
            // Every line must fit the label's inner width.
            EXPECT_LE(metrics.horizontalAdvance(line), label->contentsRect().width()) << line.toStdString();
        }
        // All lines stacked at the font's line spacing must fit the inner height.
        EXPECT_LE(static_cast<int>(c.lines.size()) * metrics.lineSpacing(), label->contentsRect().height())
            << c.lines.front().toStdString();
    }
}

// A readout box overlaps the lower edge of its caption, so each repaint of the
// box repaints a strip of the caption; a strip without text is not drawn. A
// caption painted strip by strip must still show what one whole paint shows.
TEST_F(FormFixture, CaptionsPaintedInStripsShowWhatAWholePaintShows) {
    panel::FormMain& f = load();
    const panel::FormView& v = panel::ui(f);
    for (QLabel* label : {v.Label_Current1, v.Label_Voltage1, v.Label_Current3, v.Label_Current6, v.Label_Voltage6,
                          v.Label3, v.Label6, v.Label7, v.Label8}) {
        label->show();
        const QSize size = label->size();
        QImage whole(size, QImage::Format_ARGB32_Premultiplied);
        // Magenta background so that any pixel one paint leaves untouched differs from the other
        // image.
        whole.fill(Qt::magenta);
        label->render(&whole);
        QImage strips(size, QImage::Format_ARGB32_Premultiplied);
        strips.fill(Qt::magenta);
        // One region one pixel high per row, like the strips a readout's repaint asks of the
        // caption under it.
        for (int y = 0; y < size.height(); ++y) label->render(&strips, QPoint(0, y), QRegion(0, y, size.width(), 1));
        EXPECT_TRUE(strips == whole) << label->objectName().toStdString();
    }
}

// Tab stops on every control of the focus order that is shown and enabled,
// the three picture boxes included, and wraps around.
TEST_F(FormFixture, TabVisitsTheControlsInTheirOrder) {
    panel::FormMain& f = load();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    // For each control: focus it, press Tab, expect the next one; the modulo makes the last step
    // wrap to the first.
    auto tabThrough = [&f](const std::vector<QWidget*>& order) {
        for (std::size_t i = 0; i < order.size(); ++i) {
            order[i]->setFocus();
            QTest::keyClick(f.focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(f.focusWidget(), order[(i + 1) % order.size()]) << "after step " << i;
        }
    };

    // As the window starts, with START and PAUSE enabled.
    panel::ui(f).Command_START->setEnabled(true);
    panel::ui(f).Command_PAUSE->setEnabled(true);
    // At start only these eleven are shown and enabled, so Tab skips every other control of the
    // order.
    tabThrough({panel::ui(f).Command_START, panel::ui(f).Command_PAUSE, panel::ui(f).Check1, panel::ui(f).Check2,
                panel::ui(f).Check3, panel::ui(f).Check4, panel::ui(f).Check5, panel::ui(f).Check6,
                panel::ui(f).Command_RESET, panel::ui(f).ExitBtn, panel::ui(f).Picture_EVK21B});

    // With every control of the order shown.
    // clang-format off
    const std::vector<QWidget*> all = {
        panel::ui(f).Command_START, panel::ui(f).Command_PAUSE, panel::ui(f).Check1, panel::ui(f).Check2, panel::ui(f).Check3, panel::ui(f).Check4, panel::ui(f).Check5, panel::ui(f).Check6, panel::ui(f).Combo1,
        panel::ui(f).Current1, panel::ui(f).Voltage1, panel::ui(f).Current2, panel::ui(f).Voltage2, panel::ui(f).Voltage3, panel::ui(f).Current3, panel::ui(f).Current6, panel::ui(f).Voltage6, panel::ui(f).Current5,
        panel::ui(f).Voltage5, panel::ui(f).Current4, panel::ui(f).Voltage4, panel::ui(f).ComboText1, panel::ui(f).ComboText2, panel::ui(f).ComboText3, panel::ui(f).ComboText4, panel::ui(f).ComboText5,
        panel::ui(f).Command_RESET, panel::ui(f).CollectDone, panel::ui(f).Picture_QZB558_JP, panel::ui(f).Picture_CAL_FACTOR, panel::ui(f).cmdSet, panel::ui(f).cmdDefault,
        panel::ui(f).cmdCancel, panel::ui(f).Text1, panel::ui(f).Text2, panel::ui(f).Text3, panel::ui(f).Text4, panel::ui(f).cmdOK, panel::ui(f).ExitBtn, panel::ui(f).Picture_EVK21B};
    // clang-format on
    for (QWidget* w : all) w->show();
    // With all forty shown, Tab must visit them in exactly this order, picture boxes included.
    tabThrough(all);
}
