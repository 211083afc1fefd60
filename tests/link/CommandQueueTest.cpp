// The queue of operator actions: commands handed out in order, one at a time; a sequence
// ends with the reply to its last command or when it is cleared.

#include "link/CommandQueue.h"

#include <gtest/gtest.h>

namespace prx::link {
namespace {

CommandSequence Sequence(const QString& name, int kind, const QStringList& texts, int* ends) {
    CommandSequence s;
    s.name = name;
    s.kind = kind;
    for (const QString& text : texts)
        s.commands.append(Command{text, {}});
    s.on_end = [ends] { ++*ends; };
    return s;
}

TEST(CommandQueue, HandsOutOneCommandAtATimeAndEndsWithTheLastReply) {
    CommandQueue queue;
    int first_ends = 0;
    int second_ends = 0;
    const int first = queue.Add(Sequence("V", 1, {"G;", "C;", "V;"}, &first_ends));
    queue.Add(Sequence("A", 3, {"A;"}, &second_ends));
    EXPECT_EQ(queue.RunningKind(), 1);

    QStringList sent;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(queue.HasCommand());
        const CommandQueue::Taken taken = queue.TakeCommand();
        EXPECT_EQ(taken.sequence_id, first);
        sent << taken.command.text;
        // Nothing more of it while its command awaits the reply.
        EXPECT_FALSE(queue.HasCommand());
        const std::optional<CommandQueue::Ended> ended = queue.CommandSettled(first);
        EXPECT_EQ(ended.has_value(), i == 2);
        if (ended) {
            EXPECT_EQ(ended->unsent, 0);
            ended->on_end();
        }
    }
    EXPECT_EQ(sent, (QStringList{"G;", "C;", "V;"}));
    EXPECT_EQ(first_ends, 1);
    EXPECT_EQ(queue.RunningKind(), 3);
    EXPECT_EQ(queue.TakeCommand().command.text, "A;");
}

TEST(CommandQueue, ClearEndsEverySequenceAndCountsWhatWasNotSent) {
    CommandQueue queue;
    int ends = 0;
    const int id = queue.Add(Sequence("S", 2, {"G;", "C;", "C;", "S;"}, &ends));
    queue.Add(Sequence("P", 0, {"P;", "G;"}, &ends));
    queue.TakeCommand();
    const std::vector<CommandQueue::Ended> ended = queue.Clear();
    ASSERT_EQ(ended.size(), 2u);
    EXPECT_EQ(ended[0].name, "S");
    EXPECT_EQ(ended[0].unsent, 3);
    EXPECT_EQ(ended[1].unsent, 2);
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_FALSE(queue.HasCommand());
    EXPECT_FALSE(queue.RunningKind().has_value());
    // The reply to the command that was on the wire ends nothing any more.
    EXPECT_FALSE(queue.CommandSettled(id).has_value());
}

} // namespace
} // namespace prx::link
