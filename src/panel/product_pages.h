#pragma once

// Where the View Product Page items lead: a search on the device maker's web
// site, one search code per item.

#include <string>

#include "measure/circuits.h"

namespace panel {

// Scheme and host of the device maker's web site.
inline constexpr char kProductSite[] = "https://www.example.com";
inline constexpr char kProductSearchPath[] = "/search/searchResults.do?siteSearch=Search&siteCriteria=";

// The search code of items 1..6. Two differ from their menu captions: the
// site knows item 2 without its package digit and item 6 with its suffix at
// the end, so codes are never derived from captions.
inline constexpr const char* kProductSearchCodes[measure::kCircuitCount] = {
    "QZA4470KVT4", "QZA4480WNP", "QZB558WNP6", "QZB592XRWNP6", "QZD3320VT4", "QZE5590KJR-1"};

// The complete address of item 1..6; empty for any other number.
std::string productPageAddress(int item);

}  // namespace panel
