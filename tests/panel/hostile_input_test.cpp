// Whatever a user types or picks: very long texts, control characters,
// non-ASCII, numbers beyond the Single range, words for infinity and NaN. No
// factor or offset may become infinite or NaN, and the readouts must stay
// readable numbers (or the OVER mark of a Single overflow).

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "form_fixture.h"
#include "measure/reading_code.h"
#include "panel/form_view.h"

namespace {

class HostileInput : public FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        load();
    }
    panel::FormMain& f() { return *form; }

    QLineEdit* calibrationBox(int i) {
        QLineEdit* boxes[] = {panel::ui(f()).Text1, panel::ui(f()).Text2, panel::ui(f()).Text3, panel::ui(f()).Text4};
        return boxes[i];
    }
    // The number each box stores into, for circuit n.
    float stored(int box, int n) {
        const int i = n - 1;
        const core::FloatField fields[] = {core::kCurrentFactor[i], core::kCurrentOffset[i], core::kVoltageFactor[i],
                                           core::kVoltageOffset[i]};
        return f().state().*fields[box];
    }

    void expectFiniteCalibration() {
        for (int n = 1; n <= 6; ++n) {
            for (int box = 0; box < 4; ++box)
                EXPECT_TRUE(std::isfinite(stored(box, n))) << "circuit " << n << " box " << box;
        }
    }
    // Every circuit's readouts at the lowest and the highest code the
    // converter can send.
    void expectReadableReadouts() {
        static const QRegularExpression readable(QStringLiteral("^ -?(\\d+\\.\\d{2,3}|OVER)  [AV]$"));
        for (uint32_t code : {0u, 0xFFFFFFu}) {
            for (int step = 0; step < boardlink::kScanSteps; ++step) {
                f().acquisition().storeInput(step, measure::codeToVolts(code));
            }
            for (int n = 1; n <= 6; ++n) {
                f().UpdateVOUT(n);
                for (const QLineEdit* box : {panel::ui(f()).circuit(n).current, panel::ui(f()).circuit(n).voltage}) {
                    EXPECT_TRUE(readable.match(box->text()).hasMatch())
                        << "circuit " << n << " shows \"" << box->text().toStdString() << "\"";
                }
            }
        }
    }
};

// Key presses carrying each character as its text, the way a keyboard layout
// or an input method delivers characters that have no key of their own.
void typeText(QWidget* w, const QString& text) {
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
}

QString repeated(const QString& piece, int times) {
    QString s;
    s.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i) s += piece;
    return s;
}

struct TypedCase {
    QString text;
    float stored;
};

// A line edit keeps at most 32767 characters; longer texts are cut there.
std::vector<TypedCase> typedCases() {
    return {
        {repeated("9", 100000), FLT_MAX},
        {"7" + repeated(QString::fromUtf8("\xc3\xa9"), 99999), 7.0f},
        {repeated("A", 100000), 0.0f},
        {QString::fromLatin1("\x01\x02\x1b[31m5"), 0.0f},
        {"\t 5\n", 5.0f},
        {"5\r\n", 5.0f},
        {QString("4") + QChar(0) + "2", 4.0f},
        {QString::fromUtf8("\xef\xbc\x91\xef\xbc\x92\xef\xbc\x93"), 0.0f},  // full-width 123
        {QString::fromUtf8("\xe2\x88\x92"
                           "5"),
         0.0f},                                 // minus sign U+2212
        {QString::fromUtf8("\xd9\xa3"), 0.0f},  // Arabic-Indic 3
        {"1E39", FLT_MAX},
        {"-1E39", -FLT_MAX},
        {"1E-50", 0.0f},
        {"1e99999999999999999999", FLT_MAX},
        {"-1" + repeated("0", 400), -FLT_MAX},
        {"&HFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", FLT_MAX},
        {"NaN", 0.0f},
        {"Infinity", 0.0f},
        {"inf", 0.0f},
        {"-inf", 0.0f},
        {"-0", 0.0f},
    };
}

}  // namespace

TEST_F(HostileInput, CalibrationBoxesStoreOnlyFiniteNumbersAndReadoutsStayReadable) {
    const std::vector<TypedCase> cases = typedCases();
    for (std::size_t c = 0; c < cases.size(); ++c) {
        const int n = static_cast<int>(c % 6) + 1;
        for (int box = 0; box < 4; ++box) {
            SCOPED_TRACE("case " + std::to_string(c) + ", box " + std::to_string(box + 1) + ", circuit " +
                         std::to_string(n));
            f().CalibrationItem_Click(n);
            calibrationBox(box)->setText(cases[c].text);
            f().cmdSet_Click();
            const float v = stored(box, n);
            EXPECT_EQ(v, cases[c].stored);
            EXPECT_FALSE(v == 0.0f && std::signbit(v)) << "negative zero";

            // Reopened, the boxes show numbers again, never a word.
            f().CalibrationItem_Click(n);
            for (int b = 0; b < 4; ++b) {
                const QString shown = calibrationBox(b)->text();
                EXPECT_FALSE(shown.contains("inf", Qt::CaseInsensitive) || shown.contains("nan", Qt::CaseInsensitive))
                    << shown.toStdString();
            }
            f().cmdCancel_Click();
        }
        expectFiniteCalibration();
        expectReadableReadouts();
    }
}

