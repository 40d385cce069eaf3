// Creates every control of the window in the state it has before the load
// handler runs: places and sizes in twips, captions, fonts, colours.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include "measure/circuits.h"
#include "panel/FormMain.h"
#include "panel/cached_box_style.h"
#include "panel/cell_wrap_label.h"
#include "panel/command_button.h"
#include "panel/fonts.h"
#include "panel/picture_box.h"
#include "panel/text_box.h"
#include "panel/twips.h"

namespace panel {
namespace {

// Fixed size of the client area under the menu bar, in twips; px() turns these into pixels before
// any widget uses them.
constexpr int kClientWidth = 10725, kClientHeight = 7635;
// Screen position in twips of the client area's top-left corner, not of the frame; placeClientArea
// turns it into the window's geometry.
constexpr int kWindowLeft = 4200, kWindowTop = 3960;

// Face names as the layout asks for them; registerFontSubstitutes maps them onto installed faces,
// and panelFont thickens Arial Black and narrows MS Sans Serif.
const QString kArial = QStringLiteral("Arial");
const QString kArialBlack = QStringLiteral("Arial Black");
const QString kSansSerif = QStringLiteral("MS Sans Serif");

// A rectangle in twips. Left and top count from the parent's inner area, which placed() converts
// to pixels.
struct Place {
    int left, top, width, height;
};

// Places are measured from the parent's inner area: inside a framed picture
// box that starts a border's width in, where its picture and drawing start.
template <class Widget>
Widget* placed(Widget* w, Place p) {
    // Example: a bordered PictureBox has a 2-pixel sunken panel, so its contentsRect starts at
    // (2,2), and a child placed at twips (0,0) lands at pixel (2,2). An unbordered box has offset
    // (0,0). The parent must already have its frame set, which the PictureBox constructor does.
    const QPoint innerOrigin = w->parentWidget()->contentsRect().topLeft();
    w->setGeometry(twipsRect(p.left, p.top, p.width, p.height).translated(innerOrigin));
    return w;
}

// Every label breaks its caption by one rule, whatever caption it is given
// later.
QLabel* makeLabel(QWidget* parent, const QString& caption, Place p, const QFont* font = nullptr) {
    // Word wrap is on, and the text sits at the top left so a short caption does not float in a
    // tall rectangle. Plain text shows characters such as < and & as typed instead of reading them
    // as markup.
    auto* label = placed(new CellWrapLabel(caption, parent), p);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextFormat(Qt::PlainText);
    if (font) label->setFont(*font);
    return label;
}

// With bordered false the box draws no frame, so it reads as a line of text. The prompt
// continuation lines use this.
QLineEdit* makeTextBox(QWidget* parent, const QString& text, Place p, const QFont& font, bool bordered = true) {
    auto* box = placed(new QLineEdit(parent), p);
    box->setFont(font);
    box->setFrame(bordered);
    box->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    showText(box, text);
    return box;
}

// Auto-default is off, so focusing a button never makes it a default button; Enter on the focused
// button is left to CommandButton.
QPushButton* makeButton(QWidget* parent, const QString& caption, Place p, const QFont* font = nullptr) {
    auto* button = placed(new CommandButton(caption, parent), p);
    if (font) button->setFont(*font);
    button->setAutoDefault(false);
    return button;
}

// Black box, green centred text; the readout procedures change text and text colour only.
QLineEdit* makeReadoutBox(QWidget* parent, Place p) {
    // Arial Black at 14.25 points. panelFont gives it Black weight even though bold is false.
    QFont font = panelFont(kArialBlack, 14.25, false);
    // Shaping each new text cost more than the rest of writing it; digits,
    // point and minus come out the same without it.
    font.setStyleStrategy(QFont::PreferNoShaping);
    // The box starts empty; the readout procedures fill it in later.
    auto* box = makeTextBox(parent, QString(), p, font);
    box->setStyle(cachedBoxStyle());
    // The style then covers every pixel of the box: a new reading repaints
    // the box alone, not the window and the caption beneath it too.
    box->setAttribute(Qt::WA_OpaquePaintEvent);
    // This replaces the top-left alignment makeTextBox sets, so readings are centred.
    box->setAlignment(Qt::AlignCenter);
    QPalette pal = box->palette();
    // All three colour groups get the same colours, so the readout stays green on black while the
    // window is inactive or the box is disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Base, Qt::black);
        pal.setColor(group, QPalette::Text, QColor(0, 255, 0));
    }
    box->setPalette(pal);
    // Readouts start hidden; only the check boxes and descriptions show at first.
    box->hide();
    return box;
}

// Where circuit i's check box and description go, indexed like measure::kCircuits. For circuit 1,
// the check box is at (360,240) and its description starts 360 twips lower at (360,600).
struct SelectionPlace {
    Place check, description;
};
// clang-format off
constexpr SelectionPlace kSelection[measure::kCircuitCount] = {
    {{360, 240, 2100, 375}, {360, 600, 1455, 855}},   {{360, 2760, 2100, 375}, {360, 3120, 1455, 1455}},
    {{3000, 4800, 2100, 375}, {3000, 5160, 1695, 855}}, {{5760, 4800, 2100, 375}, {5760, 5160, 1815, 615}},
    {{8400, 2760, 2100, 375}, {8400, 3120, 1815, 855}}, {{8400, 240, 2100, 375}, {8400, 600, 1695, 615}}};
// clang-format on

struct ReadoutPlace {
    // Circuit i's current caption, current readout, voltage caption and voltage readout, indexed
    // like measure::kCircuits. The readout boxes are all 2175 twips wide.
    Place currentLabel, current, voltageLabel, voltage;
};
constexpr ReadoutPlace kReadouts[measure::kCircuitCount] = {
    {{240, 480, 2535, 255}, {240, 720, 2175, 525}, {240, 1440, 2175, 255}, {240, 1680, 2175, 525}},
    {{240, 3000, 2535, 255}, {240, 3240, 2175, 510}, {240, 3960, 2175, 255}, {240, 4200, 2175, 510}},
    {{2880, 5040, 2295, 255}, {2880, 5280, 2175, 525}, {2880, 6000, 2175, 255}, {2880, 6240, 2175, 525}},
    {{5640, 5040, 2535, 255}, {5640, 5280, 2175, 525}, {5640, 6000, 2175, 255}, {5640, 6240, 2175, 525}},
    {{8280, 3000, 2415, 255}, {8280, 3240, 2175, 525}, {8280, 3960, 2175, 255}, {8280, 4200, 2175, 525}},
    {{8280, 240, 2415, 495}, {8280, 720, 2175, 525}, {8280, 1440, 2175, 255}, {8280, 1680, 2175, 525}}};

// Entry i must mean core::kGains[i], because Combo1_Click and pickGain convert between list index
// and gain by position alone.
const char* const kGainItems[6] = {"G = 10.0 (default)", "G = 12.5", "G = 20.0", "G = 25.0", "G = 40.0", "G = 50.0"};

}  // namespace

