// The mail page beside a catch-up: a backlog of event records queues a mail line for each;
// the page shows every line, but does not rewrite its text for each one.

#include "app/MailPage.h"
#include "bench/MailQueue.h"
#include "bench/MailSender.h"
#include "common/TestSupport.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace prx::app {
namespace {

class MailPageTest : public ::testing::Test {
protected:
    void QueueLines(int from, int to) {
        for (int i = from; i <= to; ++i)
            if (queue_.Queue(QStringLiteral("PRX412 Meldung"),
                             QStringLiteral("Ereignis %1").arg(i)))
                page_.ShowQueue();
    }
    QString LastBodyLine() const { return body_->toPlainText().split(u'\n').constLast(); }

    bench::MailQueue queue_{true};
    bench::MailSender sender_{queue_, [](const QString&, const QString&) {}};
    MailPage page_{queue_, sender_};
    QPlainTextEdit* body_ = page_.findChild<QPlainTextEdit*>(QStringLiteral("MsgMemo"));
};

TEST_F(MailPageTest, ABurstOfQueuedLinesIsShownWithoutRewritingTheTextForEachLine) {
    ASSERT_NE(body_, nullptr);
    page_.resize(800, 600);
    page_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page_));
    int rewrites = 0;
    QObject::connect(body_, &QPlainTextEdit::textChanged, [&] { ++rewrites; });
    QueueLines(1, 200);
    ASSERT_TRUE(prx::test::WaitFor([&] { return queue_.BodyLines().constLast() == LastBodyLine(); },
                                   std::chrono::seconds(3)));
    EXPECT_EQ(body_->toPlainText(), queue_.BodyLines().join(u'\n'));
    EXPECT_EQ(page_.findChild<QLineEdit*>(QStringLiteral("SubjectEdit"))->text(),
              QStringLiteral("PRX412 Meldung"));
    // The first line at once, the rest with the next turns of the page's pace.
    EXPECT_LE(rewrites, 8) << "the text was rewritten for each queued line";
}

TEST_F(MailPageTest, LinesQueuedWhileThePageIsHiddenAreThereWhenItIsShown) {
    ASSERT_NE(body_, nullptr);
    QueueLines(1, 50);
    page_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page_));
    EXPECT_EQ(body_->toPlainText(), queue_.BodyLines().join(u'\n'));
    page_.hide();
    QueueLines(51, 60);
    page_.show();
    EXPECT_EQ(LastBodyLine(), queue_.BodyLines().constLast());
}

} // namespace
} // namespace prx::app
