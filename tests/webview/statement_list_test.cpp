#include "webview/statement_list.h"

#include <gtest/gtest.h>

#include <string>

namespace marlet::testing {
namespace {

// The page receives one text: each statement but the last in a block of its own, so one that
// throws keeps the later ones running, and the last one's value (or error) is the answer.
TEST(StatementListTest, WrapsEveryStatementButTheLastInABlockOfItsOwn) {
    MLTStatementList statements;
    statements.add("a()", true);
    statements.addWritten([](std::string& text) { text.append("b(").append("1)"); }, true);
    statements.add("c()", false);
    EXPECT_EQ(statements.text(), "try{a()\n}catch(e){}\ntry{b(1)\n}catch(e){}\nc()");
    ASSERT_EQ(statements.size(), 3u);
    EXPECT_EQ(statements[0], "a()");
    EXPECT_EQ(statements[1], "b(1)");
    EXPECT_EQ(statements[2], "c()");

    MLTStatementList single;
    single.add("d()", false);
    EXPECT_EQ(single.text(), "d()");
}

}  // namespace
}  // namespace marlet::testing
