#pragma once

#include <optional>
#include <string>

namespace publish {

// Where line protocol goes over HTTP: InfluxDB 1.x and VictoriaMetrics take it
// at /write (http://host:8086/write?db=lab, http://host:8428/write), InfluxDB
// 2.x at /api/v2/write?org=..&bucket=.. with a token.
struct DatabaseTarget {
    std::string url;  // the whole URL the writes go to
    bool v2 = false;  // /api/v2/write: a token is needed
};

// A URL without a path writes to /write. Only http and https; a user or
// password in the URL is refused (the token comes from
// CURRENTSENSE_INFLUX_TOKEN); any other path is refused, so that a typing
// slip does not post readings somewhere else on the server.
std::optional<DatabaseTarget> parseDatabaseUrl(const std::string& text, std::string& error);

}  // namespace publish
