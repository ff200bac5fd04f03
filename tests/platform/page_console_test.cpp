/*
 * Checks how PageConsole::line turns a body posted by a page into one line of the form
 * "source:line: kind: message", or into nothing. A helper builds the bodies, and a single table
 * runs them against the same www folder. The rows cover when the source is shortened, when the
 * line number is dropped and which bodies are refused.
 */
#include "platform/page_console.h"

#include <gtest/gtest.h>

namespace marlet {
namespace {

// Takes every field as a Value, so that a row can put a wrong type in any of them, such as a
// number for the message.
Value body(Value kind, Value message, Value source, Value line) {
    return Value(Dictionary{{"kind", std::move(kind)},
                            {"message", std::move(message)},
                            {"source", std::move(source)},
                            {"line", std::move(line)}});
}

// The page posts these, or anything else it likes: only the script's own shape makes a line.
// Sources of the game's own www/ read as the developer's files; any other keeps its URL.
TEST(PageConsole, LineNamesSourceAndLineAndIgnoresOtherBodies) {
    // The space is deliberate: URLs carry it as %20, so they must be decoded before they are
    // compared with this folder.
    const std::filesystem::path www = "/home/ana/my game/www";
    const struct {
        Value body;
        // Empty when the body must give no line, as for a message that is not a string, a body
        // that is not a dictionary, or one that has only its kind.
        std::optional<std::string> line;
    } kCases[] = {
        {body(Value("console.log"), Value("hello 1"), Value("http://localhost:8080/index.html"),
              Value(std::int64_t{14})),
         "http://localhost:8080/index.html:14: console.log: hello 1"},
        {body(Value("console.log"), Value("hi"),
              Value("http://localhost:8080/home/ana/my%20game/www/js/main.js"), Value(3.0)),
         "js/main.js:3: console.log: hi"},
        {body(Value("console.log"), Value("hi"), Value("file:///home/ana/my%20game/www/index.html"),
              Value(3.0)),
         "index.html:3: console.log: hi"},
        {body(Value("console.log"), Value("hi"),
              Value("http://example.com/home/ana/my%20game/www/main.js"), Value(3.0)),
         "http://example.com/home/ana/my%20game/www/main.js:3: console.log: hi"},
        {body(Value("console.log"), Value("hi"),
              Value("http://localhost:8080/home/ana/my%20game/www2/main.js"), Value(3.0)),
         "http://localhost:8080/home/ana/my%20game/www2/main.js:3: console.log: hi"},
        {body(Value("uncaught error"), Value("ReferenceError: x"), Value("http://h/game.js"),
              Value(3.0)),
         "http://h/game.js:3: uncaught error: ReferenceError: x"},
        {body(Value("console.warn"), Value("w"), Value("http://h/a.js"), Value(-1.0)),
         "http://h/a.js: console.warn: w"},
        {body(Value("console.warn"), Value("w"), Value("http://h/a.js"), Value(1e300)),
         "http://h/a.js: console.warn: w"},
        {body(Value("unhandled rejection"), Value("no"), Value(""), Value(std::int64_t{0})),
         "unhandled rejection: no"},
        {body(Value("console.log"), Value(std::int64_t{5}), Value("s"), Value(std::int64_t{1})),
         std::nullopt},
        {Value("console.log"), std::nullopt},
        {Value(Dictionary{{"kind", Value("console.log")}}), std::nullopt},
    };
    for (const auto& row : kCases) {
        // A source is shortened only beneath www itself: www2 shares the prefix and keeps its URL,
        // as does the same path on example.com. Line numbers may be integers or doubles, so 3.0
        // prints as 3. With -1 or 1e300 the number is left out; the latter fits no integer type,
        // and converting it unchecked would be undefined.
        EXPECT_EQ(PageConsole::line(row.body, www), row.line);
    }
}

}  // namespace
}  // namespace marlet
