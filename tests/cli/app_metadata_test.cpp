// What `marlet package` reads from config.xml for the package's description, maintainer and
// copyright.
#include "tools/app_metadata.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace marlet::testing {
namespace {

// Each expectation pins one reading rule: entities are decoded, white space at the ends is
// dropped, inner runs and line breaks shrink to one space, and the e-mail address comes from an
// attribute instead of the element's text.
TEST(AppMetadata, ReadsTheWidgetsOwnTextsWithWhiteSpaceMadeOne) {
    TempDir temp;
    const auto config = temp.write("config.xml", R"(<?xml version="1.0"?>
<widget id="org.example.lanes" version="2.1.0">
    <name>Lanes &amp; Cars</name>
    <description>
        A racer   on three lanes.
        Dodge the traffic.
    </description>
    <author email="ana@example.org" href="https://example.org">Ana  Lima</author>
    <license>MIT</license>
    <feature name="Device"><name>not the app's name</name></feature>
</widget>)");
    auto metadata = readAppMetadata(config);
    ASSERT_TRUE(metadata) << metadata.error().message;
    EXPECT_EQ(metadata->id, "org.example.lanes");
    EXPECT_EQ(metadata->version, "2.1.0");
    // The document holds a second <name> inside <feature>; this fails if the nested one is taken
    // for the app's name.
    EXPECT_EQ(metadata->name, "Lanes & Cars");
    EXPECT_EQ(metadata->description, "A racer on three lanes. Dodge the traffic.");
    EXPECT_EQ(metadata->author, "Ana Lima");
    EXPECT_EQ(metadata->authorEmail, "ana@example.org");
    EXPECT_EQ(metadata->license, "MIT");
}

TEST(AppMetadata, MissingTextsAreEmptyAndBrokenFilesSayWhere) {
    TempDir temp;
    auto bare = readAppMetadata(temp.write("bare.xml", "<widget id='a.b'><name/></widget>"));
    ASSERT_TRUE(bare);
    // An absent element is no error: the result is still valid and the field is an empty string.
    EXPECT_EQ(bare->description, "");
    EXPECT_EQ(bare->authorEmail, "");

    auto broken = readAppMetadata(temp.write("broken.xml", "<widget>\n<name></widget>"));
    ASSERT_FALSE(broken);
    EXPECT_NE(broken.error().message.find("not well-formed XML (line 2"), std::string::npos)
        << broken.error().message;
    EXPECT_FALSE(readAppMetadata(temp / "missing.xml"));
}

}  // namespace
}  // namespace marlet::testing