// The order of the build steps matters. buildCalibrationPanel and buildJumperPanel place controls
// inside picture boxes that buildOtherControls creates. buildMenus fills the menu pointers that
// buildSelectionAndReadouts leaves null in circuits_. The Tab order and the names need every
// control to exist already.
void FormMain::buildWindow() {
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QStringLiteral("  CURRENT SENSE TECHNIQUES"));
    // Title and border only: no system menu, no minimise, maximise or close.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // This is the window font; any control created without its own font, such as ExitBtn, inherits
    // bold Arial 8.25.
    setFont(panelFont(kArial, 8.25, true));
    // 32- and 16-pixel images in one icon, so Qt can pick the right size for title bar or taskbar.
    setWindowIcon([] {
        QIcon icon(QStringLiteral(":/assets/icon32.png"));
        icon.addFile(QStringLiteral(":/assets/icon16.png"));
        return icon;
    }());

    // The client area has a fixed size and no layout, so every child keeps the geometry placed()
    // gives it.
    auto* client = new QWidget(this);
    client->setFixedSize(px(kClientWidth), px(kClientHeight));
    setCentralWidget(client);

    buildSelectionAndReadouts(client);
    buildOtherControls(client);
    buildCalibrationPanel();
    buildJumperPanel();
    buildMenus();
    setFocusOrder();
    nameControls();

    // adjustSize lets the main-window layout add the menu bar to the client size. Fixing the
    // window at that size hint makes it unresizable.
    adjustSize();
    setFixedSize(sizeHint());
    // This runs after the size is fixed, because placeClientArea reuses size() as it is now.
    placeClientArea();
    Check1->setFocus();
}

