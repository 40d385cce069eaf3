// The product-page menu: hands a device's search address to the user's
// browser. It reads and changes no state, so it works in every run state.

#include "panel/product_pages.h"

#include <QString>
#include <QUrl>

#include "panel/FormMain.h"

namespace panel {

std::string productPageAddress(int item) {
    if (item < 1 || item > measure::kCircuitCount) return {};
    return std::string(kProductSite) + kProductSearchPath + kProductSearchCodes[item - 1];
}

// Whether the browser could be reached is not examined: nothing would follow
// from it.
void FormMain::ProductPageItem_Click(int item) {
    const std::string address = productPageAddress(item);
    if (address.empty()) return;
    urlOpener_(QUrl(QString::fromStdString(address)));
}

}  // namespace panel
