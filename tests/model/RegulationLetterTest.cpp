// The regulation letter reads the same in whatever case a database row or a settings file
// holds it.

#include "model/TVersuchskopfDaten.h"

#include <gtest/gtest.h>

namespace prx::model {
namespace {

struct LetterCase {
    char16_t letter;
    char16_t normal;
    bool regulates_gate;
    bool no_gate_voltages;
};

TEST(RegulationLetter, ComparesWithoutRegardToCase) {
    const LetterCase cases[] = {
        {u'A', u'A', false, false}, {u'a', u'A', false, false}, {u'B', u'B', true, false},
        {u'b', u'B', true, false},  {u'C', u'C', true, false},  {u'c', u'C', true, false},
        {u'D', u'D', false, true},  {u'd', u'D', false, true},  {u'E', u'E', false, false},
        {u'?', u'?', false, false},
    };
    for (const LetterCase& c : cases) {
        SCOPED_TRACE(QString(QChar(c.letter)).toStdString());
        EXPECT_EQ(RegulationLetter(QChar(c.letter)), QChar(c.normal));
        EXPECT_EQ(RegulatesGateVoltage(QChar(c.letter)), c.regulates_gate);
        EXPECT_EQ(HasNoGateVoltages(QChar(c.letter)), c.no_gate_voltages);
    }
}

} // namespace
} // namespace prx::model