// The window's place is that of its client area, below the menu bar. A
// geometry set before the window exists is that of the area inside the
// frame: Qt asks the window manager to keep it there and put its frame
// around it. Only the menu bar, part of this widget, is allowed for here.
void FormMain::placeClientArea() {
    // Activating the layout puts the central widget below the menu bar now, so its pos() gives the
    // real menu-bar height. For example, with a 20-pixel menu bar, pos() is (0,20), and the window
    // top is set 20 pixels above px(3960).
    layout()->activate();
    const QPoint clientArea(px(kWindowLeft), px(kWindowTop));
    setGeometry(QRect(clientArea - centralWidget()->pos(), size()));
}

// Builds the check box, description, two captions and two readouts for each of the six circuits.
// The arrays of member addresses let one loop fill the separately named members, with index i
// matching measure::kCircuits, kSelection and kReadouts.
void FormMain::buildSelectionAndReadouts(QWidget* client) {
    const QFont selectionFont = panelFont(kSansSerif, 8.25, false);
    const QFont readoutLabelFont = panelFont(kSansSerif, 8.25, true);
    QCheckBox** checks[measure::kCircuitCount] = {&Check1, &Check2, &Check3, &Check4, &Check5, &Check6};
    QLabel** descriptions[measure::kCircuitCount] = {&Label1, &Label2, &Label3, &Label4, &Label5, &Label6};
    QLabel** currentLabels[measure::kCircuitCount] = {&Label_Current1, &Label_Current2, &Label_Current3,
                                                      &Label_Current4, &Label_Current5, &Label_Current6};
    QLineEdit** currents[measure::kCircuitCount] = {&Current1, &Current2, &Current3, &Current4, &Current5, &Current6};
    QLabel** voltageLabels[measure::kCircuitCount] = {&Label_Voltage1, &Label_Voltage2, &Label_Voltage3,
                                                      &Label_Voltage4, &Label_Voltage5, &Label_Voltage6};
    QLineEdit** voltages[measure::kCircuitCount] = {&Voltage1, &Voltage2, &Voltage3, &Voltage4, &Voltage5, &Voltage6};

    for (int i = 0; i < measure::kCircuitCount; ++i) {
        const measure::Circuit& c = measure::kCircuits[i];
        // Check boxes take their caption from the circuit table and sit directly in the client
        // area.
        auto* check = placed(new QCheckBox(QString::fromLatin1(c.checkCaption), client), kSelection[i].check);
        check->setFont(selectionFont);
        *checks[i] = check;
        *descriptions[i] =
            makeLabel(client, QString::fromLatin1(c.description), kSelection[i].description, &selectionFont);

        *currentLabels[i] =
            makeLabel(client, QString::fromLatin1(c.currentCaption), kReadouts[i].currentLabel, &readoutLabelFont);
        *currents[i] = makeReadoutBox(client, kReadouts[i].current);
        *voltageLabels[i] =
            makeLabel(client, QString::fromLatin1(c.voltageCaption), kReadouts[i].voltageLabel, &readoutLabelFont);
        *voltages[i] = makeReadoutBox(client, kReadouts[i].voltage);
        (*currentLabels[i])->hide();
        (*voltageLabels[i])->hide();

        // The product-page and calibration items are left null here; buildMenus fills them in once
        // the menus exist.
        circuits_[static_cast<std::size_t>(i)] = {*checks[i],        *descriptions[i], *currentLabels[i], *currents[i],
                                                  *voltageLabels[i], *voltages[i],     nullptr,           nullptr};
    }
}

