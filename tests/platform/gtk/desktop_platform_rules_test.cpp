// Pure rules of the desktop platform: view autoresizing, locale names, dialog answers, profiles.
#include <gtest/gtest.h>

#include "platform/gtk/desktop_locale.h"
#include "platform/gtk/desktop_view.h"
#include "platform/gtk/device_profile.h"
#include "platform/gtk/dialog_answer.h"

namespace marlet {
namespace {

// One row of the table: the flexible parts and the frame they should give. The starting frame and
// both parent sizes are the same for all rows and stand in the test body.
struct AutoresizeCase {
    std::uint32_t mask;
    Rect expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct; without it a failing case would be printed as raw bytes.
void PrintTo(const AutoresizeCase& autoresizeCase, std::ostream* out) {
    *out << "mask " << autoresizeCase.mask;
}

class AutoresizeTest : public ::testing::TestWithParam<AutoresizeCase> {};

// A 100x50 subview at (10, 20) in a 200x100 parent that grows to 300x150.
TEST_P(AutoresizeTest, FlexiblePartsShareTheChangeInProportion) {
    // Across, the parts are 10, 100 and 90 and the parent gains 100; down, they are 20, 50 and 30
    // and it gains 50. A single flexible part takes the whole gain, so a flexible left margin
    // moves x from 10 to 110. With both vertical margins flexible, the top one gets 20/50 of 50,
    // and y goes from 20 to 40.
    const Rect frame{10, 20, 100, 50};
    EXPECT_EQ(DesktopView::autoresizedFrame(frame, GetParam().mask, {200, 100}, {300, 150}),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Masks, AutoresizeTest,
    ::testing::Values(AutoresizeCase{kAutoresizingNone, {10, 20, 100, 50}},
                      AutoresizeCase{kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight,
                                     {10, 20, 200, 100}},
                      AutoresizeCase{kAutoresizingFlexibleLeftMargin, {110, 20, 100, 50}},
                      AutoresizeCase{kAutoresizingFlexibleBottomMargin, {10, 20, 100, 50}},
                      // Left margin 10 and width 100 share 100 points: 10/110 and 100/110 of it.
                      AutoresizeCase{kAutoresizingFlexibleLeftMargin | kAutoresizingFlexibleWidth,
                                     {10 + 100.0 * 10 / 110, 20, 100 + 100.0 * 100 / 110, 50}},
                      // Top margin 20 and bottom margin 30 share 50 points.
                      AutoresizeCase{
                          kAutoresizingFlexibleTopMargin | kAutoresizingFlexibleBottomMargin,
                          {10, 40, 100, 50}}));

TEST(DesktopLocaleTest, PosixNamesBecomeTheDevicesIdentifiers) {
    // The codeset after the dot and the modifier after the at sign are both cut. "C.UTF-8" shows
    // that the cut counts for the default locale too, which names no language and becomes en_US.
    const std::pair<const char*, const char*> cases[] = {
        {"fr_CA.UTF-8", "fr_CA"},
        {"de_DE@euro", "de_DE"},
        {"sr_RS.UTF-8@latin", "sr_RS"},
        {"en_GB", "en_GB"},
        {"pt", "pt"},
        {"C", "en_US"},
        {"POSIX", "en_US"},
        {"C.UTF-8", "en_US"},
        {"", "en_US"},
    };
    for (const auto& [name, identifier] : cases) {
        EXPECT_EQ(DesktopLocale::identifierFromPosixName(name), identifier) << name;
    }
}

TEST(DesktopLocaleTest, LanguagesFollowGLibsListEachOnceWithoutTheDefaultLocale) {
    // LANGUAGE=fr_CA:de with LANG=fr_CA.UTF-8, as GLib lists it.
    EXPECT_EQ(DesktopLocale::languagesFromPosixNames(
                  {"fr_CA.UTF-8", "fr_CA", "fr.UTF-8", "fr", "de", "C.UTF-8", "C"}),
              (std::vector<std::string>{"fr_CA", "fr", "de"}));
    // Unlike the single identifier, the list does not fall back to en_US; with default locales
    // alone it is empty.
    EXPECT_TRUE(DesktopLocale::languagesFromPosixNames({"C", "POSIX"}).empty());
}

TEST(DialogAnswerTest, ButtonAndOptionalText) {
    const DialogAnswer ok = DialogAnswer::parse("OK");
    EXPECT_EQ(ok.button, "OK");
    EXPECT_FALSE(ok.text);
    // Only the first colon separates; later ones belong to the text.
    const DialogAnswer typed = DialogAnswer::parse("OK:Ada: the first");
    EXPECT_EQ(typed.button, "OK");
    EXPECT_EQ(typed.text, "Ada: the first");
    // A colon with nothing after it gives a text that is present but empty, unlike "OK" alone,
    // which has none.
    const DialogAnswer empty = DialogAnswer::parse("OK:");
    EXPECT_EQ(empty.text, "");
}

TEST(DeviceProfileTest, PhoneFirstThenTablet) {
    // Must stop the test on failure, because front() on an empty container is undefined.
    ASSERT_GE(deviceProfiles().size(), 2u);
    EXPECT_EQ(deviceProfiles().front().name, "phone");
    const auto tablet = findDeviceProfile("tablet");
    ASSERT_TRUE(tablet);
    EXPECT_EQ(tablet->width, 768);
    EXPECT_EQ(tablet->height, 1024);
    EXPECT_EQ(tablet->scale, 2);
    // An unknown name gives no profile rather than the first one.
    EXPECT_FALSE(findDeviceProfile("watch"));
}

}  // namespace
}  // namespace marlet
