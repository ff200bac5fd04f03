/*
 * Streams XML through expat and turns its callbacks into calls on an XmlParserDelegate. Both entry
 * points build one ExpatRun, announce the start, feed pieces of at most 65536 bytes, and announce
 * the end only once expat has accepted the last piece. A parse error reaches the delegate from
 * inside feed(), so the callers just return. An exception from an element or text handler is held
 * in the run until expat has returned, then leaves through feed().
 */
#include "foundation/xml_reader.h"

#include <expat.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>

namespace marlet {

std::optional<std::string_view> XmlAttributes::find(std::string_view name) const {
    // Steps over name and value together, so a value is never taken for a name: in {"id", "name",
    // "name", "x", null}, "name" gives "x". A null array counts as no attributes.
    for (const char* const* pair = pairs_; pair != nullptr && *pair != nullptr; pair += 2) {
        if (name == pair[0])
            return std::string_view(pair[1]);
    }
    return std::nullopt;
}

namespace {

// One expat parser with the delegate attached. Exceptions must not unwind through expat's C
// frames, so a handler's exception is kept, the parser stopped, and the exception rethrown.
class ExpatRun {
  public:
    explicit ExpatRun(XmlParserDelegate& delegate)
        : delegate_(delegate), parser_(XML_ParserCreate(nullptr), &XML_ParserFree) {
        if (!parser_)
            throw std::bad_alloc();
        XML_SetUserData(parser_.get(), this);
        XML_SetElementHandler(parser_.get(), &ExpatRun::onStart, &ExpatRun::onEnd);
        XML_SetCharacterDataHandler(parser_.get(), &ExpatRun::onCharacters);
    }

    // Feeds one piece of the document; false once reading has stopped on an error.
    bool feed(const char* data, std::size_t size, bool last) {
        const auto status = XML_Parse(parser_.get(), data, static_cast<int>(size), last);
        // Must come before the status check: a stopped parser also returns an error status, and
        // the delegate would be told of a parse error for its own exception.
        if (pending_)
            std::rethrow_exception(pending_);
        if (status == XML_STATUS_OK)
            return true;
        // expat counts lines from 1 but columns from 0, so only the column is adjusted.
        delegate_.parseErrorOccurred(XML_GetCurrentLineNumber(parser_.get()),
                                     XML_GetCurrentColumnNumber(parser_.get()) + 1,
                                     XML_ErrorString(XML_GetErrorCode(parser_.get())));
        return false;
    }

  private:
    static void onStart(void* user, const XML_Char* name, const XML_Char** attributes) {
        auto* run = static_cast<ExpatRun*>(user);
        run->guarded([&] { run->delegate_.didStartElement(name, XmlAttributes(attributes)); });
    }
    static void onEnd(void* user, const XML_Char* name) {
        auto* run = static_cast<ExpatRun*>(user);
        run->guarded([&] { run->delegate_.didEndElement(name); });
    }

    static void onCharacters(void* user, const XML_Char* text, int length) {
        auto* run = static_cast<ExpatRun*>(user);
        run->guarded([&] {
            run->delegate_.foundCharacters(
                std::string_view(text, static_cast<std::size_t>(length)));
        });
    }

    template <typename Call>
    void guarded(Call&& call) {
        // Stopping takes effect after the current token, which may still hold an end event.
        if (pending_)
            return;
        try {
            call();
        } catch (...) {
            pending_ = std::current_exception();
            XML_StopParser(parser_.get(), XML_FALSE);
        }
    }

    XmlParserDelegate& delegate_;
    std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser_;
    std::exception_ptr pending_;
};

// expat takes lengths as int.
constexpr std::size_t kChunk = 1U << 16;

}  // namespace

XmlReadResult readXml(std::string_view text, XmlParserDelegate& delegate) {
    ExpatRun run(delegate);
    delegate.didStartDocument();
    // The body runs once even for empty text, so that expat gets a final piece and reports the
    // missing root element. 70000 bytes go as 65536, then 4464 marked last.
    do {
        const std::size_t size = std::min(text.size(), kChunk);
        const bool last = size == text.size();
        if (!run.feed(text.data(), size, last))
            return XmlReadResult::ParseError;
        text.remove_prefix(size);
    } while (!text.empty());
    delegate.didEndDocument();
    return XmlReadResult::Completed;
}

XmlReadResult readXmlFile(const std::filesystem::path& file, XmlParserDelegate& delegate) {
    std::unique_ptr<std::FILE, decltype(&std::fclose)> stream(std::fopen(file.c_str(), "rb"),
                                                              &std::fclose);
    if (!stream)
        return XmlReadResult::Unreadable;
    auto buffer = std::make_unique<char[]>(kChunk);
    auto read = [&] { return std::fread(buffer.get(), 1, kChunk, stream.get()); };
    // A folder opens but fails on the first read: no document has started then.
    std::size_t size = read();
    if (std::ferror(stream.get()))
        return XmlReadResult::Unreadable;
    ExpatRun run(delegate);
    delegate.didStartDocument();
    for (;;) {
        // Read errors are ruled out by now, so a short read means the end. A file of exactly 65536
        // bytes needs a second read of 0 bytes, and that empty piece finishes the document.
        const bool last = size < kChunk;
        if (!run.feed(buffer.get(), size, last))
            return XmlReadResult::ParseError;
        if (last) {
            delegate.didEndDocument();
            return XmlReadResult::Completed;
        }
        size = read();
        // Checked before feeding, as a failed read is also short and would pass for the end. The
        // delegate then gets neither an end nor a parse error.
        if (std::ferror(stream.get()))
            return XmlReadResult::Unreadable;
    }
}

}  // namespace marlet
