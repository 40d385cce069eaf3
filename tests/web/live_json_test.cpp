// The JSON of the page: the readouts' texts and colours of a cycle, and the
// recent currents its sparklines start from.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <limits>

#include "measure/limits.h"
#include "record/history.h"
#include "web/live_json.h"

namespace {

// A text that does not parse gives an empty object, so a bad result shows up as missing fields.
QJsonObject parsed(const std::string& json) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
}

// Builds a cycle with circuits 1 and 3 chosen, at loads 0 and 2. Only circuit 1's current and its
// missing flag vary; everything else is fixed.
record::Cycle cycleAt(int64_t utcMs, float current1, bool missing1) {
    record::Cycle cycle;
    cycle.utc = std::chrono::system_clock::time_point(std::chrono::milliseconds(utcMs));
    cycle.chosen = 0b000101;  // circuits 1 and 3
    cycle.loads[0] = {current1, 41.5f, measure::kYellow, measure::kGreen};
    cycle.loads[0].currentMissing = missing1;
    cycle.loads[2] = {3.25f, 12.0f, measure::kGreen, measure::kRed};
    return cycle;
}

TEST(LiveJson, ACycleCarriesTheReadoutsTextsAndColoursAndNoNumberForOver) {
    web::BoardSnapshot snapshot;
    // An infinite current is what reads OVER. The snapshot carries no statistics, so chargeAh
    // stays null.
    snapshot.cycle = cycleAt(1797235524780, std::numeric_limits<float>::infinity(), false);
    const QJsonObject json = parsed(web::cycleJson(snapshot));
    EXPECT_EQ(json["type"].toString(), "cycle");
    EXPECT_EQ(json["utc"].toString(), "2026-12-14T08:05:24.780Z");
    const QJsonArray circuits = json["circuits"].toArray();
    // Only the two chosen circuits appear, circuit 1 first, then circuit 3.
    ASSERT_EQ(circuits.size(), 2);
    const QJsonObject current1 = circuits[0].toObject()["current"].toObject();
    EXPECT_EQ(current1["text"].toString(), " OVER  A");
    EXPECT_TRUE(current1["value"].isNull());
    EXPECT_EQ(current1["colour"].toString(), "#ffff00");
    EXPECT_EQ(current1["band"].toString(), "yellow");
    const QJsonObject voltage3 = circuits[1].toObject()["voltage"].toObject();
    EXPECT_EQ(voltage3["text"].toString(), " 12.00  V");
    EXPECT_EQ(voltage3["colour"].toString(), "#ff0000");
    EXPECT_EQ(circuits[1].toObject()["caption"].toString(), "VOUT3 QZB558WNP6");
    EXPECT_TRUE(circuits[1].toObject()["chargeAh"].isNull());
}

TEST(LiveJson, RecentCurrentsLeaveOutWhatIsOlderMissingOrNoNumber) {
    record::History history;
    history.append(cycleAt(1000, 1.0f, false));  // before `from`
    history.append(cycleAt(2000, 2.0f, false));
    history.append(cycleAt(3000, 3.0f, true));  // missing
    history.append(cycleAt(4000, std::numeric_limits<float>::infinity(), false));
    history.append(cycleAt(5000, 5.0f, false));
    // Starting from 2000 keeps the cycle at 2000, so the bound is inclusive.
    const QJsonObject circuits = parsed(web::recentJson(history, 2000))["circuits"].toObject();
    EXPECT_EQ(circuits.keys(), (QStringList{"1", "3"}));
    const QJsonArray one = circuits["1"].toArray();
    // Of circuit 1's five cycles, 1000 is too old, 3000 is marked missing and 4000 is infinite.
    // That leaves 2000 and 5000 as [time, value] pairs.
    ASSERT_EQ(one.size(), 2);
    EXPECT_EQ(one[0].toArray(), (QJsonArray{2000.0, 2.0}));
    EXPECT_EQ(one[1].toArray(), (QJsonArray{5000.0, 5.0}));
    // Circuit 3 has a good current in every cycle, so only age removes one: the cycles from 2000
    // to 5000 leave four.
    EXPECT_EQ(circuits["3"].toArray().size(), 4);
}

}  // namespace