// Builds the header, exit button, the three picture boxes sharing one area, the gain list and its
// prompt, the run buttons, the status labels and both timers.
void FormMain::buildOtherControls(QWidget* client) {
    const QFont promptFont = panelFont(kSansSerif, 8.25, true);
    const QFont buttonFont = panelFont(kSansSerif, 8.25, false);

    const QFont statusFont = panelFont(kSansSerif, 9.75, true);
    Label7 = makeLabel(client, QStringLiteral("CHOOSE CURRENT SENSE TECHNIQUE"), {3120, 0, 4455, 255}, &statusFont);
    // This button has no font of its own, so it inherits the window font.
    ExitBtn = makeButton(client, QStringLiteral("X"), {10440, 0, 255, 255});

    // The board picture, the unbordered calibration panel and the jumper panel all start at
    // (2760,360). Only the board is visible at first.
    Picture_EVK21B = placed(new PictureBox(client), {2760, 360, 5175, 4455});
    Picture_EVK21B->setPicture(QPixmap(QStringLiteral(":/assets/board.png")));
    Picture_CAL_FACTOR = placed(new PictureBox(client, false), {2760, 360, 5250, 4440});
    Picture_CAL_FACTOR->hide();
    Picture_QZB558_JP = placed(new PictureBox(client), {2760, 360, 5250, 4440});
    {
        // PictureBox fills its background itself, so a white Window colour paints white around and
        // under the jumper picture.
        QPalette pal = Picture_QZB558_JP->palette();
        pal.setColor(QPalette::Window, Qt::white);
        pal.setColor(QPalette::WindowText, Qt::black);
        Picture_QZB558_JP->setPalette(pal);
    }
    Picture_QZB558_JP->setPicture(QPixmap(QStringLiteral(":/assets/jumper.png")));
    Picture_QZB558_JP->hide();

    Combo1 = placed(new QComboBox(client), {2400, 6360, 2295, 360});
    Combo1->setFont(panelFont(kArial, 9.75, false));
    for (const char* item : kGainItems) Combo1->addItem(QString::fromLatin1(item));
    // Index -1 shows no entry, so no gain is picked. If Combo1_Click then reads the index, it
    // calls forgetGainChoice.
    Combo1->setCurrentIndex(-1);
    Combo1->hide();

    // START and PAUSE start disabled; RESET is usable from the start.
    Command_START = makeButton(client, QStringLiteral("START"), {3000, 6960, 1215, 495}, &buttonFont);
    Command_START->setEnabled(false);
    Command_PAUSE = makeButton(client, QStringLiteral("PAUSE"), {4680, 6960, 1215, 495}, &buttonFont);
    Command_PAUSE->setEnabled(false);
    Command_RESET = makeButton(client, QStringLiteral("RESET"), {6360, 6960, 1215, 495}, &buttonFont);

    // The gain prompt lies above the list and START; the four borderless lines
    // above the framed first one, reading as its continuation.
    ComboText1 = makeTextBox(client, QStringLiteral("  SELECT THE GAIN  "), {2160, 6360, 2295, 1275}, promptFont);
    ComboText2 = makeTextBox(client, QStringLiteral("FOR THE QZB558"), {2400, 6600, 1815, 255}, promptFont, false);
    ComboText3 = makeTextBox(client, QStringLiteral("A FIGURE WILL BE"), {2400, 6840, 1935, 255}, promptFont, false);
    ComboText4 = makeTextBox(client, QStringLiteral("SHOWN TO SET"), {2400, 7080, 1815, 255}, promptFont, false);
    ComboText5 = makeTextBox(client, QStringLiteral("JP2 AND JP1."), {2400, 7320, 1815, 255}, promptFont, false);
    // Raising the boxes in list order puts the framed first box above the list and buttons created
    // before it. The four borderless lines, raised after it, stay above it. ShowGainPrompt reveals
    // them all.
    for (QLineEdit* box : {ComboText1, ComboText2, ComboText3, ComboText4, ComboText5}) {
        box->raise();
        box->hide();
    }

    Label8 = makeLabel(client, QStringLiteral("VERSION 9_18_2007 FOR EVK21A-B"), {7680, 7200, 3135, 255});
    // This button is hidden and has no font of its own; its caption is its name.
    CollectDone = makeButton(client, QStringLiteral("CollectDone"), {960, 6600, 735, 735});
    CollectDone->hide();
    Label9 = makeLabel(client, QStringLiteral("FTDI STRING READ"), {8640, 6120, 1815, 255});
    Label9->hide();
    LoggerText = makeLabel(client, QStringLiteral("ID \"QZXXXXX\" READ"), {8640, 6720, 1935, 255});
    LoggerText->hide();

    // This timer ticks every 200 ms from the moment the window is built, before it is shown.
    MAINtimer = new QTimer(this);
    MAINtimer->setInterval(200);
    MAINtimer->start();
    // Interval 0 means "does not fire" here; Qt would fire continuously, so the
    // timer stays stopped until the exit action arms it.
    Timer1 = new QTimer(this);
    // Timer1 fires at most once per start. While it runs, closing() reports true.
    Timer1->setSingleShot(true);
}

