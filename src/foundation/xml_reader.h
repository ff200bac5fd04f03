#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace marlet {

// The attributes of one start tag, as the reader delivers them: valid only during the call.
class XmlAttributes {
  public:
    // `pairs` alternates names and values and ends with a null pointer, as expat gives them.
    explicit XmlAttributes(const char* const* pairs) : pairs_(pairs) {}

    std::optional<std::string_view> find(std::string_view name) const;

  private:
    const char* const* pairs_;
};

// Receives a document's events in document order, on the thread that runs the reader.
// Element and attribute names are exactly as written (no namespace processing).
class XmlParserDelegate {
  public:
    virtual ~XmlParserDelegate() = default;

    // Before the first event of a document that could be opened.
    virtual void didStartDocument() {}
    // After the last event of a document read to its end without an error.
    virtual void didEndDocument() {}
    virtual void didStartElement(std::string_view name, const XmlAttributes& attributes) = 0;
    virtual void didEndElement(std::string_view /*name*/) {}
    // Text between tags, in pieces: one text may arrive in several calls.
    virtual void foundCharacters(std::string_view /*text*/) {}
    // The reader stops at the first error; line and column count from 1; the reason is expat's
    // ("mismatched tag", "not well-formed (invalid token)" ...).
    virtual void parseErrorOccurred(std::uint64_t /*line*/, std::uint64_t /*column*/,
                                    std::string_view /*reason*/) {}
};

enum class XmlReadResult {
    Completed,   // the whole document was read
    ParseError,  // stopped at an error after telling the delegate
    Unreadable,  // the file could not be opened or read
};

// Runs expat over the text or file and hands its events to the delegate. An exception thrown
// by the delegate stops the reading and propagates to the caller.
XmlReadResult readXml(std::string_view text, XmlParserDelegate& delegate);
XmlReadResult readXmlFile(const std::filesystem::path& file, XmlParserDelegate& delegate);

}  // namespace marlet
