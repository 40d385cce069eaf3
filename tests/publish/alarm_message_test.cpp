// An alarm event as the publishers send it: JSON on ROOT/alarm that any JSON
// reader takes back whatever the rule's name holds, and one line of its own
// measurement for the database.

#include "publish/alarm_message.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <limits>

namespace {

// 2026-12-13T11:40:01.423Z
constexpr int64_t kMs = 1797162001423;

publish::AlarmMessage alarm(std::string name, bool fired, double value) {
    publish::AlarmMessage a;
    a.name = std::move(name);
    a.circuit = 6;
    a.quantity = "energy_wh";
    a.fired = fired;
    a.utcMs = kMs;
    a.value = value;
    return a;
}

TEST(AlarmMessage, JsonCarriesEveryFieldWhateverTheNameHolds) {
    const char* names[] = {"overcurrent 1", "quote \" and back\\slash", "line\nbreak\ttab\x01",
                           // Split so that "be" is not read as part of the escape.
                           ("Strom \xc3\xbc"
                            "ber"),
                           ""};
    for (const char* name : names) {
        for (const bool fired : {true, false}) {
            const std::string json = publish::alarmJson(alarm(name, fired, 0.5));
            QJsonParseError error{};
            const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
            ASSERT_EQ(error.error, QJsonParseError::NoError) << json;
            const QJsonObject o = doc.object();
            EXPECT_EQ(o.size(), 6) << json;
            EXPECT_EQ(o["name"].toString().toStdString(), name) << json;
            EXPECT_EQ(o["circuit"].toInt(), 6) << json;
            EXPECT_EQ(o["quantity"].toString(), "energy_wh") << json;
            EXPECT_EQ(o["event"].toString(), fired ? "fired" : "cleared") << json;
            EXPECT_EQ(o["time"].toString(), "2026-12-13T11:40:01.423Z") << json;
            EXPECT_EQ(o["value"].toDouble(), 0.5) << json;
        }
    }
}

TEST(AlarmMessage, ValuesAsTheRecordingWritesThemAndNullWhereJsonHasNone) {
    struct Case {
        double value;
        const char* json;   // the value's text in the JSON
        const char* field;  // the line's field after active, "" for none
    } cases[] = {
        {4.61, "4.61", ",value=4.61"},
        {5.999999046325684, "5.999999", ",value=5.999999"},  // a float's shortest text
        {-0.0125, "-0.0125", ",value=-0.0125"},
        {std::numeric_limits<double>::infinity(), "null", ""},
        {std::numeric_limits<double>::quiet_NaN(), "null", ""},
    };
    for (const Case& c : cases) {
        const std::string json = publish::alarmJson(alarm("a", true, c.value));
        EXPECT_NE(json.find(std::string("\"value\":") + c.json + "}"), std::string::npos) << json;
        std::string line;
        publish::appendAlarmLine(line, alarm("a", true, c.value), {"h", "b"});
        EXPECT_EQ(line, "currentsense_alarm,host=h,board=b,circuit=6,quantity=energy_wh,alarm=a active=1i" +
                            std::string(c.field) + " 1797162001423000000\n");
    }
}

TEST(AlarmMessage, TheLineTagsTheAlarmByItsEscapedNameAndGivesItsStateAsANumber) {
    std::string lines;
    publish::appendAlarmLine(lines, alarm("over current, 1=x", true, 2), {"rack 7", ""});
    publish::appendAlarmLine(lines, alarm("over current, 1=x", false, 1), {"rack 7", ""});
    EXPECT_EQ(lines,
              "currentsense_alarm,host=rack\\ 7,board=unknown,circuit=6,quantity=energy_wh,alarm=over\\ current\\,\\ "
              "1\\=x active=1i,value=2 1797162001423000000\n"
              "currentsense_alarm,host=rack\\ 7,board=unknown,circuit=6,quantity=energy_wh,alarm=over\\ current\\,\\ "
              "1\\=x active=0i,value=1 1797162001423000000\n");
}

}  // namespace
