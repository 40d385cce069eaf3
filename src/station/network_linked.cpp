#include "station/network_parts.h"

namespace station {

// The window program and the tests link the parts in, as before the module:
// a window program copied anywhere still finds them.
const NetworkParts* networkParts(std::string&) { return currentsense_network_parts(); }

}  // namespace station
