/*
 * Tests the rules-file reader: parseRules turns a JSON text into a RulesLoad whose rules hold a
 * value on success and whose error holds one line on refusal, and loadRules does the same for a
 * path. One test reads a file with every kind of rule and checks the parsed fields. One feeds a
 * table of bad files and compares the whole error line. One checks the message for a file that
 * cannot be opened.
 */
#include <gtest/gtest.h>

#include <string>

#include "alarms/rules_file.h"

namespace {

// Four rules in a fixed order, read back by index below: above with for_cycles, below alone, a
// band, and a command action with its argv.
const char* const kIssueExample = R"({"version": 1, "rules": [
  {"name": "overcurrent 1", "circuit": 1, "quantity": "current", "above": 4.5, "for_cycles": 3,
   "actions": ["event", "capture", "stop"]},
  {"name": "rail low", "circuit": 6, "quantity": "voltage", "below": 1.8, "actions": ["event"]},
  {"name": "red band", "circuit": 2, "quantity": "current", "band": "red", "actions": ["event"]},
  {"name": "budget", "circuit": 5, "quantity": "energy_wh", "above": 0.5, "actions": ["event", "command"],
   "command": ["/usr/local/bin/notify", "--level", "warn"]}
]})";

TEST(RulesFile, ReadsEveryKindOfRule) {
    const alarms::RulesLoad load = alarms::parseRules(kIssueExample);
    // The assert ends the test when no rules came back and prints the error line, so the
    // dereference below only runs on success.
    ASSERT_TRUE(load.rules) << load.error;
    const auto& r = *load.rules;
    ASSERT_EQ(r.size(), 4U);
    EXPECT_EQ(r[0].name, "overcurrent 1");
    EXPECT_EQ(r[0].circuit, 1);
    EXPECT_EQ(r[0].quantity, alarms::Quantity::Current);
    EXPECT_EQ(r[0].above, 4.5);
    // The first rule gives only above, so below stays unset.
    EXPECT_FALSE(r[0].below);
    EXPECT_EQ(r[0].forCycles, 3U);
    // Actions form a bit set: the three names in the file become three flags or'ed together.
    EXPECT_EQ(r[0].actions, alarms::kEvent | alarms::kCapture | alarms::kStop);
    EXPECT_EQ(r[1].below, 1.8);
    // The second rule gives no for_cycles, and the count comes back as 1.
    EXPECT_EQ(r[1].forCycles, 1U);
    EXPECT_EQ(r[2].band, alarms::Band::Red);
    EXPECT_EQ(r[3].quantity, alarms::Quantity::EnergyWh);
    EXPECT_EQ(r[3].command, (std::vector<std::string>{"/usr/local/bin/notify", "--level", "warn"}));
    // A rule without actions still makes its events.
    const alarms::RulesLoad bare = alarms::parseRules(
        R"({"version":1,"rules":[{"name":"a","circuit":6,"quantity":"power","above":1,"below":-1}]})");
    // This rule sets above 1 and below -1 together, which is accepted because below lies under
    // above; with no actions field, actions comes back as kEvent alone.
    ASSERT_TRUE(bare.rules) << bare.error;
    EXPECT_EQ((*bare.rules)[0].actions, alarms::kEvent);
}

// A valid rule named "ok" always goes first, so the rule under test is rule 2 in every error line,
// and a second rule named "ok" is a duplicate name.
std::string rulesWith(const std::string& rule) {
    return R"({"version": 1, "rules": [{"name": "ok", "circuit": 1, "quantity": "current", "above": 1}, )" + rule +
           "]}";
}

// One refused file and the exact error line it must give.
struct Hostile {
    std::string file;
    std::string error;  // the whole line
};

