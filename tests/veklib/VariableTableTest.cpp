/*
 * Tests the table that expands $-tokens in texts from variables whose names contain a path part.
 * StationVariables fills it with path entries plus two entries that make no token. One test checks
 * expansion and the other replacement by name and visit order.
 */
#include "veklib/VariableTable.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

namespace prx::veklib {
namespace {

using prx::test::S;

VariableTable StationVariables() {
    VariableTable table;
    table.SetVariable(S("PATH.AppPath"), S("/srv/Veksoft/Station"), true, 0);
    table.SetVariable(S("PATH.Datapath"), S("/data/Messungen"), true, 0);
    table.SetVariable(S("SystemPath.Windows"), QString(), true, 0);
    table.SetVariable(S("SystemPath.ProfileFolder"), S("/home/op"), true, 0);
    table.SetVariable(S("PROGRAMM.AppName"), S("/srv/Veksoft/Station/prx412"), true, 0);
    table.SetVariable(S("PRX412.Timeout"), 5000, true, 0);
    return table;
}

// The token is the part after the dot, ignoring case. "SystemPath.Windows" makes one because
// "Path." matches without case, and its empty value turns "$WINDOWS/x" into "/x". Values are
// inserted as they are, so "$DATAPATH/$APPPATH" gives a double slash.
TEST(ExpandVariables, ReplacesPathTokensIgnoringCaseAndKeepsTheRest) {
    struct Case {
        QString text;
        QString expanded;
    };
    const Case cases[] = {
        {S("Text without Token"), S("Text without Token")},
        {S("$APPPATH/Data"), S("/srv/Veksoft/Station/Data")},
        {S("$appPath/Data"), S("/srv/Veksoft/Station/Data")},
        {S("$DATAPATH/$APPPATH"), S("/data/Messungen//srv/Veksoft/Station")},
        {S("$PROFILEFOLDER/Export"), S("/home/op/Export")},
        {S("$WINDOWS/x"), S("/x")},
        {S("$UNKNOWN/Data"), S("$UNKNOWN/Data")},
        // Only names with "PATH." make tokens.
        {S("$APPNAME"), S("$APPNAME")},
        {S("$TIMEOUT"), S("$TIMEOUT")},
        {S("costs 5 $"), S("costs 5 $")},
    };
    const VariableTable table = StationVariables();
    for (const Case& c : cases)
        EXPECT_EQ(table.Expand(c.text), c.expanded) << c.text.toStdString();
}

// The second set matches the first name ignoring case. It replaces value and tag but keeps the
// first spelling and flag, so the count stays 3. ForEach visits names in case-insensitive order:
// alpha, Beta, PATH.
TEST(VariableTable, ReplacesByNameIgnoringCaseAndKeepsFlagAndSpelling) {
    VariableTable table;
    table.SetVariable(S("PATH.AppPath"), S("/a"), false, 1);
    table.SetVariable(S("path.apppath"), S("/b"), true, 2);
    table.SetVariable(S("Beta.x"), 1, true, 0);
    table.SetVariable(S("alpha.y"), 2, true, 0);
    ASSERT_EQ(table.Count(), 3);
    const TVarObject* entry = table.Find(S("PATH.APPPATH"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->value, QVariant(S("/b")));
    EXPECT_EQ(entry->tag, 2);
    EXPECT_FALSE(entry->flag);
    QStringList names;
    table.ForEach([&](const QString& name, const TVarObject&) { names.append(name); });
    EXPECT_EQ(names, (QStringList{S("alpha.y"), S("Beta.x"), S("PATH.AppPath")}));
}

} // namespace
} // namespace prx::veklib