// These children sit in the unbordered calibration box, so twips count from its own top-left
// corner. The three text boxes line up at left 3360 beside their captions.
void FormMain::buildCalibrationPanel() {
    QWidget* p = Picture_CAL_FACTOR;
    const QFont bold = panelFont(kSansSerif, 8.25, true);
    const QFont boxFont = panelFont(kSansSerif, 9.75, true);
    Label_CAL = makeLabel(p, QStringLiteral("Label_CAL"), {120, 0, 3975, 495}, &bold);
    Equation_I = makeLabel(p, QStringLiteral("Equation_I"), {120, 600, 5160, 615}, &bold);
    I_scaling = makeLabel(p, QStringLiteral("I_scaling"), {120, 1320, 2415, 255}, &bold);
    Text1 = makeTextBox(p, QStringLiteral("Text1"), {3360, 1320, 855, 315}, boxFont);
    I_offset = makeLabel(p, QStringLiteral("I_offset"), {120, 1800, 2535, 255}, &bold);
    Text2 = makeTextBox(p, QStringLiteral("Text2"), {3360, 1800, 855, 315}, boxFont);
    Equation_V = makeLabel(p, QString(), {120, 2280, 5160, 615}, &bold);
    V_scaling = makeLabel(p, QStringLiteral("V_scaling"), {120, 3000, 2655, 255}, &bold);
    Text3 = makeTextBox(p, QStringLiteral("Text3"), {3360, 3000, 855, 315}, boxFont);
    V_offset = makeLabel(p, QStringLiteral("V_offset"), {120, 3480, 3015, 255}, &bold);
    Text4 = makeTextBox(p, QStringLiteral("Text4"), {3360, 3480, 855, 315}, boxFont);
    // The three buttons share one row at top 3960, each 930 twips wide.
    cmdSet = makeButton(p, QStringLiteral("Set"), {240, 3960, 930, 405}, &bold);
    cmdDefault = makeButton(p, QStringLiteral("Default"), {2040, 3960, 930, 405}, &bold);
    cmdCancel = makeButton(p, QStringLiteral("Cancel"), {3960, 3960, 930, 405}, &bold);
}

