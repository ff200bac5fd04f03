/*
 * Runs readXml over documents in memory and readXmlFile over files, with a delegate that turns its
 * callbacks into lines of text. The tests compare those lines, order included, and the result code
 * for documents that complete, fail to parse or cannot be read, and for a delegate that throws.
 * The file tests share a fixture that makes a folder for the test and removes it afterwards.
 */
#include "foundation/xml_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace marlet {
namespace {

using ::testing::ElementsAre;

// Writes every event as one line.
class Recorder : public XmlParserDelegate {
  public:
    void didStartDocument() override { events.push_back("start document"); }
    void didEndDocument() override { events.push_back("end document"); }
    void didStartElement(std::string_view name, const XmlAttributes& attributes) override {
        std::string line = "start " + std::string(name);
        // Looks up two names in a fixed order, so a line does not depend on the order in the
        // document, and other attributes such as xmlns:ns leave no trace. An attribute that is
        // present but empty still shows, as "id=".
        for (const char* attribute : {"id", "src"}) {
            if (const auto value = attributes.find(attribute)) {
                line += " " + std::string(attribute) + "=" + std::string(*value);
            }
        }
        // Recorded before the throw, so the element that stops the reading is still the last
        // event.
        events.push_back(line);
        if (name == throwOn)
            throw std::runtime_error("stop here");
    }
    void didEndElement(std::string_view name) override {
        events.push_back("end " + std::string(name));
    }
    void parseErrorOccurred(std::uint64_t line, std::uint64_t column,
                            std::string_view reason) override {
        events.push_back("error " + std::to_string(line) + ":" + std::to_string(column) + " " +
                         std::string(reason));
    }

    std::vector<std::string> events;
    std::string throwOn;
};

TEST(XmlReaderTest, DeliversEventsInDocumentOrder) {
    Recorder recorder;
    const auto result = readXml(
        "<?xml version='1.0'?><!-- comment --><a id='1'>text<?pi x?><b src=\"s&amp;t\"/>"
        "<ns:c xmlns:ns='urn:x' id=''/></a>",
        recorder);
    EXPECT_EQ(result, XmlReadResult::Completed);
    // The comment, the text and the processing instruction give no event, an empty element gives
    // both a start and an end, and the prefix stays in the name.
    EXPECT_THAT(recorder.events,
                ElementsAre("start document", "start a id=1", "start b src=s&t", "end b",
                            "start ns:c id=", "end ns:c", "end a", "end document"));
}

TEST(XmlReaderTest, StopsAtTheFirstErrorAndReportsItsPosition) {
    Recorder recorder;
    EXPECT_EQ(readXml("<a>\n  <b></c>\n</a>", recorder), XmlReadResult::ParseError);
    EXPECT_THAT(recorder.events, ElementsAre("start document", "start a", "start b", "error 2:8 mismatched tag"));
}

TEST(XmlReaderTest, EntityExpansionBombIsRejected) {
    // Each entity holds the one before it ten times, so e11 would expand to 16 * 10^11 characters
    // from a document of under a kilobyte.
    std::string bomb = "<!DOCTYPE a [<!ENTITY e0 'xxxxxxxxxxxxxxxx'>";
    for (int i = 1; i < 12; ++i) {
        bomb += "<!ENTITY e" + std::to_string(i) + " '";
        for (int j = 0; j < 10; ++j) bomb += "&e" + std::to_string(i - 1) + ";";
        bomb += "'>";
    }
    bomb += "]><a>&e11;</a>";
    Recorder recorder;
    EXPECT_EQ(readXml(bomb, recorder), XmlReadResult::ParseError);
}

TEST(XmlReaderTest, DelegateExceptionStopsReadingAndPropagates) {
    Recorder recorder;
    recorder.throwOn = "b";
    EXPECT_THROW(readXml("<a><b/><c/></a>", recorder), std::runtime_error);
    // The exception reaches the caller without an error event, and neither the end of "b" nor "c"
    // is delivered.
    EXPECT_THAT(recorder.events, ElementsAre("start document", "start a", "start b"));
}

class XmlReaderFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test's name is part of the folder's, so different tests running at the same time do
        // not delete each other's files.
        dir_ = std::filesystem::temp_directory_path() /
               ("marlet-xml-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

TEST_F(XmlReaderFileTest, ReadsAFileLargerThanOneChunk) {
    const auto path = dir_ / "big.xml";
    std::string document = "<a>";
    const int count = 20000;  // well over the reader's 64 KiB chunk
    for (int i = 0; i < count; ++i) document += "<b id='" + std::to_string(i) + "'/>";
    document += "</a>";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read.
    std::ofstream(path) << document;
    Recorder recorder;
    EXPECT_EQ(readXmlFile(path, recorder), XmlReadResult::Completed);
    // Two events for each "b", plus the start and end of the document and of "a": 40004.
    ASSERT_EQ(recorder.events.size(), 2U * count + 4);
    EXPECT_EQ(recorder.events.back(), "end document");
    // Two events come before the first "b", so element i starts at index 2 + 2i; the last, 19999,
    // is at 40000.
    EXPECT_EQ(recorder.events[2U * count], "start b id=" + std::to_string(count - 1));
}

TEST_F(XmlReaderFileTest, MissingFileOrFolderIsUnreadable) {
    Recorder recorder;
    EXPECT_EQ(readXmlFile(dir_ / "absent.xml", recorder), XmlReadResult::Unreadable);
    // The folder exists, so checking for existence alone would not be enough to refuse it.
    EXPECT_EQ(readXmlFile(dir_, recorder), XmlReadResult::Unreadable);
    EXPECT_TRUE(recorder.events.empty());
}

}  // namespace
}  // namespace marlet
