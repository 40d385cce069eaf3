/*
 * Checks that each circuit's product-page item hands the opener one search address ending in that
 * circuit's code, in circuit order, and that picking items leaves the status text, the open
 * calibration panel, its circuit, the run state and the stored factor as they were. A recorder
 * replaces the URL opener, so nothing is actually opened.
 */
#include <QAction>
#include <QUrl>
#include <vector>

#include "form_fixture.h"
#include "panel/form_view.h"
#include "panel/product_pages.h"

namespace {

class ProductPages : public FormFixture {};

TEST_F(ProductPages, EachItemOpensItsOwnSearchAndTouchesNothingElse) {
    const QString search = "https://www.example.com/search/searchResults.do?siteSearch=Search&siteCriteria=";
    const QString codes[6] = {"QZA4470KVT4", "QZA4480WNP", "QZB558WNP6", "QZB592XRWNP6", "QZD3320VT4", "QZE5590KJR-1"};
    panel::FormMain& f = load();
    std::vector<QString> opened;
    // FullyEncoded records the exact encoded text sent, which the test compares character for
    // character.
    f.setUrlOpener([&opened](const QUrl& url) { opened.push_back(url.toString(QUrl::FullyEncoded)); });

    // Items work the same whatever the panel shows; the calibration panel is
    // open here so that a stray view change or status write would show.
    panel::ui(f).circuit(2).calibrationItem->trigger();
    const QString status = panel::ui(f).Label7->text();
    const float factor = f.state().I2_constant;

    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        panel::ui(f).circuit(n).productPageItem->trigger();
        ASSERT_EQ(opened.size(), static_cast<std::size_t>(n));
        EXPECT_EQ(opened.back(), search + codes[n - 1]);
    }
    // A repeated pick is recorded again, so each pick asks anew.
    panel::ui(f).circuit(6).productPageItem->trigger();
    EXPECT_EQ(opened.size(), 7u) << "a second pick asks again";

    EXPECT_EQ(panel::ui(f).Label7->text(), status);
    EXPECT_FALSE(panel::ui(f).Picture_CAL_FACTOR->isHidden());
    EXPECT_EQ(f.state().CAL_FACTOR_CH, 2);
    EXPECT_EQ(f.state().CAL_FACTOR_Label, core::PanelState::kTrue);
    EXPECT_EQ(f.state().DATA_ACQ_State, 0);
    EXPECT_EQ(f.state().I2_constant, factor);
}

}  // namespace
