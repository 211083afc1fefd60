// The mail page beside a catch-up: a backlog of event records queues a mail line for each;
// the page shows every line, but does not rewrite its text for each one unseen.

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

// The operator watches the trend page while a backlog drains: the mail page's text is not
// rewritten for each queued line, and shows them all once it is looked at; while it is
// looked at, it follows each line.
TEST_F(MailPageTest, LinesQueuedWhileThePageIsHiddenAreShownOnceWhenItIsShown) {
    ASSERT_NE(body_, nullptr);
    page_.resize(800, 600);
    int rewrites = 0;
    QObject::connect(body_, &QPlainTextEdit::textChanged, [&] { ++rewrites; });
    QueueLines(1, 200);
    EXPECT_EQ(rewrites, 0) << "the hidden page was rewritten for queued lines";
    page_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page_));
    EXPECT_EQ(body_->toPlainText(), queue_.BodyLines().join(u'\n'));
    EXPECT_EQ(page_.findChild<QLineEdit*>(QStringLiteral("SubjectEdit"))->text(),
              QStringLiteral("PRX412 Meldung"));
    EXPECT_LE(rewrites, 2);

    QueueLines(201, 203);
    EXPECT_EQ(LastBodyLine(), queue_.BodyLines().constLast());
    page_.hide();
    QueueLines(204, 210);
    page_.show();
    EXPECT_EQ(body_->toPlainText(), queue_.BodyLines().join(u'\n'));
}

} // namespace
} // namespace prx::app