// The readout boxes and the gain prompt are typed into, but nothing reads
// them: the next refresh writes the readouts over, and no state changes.
TEST_F(HostileInput, TypingIntoReadoutAndPromptBoxesChangesNothing) {
    panel::ui(f()).Check1->setChecked(true);
    panel::ui(f()).Check3->setChecked(true);
    f().Command_START_Click();
    ASSERT_TRUE(processUntil([&] { return board->scanCommandsReceived() >= boardlink::kScanSteps; }));
    const float gain = f().state().Gain, factor = f().state().I1_constant;

    for (QLineEdit* box : {panel::ui(f()).Current1, panel::ui(f()).Voltage1, panel::ui(f()).Current3,
                           panel::ui(f()).ComboText1, panel::ui(f()).ComboText5}) {
        box->setText(repeated(QString::fromUtf8("\xe2\x88\x9e"
                                                "NaN\x01"),
                              20000));
        typeText(box, QString::fromUtf8("\x1b\x7f"
                                        "1E39\xc3\xa9\t"));
    }
    f().MAINtimer_Timer();
    EXPECT_EQ(f().state().Gain, gain);
    EXPECT_EQ(f().state().I1_constant, factor);
    expectReadableReadouts();
    f().Command_PAUSE_Click();
    ASSERT_TRUE(processUntil(workerGone));
}

// The gain list offers six entries and nothing else: no typing of a value,
// an index outside the list is refused, and keys pick only its own entries.
TEST_F(HostileInput, GainListPicksOnlyItsOwnEntries) {
    const std::vector<float> gains = {10.0f, 12.5f, 20.0f, 25.0f, 40.0f, 50.0f};
    QComboBox* combo = panel::ui(f()).Combo1;
    EXPECT_FALSE(combo->isEditable());
    ASSERT_EQ(combo->count(), 6);

    combo->setCurrentIndex(2);
    f().Combo1_Click();
    for (int outside : {6, 100, -7}) {
        combo->setCurrentIndex(outside);
        f().Combo1_Click();
        EXPECT_EQ(f().state().Gain, 20.0f) << outside;
        EXPECT_EQ(f().state().ComboText1_Blank, combo->currentIndex() < 0 ? 0.0f : 1.0f) << outside;
    }

    panel::ui(f()).Check3->setChecked(true);
    f().MAINtimer_Timer();  // shows the list
    combo->setFocus();
    typeText(combo, QString::fromUtf8("9\xc3\xa9\x01zz4"));
    QTest::keyClick(combo, Qt::Key_End);
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_GE(combo->currentIndex(), 0);
    EXPECT_LT(combo->currentIndex(), 6);
    EXPECT_NE(std::find(gains.begin(), gains.end(), f().state().Gain), gains.end()) << f().state().Gain;
}

// Calibration items and product pages in each run state, and with numbers
// that name no item: nothing outside the six items does anything.
TEST_F(HostileInput, MenusInEveryRunStateAndForItemsThatDoNotExist) {
    std::vector<QUrl> opened;
    f().setUrlOpener([&opened](const QUrl& url) { opened.push_back(url); });
    panel::ui(f()).Check2->setChecked(true);
    panel::ui(f()).Check6->setChecked(true);

    auto exercise = [&](const char* state) {
        SCOPED_TRACE(state);
        const int16_t channel = f().state().CAL_FACTOR_CH;
        const bool panelShown = !panel::ui(f()).Picture_CAL_FACTOR->isHidden();
        for (int bogus : {-1, 0, 7, 1000}) {
            f().CalibrationItem_Click(bogus);
            f().ProductPageItem_Click(bogus);
        }
        EXPECT_EQ(f().state().CAL_FACTOR_CH, channel);
        EXPECT_EQ(!panel::ui(f()).Picture_CAL_FACTOR->isHidden(), panelShown);
        EXPECT_TRUE(opened.empty());

        emit panel::ui(f()).mnuCalibrate->aboutToShow();
        for (int n = 1; n <= 6; ++n) {
            f().CalibrationItem_Click(n);
            panel::ui(f()).Text1->setText("Infinity");
            panel::ui(f()).Text3->setText("-1E39");
            f().cmdSet_Click();
            f().ProductPageItem_Click(n);
        }
        EXPECT_EQ(opened.size(), 6u);
        for (const QUrl& url : opened)
            EXPECT_TRUE(url.isValid() && url.scheme() == "https") << url.toString().toStdString();
        opened.clear();
        f().MAINtimer_Timer();
        expectFiniteCalibration();
        expectReadableReadouts();
    };

    exercise("choosing");
    f().Command_START_Click();
    ASSERT_TRUE(processUntil([&] { return board->scanCommandsReceived() >= 3; }));
    exercise("acquiring");
    f().Command_PAUSE_Click();
    exercise("paused");
    ASSERT_TRUE(processUntil(workerGone));
}
