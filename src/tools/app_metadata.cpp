/*
 * Pulls an application's metadata out of config.xml in one pass. The parser calls back into
 * MetadataReader, which counts its depth, takes the outermost element's attributes and points
 * text_ at the field that the current child's text belongs to. Text gathers there as it stands and
 * is collapsed at the end tag. readAppMetadata runs the parse and turns its result into the
 * metadata or a one-line error.
 */
#include "tools/app_metadata.h"

#include <fmt/format.h>

#include <array>
#include <utility>

#include "foundation/xml_reader.h"

namespace marlet {
namespace {

// White space runs become one space; none at either end.
std::string collapsed(std::string_view text) {
    // A run of white space is only remembered, and written when another character follows, so a
    // run at the end vanishes; one at the start finds `out` empty and is forgotten.
    std::string out;
    bool space = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            space = !out.empty();
            continue;
        }
        if (space) {
            out += ' ';
            space = false;
        }
        out += c;
    }
    return out;
}

class MetadataReader : public XmlParserDelegate {
  public:
    void didStartElement(std::string_view name, const XmlAttributes& attributes) override {
        ++depth_;
        if (depth_ == 1) {
            metadata.id = attributes.find("id").value_or("");
            metadata.version = attributes.find("version").value_or("");
            return;
        }
        // Any nested element ends the gathering: of <name>Big<b>Red</b>Fox</name> only "Big" is
        // kept.
        text_ = nullptr;
        // Only the widget's own children: a <name> inside a <feature> is something else.
        if (depth_ != 2) {
            return;
        }
        for (const auto& [element, field] : fields()) {
            // The first element with text wins; an empty <name/> leaves the place to a later one.
            if (name == element && field->empty()) {
                text_ = field;
            }
        }
        if (name == "author" && metadata.authorEmail.empty()) {
            metadata.authorEmail = attributes.find("email").value_or("");
        }
    }
    void didEndElement(std::string_view /*name*/) override {
        if (text_ != nullptr) {
            *text_ = collapsed(*text_);
        }
        text_ = nullptr;
        --depth_;
    }
    void foundCharacters(std::string_view text) override {
        if (text_ != nullptr) {
            *text_ += text;
        }
    }
    void parseErrorOccurred(std::uint64_t line, std::uint64_t column,
                            std::string_view reason) override {
        error = fmt::format("line {}, column {}: {}", line, column, reason);
    }

    AppMetadata metadata;
    std::string error;

  private:
    std::array<std::pair<std::string_view, std::string*>, 4> fields() {
        return {{{"name", &metadata.name},
                 {"description", &metadata.description},
                 {"author", &metadata.author},
                 {"license", &metadata.license}}};
    }

    int depth_ = 0;
    std::string* text_ = nullptr;
};

}  // namespace

Result<AppMetadata> readAppMetadata(const std::filesystem::path& configFile) {
    MetadataReader reader;
    switch (readXmlFile(configFile, reader)) {
        case XmlReadResult::Completed:
            return reader.metadata;
        case XmlReadResult::ParseError:
            return Error{fmt::format("{} is not well-formed XML ({})", configFile.string(),
                                     reader.error)};
        case XmlReadResult::Unreadable:
            break;
    }
    return Error{fmt::format("{} cannot be read", configFile.string())};
}

}  // namespace marlet