TEST(RulesFile, RefusesABadFieldWithOneLineNamingIt) {
    const Hostile cases[] = {
        {"", "not JSON (illegal value at byte 0)"},
        {"[]", "not a rules file (no JSON object)"},
        {R"({"rules": []})", "version: missing; this program reads version 1"},
        {R"({"version": 2, "rules": []})", "version: 2; this program reads version 1"},
        {R"({"format": "currentsense-calibration", "version": 1, "rules": []})", "format: not \"currentsense-alarms\""},
        {R"({"version": 1, "rules": {}})", "rules: an object, not a list of rules"},
        {rulesWith("7"), "rule 2: not an object"},
        {rulesWith(R"({"circuit": 1, "quantity": "current", "above": 1})"), "rule 2 name: missing, not a text"},
        {rulesWith(R"({"name": "x", "circuit": 7, "quantity": "current", "above": 1})"),
         "rule 2 (\"x\") circuit: 7 is not a circuit 1 to 6"},
        {rulesWith(R"({"name": "x", "circuit": 1.5, "quantity": "current", "above": 1})"),
         "rule 2 (\"x\") circuit: 1.5 is not a circuit 1 to 6"},
        {rulesWith(R"({"name": "x", "circuit": 1, "quantity": "temperature", "above": 1})"),
         "rule 2 (\"x\") quantity: the text \"temperature\" is not one of current, voltage, power, energy_wh, "
         "charge_ah"},
        {rulesWith(R"({"name": "x", "circuit": 1, "quantity": "current"})"),
         "rule 2 (\"x\") above: missing (a rule needs above, below or band)"},
        {rulesWith(R"({"name": "x", "circuit": 1, "quantity": "current", "above": "4"})"),
         "rule 2 (\"x\") above: the text \"4\", not a number"},
        {rulesWith(R"({"name": "x", "circuit": 1, "quantity": "current", "above": 1, "below": 2})"),
         "rule 2 (\"x\") below: 2 is not under above 1 (both together hold outside the range between them)"},
        {rulesWith(R"({"name": "x", "circuit": 1, "quantity": "power", "band": "red"})"),
         "rule 2 (\"x\") band: only current and voltage have readout colours"},
        {rulesWith(R"({"name": "x", "circuit": 1, "quantity": "current", "band": "green"})"),
         "rule 2 (\"x\") band: the text \"green\" is not yellow or red"},
        {rulesWith(R"({"name": "x", "circuit": 1, "quantity": "current", "band": "red", "above": 1})"),
         "rule 2 (\"x\") band: goes neither with above nor with below"},
        {rulesWith(R"({"name": "x", "circuit": 1, "quantity": "current", "above": 1, "for_cycles": 0})"),
         "rule 2 (\"x\") for_cycles: 0 is not a whole number 1 to 1000000"},
        {rulesWith(R"({"name": "x", "circuit": 1, "quantity": "current", "above": 1, "actions": ["email"]})"),
         "rule 2 (\"x\") actions[1]: the text \"email\" is not one of event, capture, stop, record, command"},
        {rulesWith(R"({"name": "x", "circuit": 1, "quantity": "current", "above": 1, "actions": ["command"]})"),
         "rule 2 (\"x\") command: missing (the command action needs the argv to run)"},
        {rulesWith(R"({"name": "x", "circuit": 1, "quantity": "current", "above": 1, "command": ["/bin/true"]})"),
         "rule 2 (\"x\") command: given without the command action"},
        {rulesWith(R"({"name": "x", "circuit": 1, "quantity": "current", "above": 1, "actions": ["command"],
                       "command": ["/bin/echo", 3]})"),
         "rule 2 (\"x\") command[2]: 3, not a text"},
        {rulesWith(R"({"name": "x", "circuit": 1, "quantity": "current", "above": 1, "abvoe": 2})"),
         "rule 2 (\"x\") abvoe: not a field of a rule"},
        // Found by the fuzz target: a key or text of the file never breaks the line.
        {rulesWith(R"({"name": "x", "circuit": 1, "quantity": "current", "above": 1, "ab\nc": 2})"),
         "rule 2 (\"x\") ab?c: not a field of a rule"},
        {rulesWith(R"({"name": "ok", "circuit": 2, "quantity": "current", "above": 1})"),
         "rule 2 (\"ok\") name: another rule has that name"},
        {rulesWith(R"({"name": "a\nb", "circuit": 2, "quantity": "current", "above": 1})"),
         "rule 2 name: holds a control character"},
        {std::string(alarms::kRulesFileLimit + 1, ' '), "larger than 256 KiB: not a rules file"},
        // A key twice keeps one value silently in a JSON reader; the same key
        // in another object, or as a text value, is no repetition.
        {"{\"version\": 1,\n \"rules\": [{\"name\": \"x\", \"circuit\": 1, \"quantity\": \"current\",\n"
         "  \"above\": 1,\n  \"above\": 9}]}",
         "line 4: \"above\" given twice in one object"},
        {"{\"version\": 1, \"rules\": [],\n\"version\": 1}", "line 2: \"version\" given twice in one object"},
        {rulesWith(R"({"name": "a\"b", "circuit": 1, "quantity": "current", "above": 1,
                       "name": "c"})"),
         "line 2: \"name\" given twice in one object"},
    };
    // Every case must come back with no rules and exactly the expected line. The failure note cuts
    // the file to 200 characters because one case is the size limit plus one byte of spaces.
    for (const Hostile& c : cases) {
        const alarms::RulesLoad load = alarms::parseRules(c.file);
        EXPECT_FALSE(load.rules) << c.file;
        EXPECT_EQ(load.error, c.error) << c.file.substr(0, 200);
    }
}

TEST(RulesFile, AFileThatCannotBeOpenedIsNamed) {
    const alarms::RulesLoad load = alarms::loadRules("/nonexistent/rules.json");
    EXPECT_FALSE(load.rules);
    // rfind at position 0 tests only the prefix, so whatever follows the colon may vary.
    EXPECT_EQ(load.error.rfind("Cannot open /nonexistent/rules.json: ", 0), 0U) << load.error;
}

}  // namespace