// The jumper box is bordered, so these places are offset by its frame width.
void FormMain::buildJumperPanel() {
    QWidget* p = Picture_QZB558_JP;
    const QFont captionFont = panelFont(kArial, 9.75, true);
    JPLabel1 = makeLabel(p, QStringLiteral("JPLabel1"), {720, 120, 3615, 255}, &captionFont);
    JPLabel2 = makeLabel(p, QStringLiteral("JPLabel2"), {720, 360, 3615, 255}, &captionFont);
    for (QLabel* label : {JPLabel1, JPLabel2}) {
        // Auto-fill makes the labels paint a white background over the jumper picture beneath
        // them.
        label->setAutoFillBackground(true);
        QPalette pal = label->palette();
        pal.setColor(QPalette::Window, Qt::white);
        label->setPalette(pal);
    }
    // cmdOK has no font of its own and inherits the window font. DrawJumperFigure gives it the
    // focus.
    cmdOK = makeButton(p, QStringLiteral("OK"), {1920, 3720, 1095, 495});
}

// Builds File, View and Tools. File holds only Exit here; other code inserts items before it.
void FormMain::buildMenus() {
    mnuFile = menuBar()->addMenu(QStringLiteral("File"));
    mnuExit = mnuFile->addAction(QStringLiteral("Exit"));

    mnuView = menuBar()->addMenu(QStringLiteral("View"));
    mnuViewProductPage = mnuView->addMenu(QStringLiteral("View Product Page"));
    QAction** pages[measure::kCircuitCount] = {&mnuQZA4470KVT4_DS,  &mnuQZA4480WNP6_DS, &mnuQZB558WNP6_DS,
                                               &mnuQZB592XRWNP6_DS, &mnuQZD3320VT4_DS,  &mnuQZE5590_1KJR_DS};

    mnuTools = menuBar()->addMenu(QStringLiteral("Tools"));
    mnuCalibrate = mnuTools->addMenu(QStringLiteral("Calibrate..."));
    QAction** calibration[measure::kCircuitCount] = {&mnuQZA4470KVT4_CAL,  &mnuQZA4480WNP6_CAL, &mnuQZB558WNP6_CAL,
                                                     &mnuQZB592XRWNP6_CAL, &mnuQZD3320VT4_CAL,  &mnuQZE5590_1KJR_CAL};

    // Each circuit gets one product-page item and one calibration item, both captioned with its
    // device name. They are stored in the circuits_ entry that buildSelectionAndReadouts left
    // null.
    for (int i = 0; i < measure::kCircuitCount; ++i) {
        const QString device = QString::fromLatin1(measure::kCircuits[i].device);
        *pages[i] = mnuViewProductPage->addAction(device);
        *calibration[i] = mnuCalibrate->addAction(device);
        circuits_[static_cast<std::size_t>(i)].productPageItem = *pages[i];
        circuits_[static_cast<std::size_t>(i)].calibrationItem = *calibration[i];
    }
}

// Chains setTabOrder over consecutive pairs: 40 widgets give 39 calls, from START through to the
// board picture. Hidden or disabled widgets in the chain are skipped when Tab is pressed.
void FormMain::setFocusOrder() {
    // clang-format off
    QWidget* order[] = {Command_START, Command_PAUSE,
                        Check1, Check2, Check3, Check4, Check5, Check6,
                        Combo1,
                        Current1, Voltage1, Current2, Voltage2, Voltage3, Current3,
                        Current6, Voltage6, Current5, Voltage5, Current4, Voltage4,
                        ComboText1, ComboText2, ComboText3, ComboText4, ComboText5,
                        Command_RESET, CollectDone,
                        Picture_QZB558_JP, Picture_CAL_FACTOR,
                        cmdSet, cmdDefault, cmdCancel, Text1, Text2, Text3, Text4,
                        cmdOK, ExitBtn, Picture_EVK21B};
    // clang-format on
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
}

}  // namespace panel
