/*
 * Checks the device plugin's answer to getDeviceInfo and the identifier it keeps for this
 * installation. Values are set on a simulated device, the command goes through callAction(), and
 * the recording delegate holds the result as JSON. The identifier has a fixed order of sources:
 * what the user defaults already hold, then the vendor identifier, then a random UUID, and
 * whichever is used gets stored. One last test compares the real kernel machine name with uname().
 */
#include "plugins/device/device.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <filesystem>
#include <regex>
#include <string>

#include "bridge/invoked_url_command.h"
#include "foundation/user_defaults.h"
#include "platform/kernel_machine_name.h"
#include "platform/sim/sim_platform.h"
#include "recording_command_delegate.h"

namespace marlet {
namespace {

using testing::PluginUnderTest;

constexpr char kVendorId[] = "0B5C5B5E-4C4B-4E4D-9C3B-2E4C1A5D6F70";

class DeviceTest : public ::testing::Test {
  protected:
    // The plugin member already exists when this body runs, so the identifier has to be read on
    // request and not when the plugin is made.
    DeviceTest() { sim.device().setIdentifierForVendor(kVendorId); }

    // The message of the one result the action sent, as JSON.
    std::string getDeviceInfo(List arguments = {}) {
        device.delegate->sent.clear();
        device.plugin->callAction(
            "getDeviceInfo",
            MLTInvokedUrlCommand(std::move(arguments), "Device1", "MLTDevice", "getDeviceInfo"));
        const auto& sent = device.delegate->sent;
        EXPECT_EQ(sent.size(), 1u);
        // The expectation above does not stop the test, so this guards the indexing that follows.
        if (sent.size() != 1) {
            return {};
        }
        EXPECT_EQ(sent[0].callbackId, "Device1");
        EXPECT_EQ(sent[0].result.status(), CommandStatus::Ok);
        EXPECT_FALSE(sent[0].result.keepCallback());
        return sent[0].result.argumentsAsJSON().value_or("(no JSON)");
    }
    // Reads the plugin's stored identifier straight from the defaults, empty when nothing has been
    // stored.
    std::optional<std::string> storedUuid() { return sim.userDefaults().stringForKey("MLTUUID"); }

    SimPlatform sim;
    PluginUnderTest<MLTDevice> device{sim.platform(), "MLTDevice"};
};

TEST_F(DeviceTest, AnswersTheSevenPropertiesAsTheJsonThePageReads) {
    // Stops the test here, since the calls below go through this pointer.
    ASSERT_TRUE(device.plugin) << "registered under its class name";
    sim.device().setMachineName("iPhone10,4");
    sim.device().setSystemVersion("12.4");
    // The comparison is of the whole text, so the order of the properties counts as well as their
    // values.
    EXPECT_EQ(getDeviceInfo(),
              "{\"manufacturer\":\"Apple\",\"model\":\"iPhone10,4\",\"platform\":\"iOS\","
              "\"version\":\"12.4\",\"uuid\":\"0B5C5B5E-4C4B-4E4D-9C3B-2E4C1A5D6F70\","
              "\"marlet\":\"4.5.3\",\"isVirtual\":false}");
}

TEST_F(DeviceTest, IgnoresArgumentsAndReadsTheDeviceAfresh) {
    const std::string before = getDeviceInfo({Value("junk"), Value(Dictionary{})});
    sim.device().setMachineName("iPad8,1");
    sim.device().setSystemVersion("13.1.2");
    // Asks the plugin directly, without a command, to show that the new values come from the
    // device and not from the first answer.
    const Dictionary properties = device.plugin->deviceProperties();
    EXPECT_EQ(*properties.find("model"), Value("iPad8,1"));
    EXPECT_EQ(*properties.find("version"), Value("13.1.2"));
    EXPECT_NE(getDeviceInfo(), before);
}

TEST_F(DeviceTest, StoresTheVendorIdentifierOnceAndNeverAgain) {
    EXPECT_EQ(storedUuid(), std::nullopt);
    getDeviceInfo();
    EXPECT_EQ(storedUuid(), kVendorId);
    // A second UserDefaults on the same file sees just what has reached the disk, not what the
    // first one holds in memory.
    EXPECT_EQ(UserDefaults(sim.userDefaults().file()).stringForKey("MLTUUID"), kVendorId)
        << "written to disk at once";

    // A later request writes nothing, even when the vendor identifier has changed since.
    std::filesystem::remove(sim.userDefaults().file());
    // With the file gone, a new write would bring it back. The stored identifier still answers, so
    // a changed vendor identifier has no effect.
    sim.device().setIdentifierForVendor("11111111-2222-4333-8444-555555555555");
    EXPECT_NE(getDeviceInfo().find(kVendorId), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(sim.userDefaults().file()));
}

// The stored text is not checked for the form of a UUID, so lower case and "legacy id" come back
// as they are.
TEST_F(DeviceTest, ReturnsAStoredIdentifierUnchangedWhateverItsForm) {
    for (const char* stored : {"3f2504e0-4f89-11d3-9a0c-0305e82c3301", "legacy id", ""}) {
        sim.userDefaults().setObject(Value(stored), "MLTUUID");
        EXPECT_EQ(device.plugin->uniqueAppInstanceIdentifier(sim.device()), stored);
    }
}

TEST_F(DeviceTest, WithoutAVendorIdentifierMakesAndKeepsARandomUuid) {
    sim.device().setIdentifierForVendor(std::nullopt);
    const std::string first = device.plugin->uniqueAppInstanceIdentifier(sim.device());
    // The form is that of a random UUID in capitals: version digit 4, and a variant digit of 8, 9,
    // A or B.
    EXPECT_TRUE(std::regex_match(
        first, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
        << first;
    EXPECT_EQ(storedUuid(), first);
    // The second request finds the stored value; a fresh random one would differ.
    EXPECT_EQ(device.plugin->uniqueAppInstanceIdentifier(sim.device()), first);

    // A second platform has its own defaults, so its plugin has to make another identifier. A
    // fixed fallback would fail here.
    SimPlatform other;
    other.device().setIdentifierForVendor(std::nullopt);
    PluginUnderTest<MLTDevice> otherDevice{other.platform(), "MLTDevice"};
    EXPECT_NE(otherDevice.plugin->uniqueAppInstanceIdentifier(other.device()), first);
}

// The action may still be called after dispose(), but its result must not reach the delegate.
TEST_F(DeviceTest, SendsNothingOnceDisposed) {
    device.plugin->dispose();
    device.plugin->callAction("getDeviceInfo",
                              MLTInvokedUrlCommand({}, "Device1", "MLTDevice", "getDeviceInfo"));
    EXPECT_TRUE(device.delegate->sent.empty());
}

TEST(KernelMachineNameTest, IsUnamesMachineField) {
    // The braces zero the structure before uname() fills it in.
    struct utsname names {};
    ASSERT_EQ(::uname(&names), 0);
    EXPECT_EQ(kernelMachineName(), names.machine);
    EXPECT_FALSE(kernelMachineName().empty());
}

}  // namespace
}  // namespace marlet
