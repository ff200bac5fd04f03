// `marlet package`: the package of a created game holds what a player's system needs, and its
// launcher, extracted from it, starts the game headless. Bad input leaves no package behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/marlet_process.h"
#include "support/temp_dir.h"

namespace marlet::testing {
namespace {

namespace fs = std::filesystem;

// The packager's name and address, as a developer's environment gives them.
const std::vector<std::string> kPackager = {"DEBFULLNAME=Ana Lima", "DEBEMAIL=ana@example.org"};

// Runs the marlet program with a packager in its environment unless the caller passes another
// list, so that a created app, which names no author, can still be packaged. The limit of 120
// seconds leaves room for the packaging tools that the command starts.
ProcessResult marlet(std::vector<std::string> args,
                     const std::vector<std::string>& environment = kPackager) {
    args.insert(args.begin(), MARLET_PROGRAM);
    return runProcess(args, std::chrono::seconds(120), {}, environment);
}

// The name dpkg uses for this machine, needed in the package's file name and control fields. The
// line break after it is cut off, so "amd64\n" becomes "amd64"; without one, find returns npos and
// the whole text is kept.
std::string architecture() {
    std::string out = runProcess({"/usr/bin/dpkg", "--print-architecture"}).out;
    return out.substr(0, out.find('\n'));
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Follows one app through the whole chain: create, package, list the contents, read the control
// fields, unpack, and start the launcher from the unpacked tree. Each step uses what the one
// before produced, so the steps a later one depends on are asserted and end the test when they
// fail.
TEST(PackageCommand, PackageOfACreatedGameInstallsAndItsLauncherStartsTheGame) {
    TempDir temp;
    const fs::path app = temp / "lanes";
    // The identifier has capitals on purpose: Debian package names are lower case, so every path
    // and field below must read org.example.lanes.
    ASSERT_EQ(marlet({"create", app.string(), "--id", "org.Example.Lanes"}).exitCode, 0);
    // A stand-alone file in a version control folder, to show further down that such folders do
    // not reach the package.
    temp.write("lanes/.git/config", "not for players");

    // The output folder is made, as the guide's `--output dist` expects.
    auto packaged = marlet({"package", app.string(), "--output", (temp / "out").string()});
    ASSERT_EQ(packaged.exitCode, 0) << packaged.out << packaged.err;
    const std::string name = "org.example.lanes_1.0.0_" + architecture() + ".deb";
    const fs::path deb = temp / "out" / name;
    EXPECT_TRUE(contains(packaged.out, "Building " + name + " with dpkg-deb\n"));
    EXPECT_TRUE(contains(packaged.out, "Wrote " + deb.string() + "\n")) << packaged.out;
    // Only the package is left in the output folder.
    std::vector<fs::path> written(fs::directory_iterator(temp / "out"), {});
    EXPECT_EQ(written, std::vector<fs::path>{deb});

    auto contents = runProcess({"/usr/bin/dpkg-deb", "--contents", deb.string()});
    ASSERT_EQ(contents.exitCode, 0) << contents.err;
    // The first entry is no path but the mode and owner of an executable: files must belong to
    // root although an ordinary user may have built the package. The line break after each path
    // makes it match to its end, so a longer name does not count.
    for (const char* path : {"-rwxr-xr-x root/root", "./usr/games/org.example.lanes\n",
                             "./usr/share/org.example.lanes/config.xml\n",
                             "./usr/share/org.example.lanes/Info.plist\n",
                             "./usr/share/org.example.lanes/www/marlet.js\n",
                             "./usr/share/org.example.lanes/www/starter.js\n",
                             "./usr/lib/org.example.lanes/marlet\n",
                             "./usr/lib/org.example.lanes/web-extensions/"
                             "marlet_file_confinement.so\n",
                             "./usr/share/applications/org.example.lanes.desktop\n",
                             "./usr/share/icons/hicolor/256x256/apps/org.example.lanes.png\n",
                             "./usr/share/doc/org.example.lanes/copyright\n",
                             "./usr/share/man/man6/org.example.lanes.6.gz\n"}) {
        EXPECT_TRUE(contains(contents.out, path)) << path << "\n" << contents.out;
    }
    EXPECT_FALSE(contains(contents.out, ".git")) << contents.out;
    auto control = runProcess({"/usr/bin/dpkg-deb", "--field", deb.string(), "Package", "Version",
                               "Architecture", "Maintainer", "Depends", "Description"});
    // The fields are compared as one block, so their order counts too and nothing may stand
    // between them.
    EXPECT_TRUE(contains(control.out, "Package: org.example.lanes\nVersion: 1.0.0\nArchitecture: " +
                                          architecture() +
                                          "\nMaintainer: Ana Lima <ana@example.org>\n"))
        << control.out;
    EXPECT_TRUE(contains(control.out, "libwebkit2gtk-4.1-0")) << control.out;
    // Opened by the runtime, not linked: dpkg-shlibdeps alone would leave it out.
    EXPECT_TRUE(contains(control.out, "libpulse0")) << control.out;
    // Debian's way: no article, no full stop; the rest of the description follows it.
    EXPECT_TRUE(contains(control.out, "Description: Game made with Marlet\n lanes is a web game;"))
        << control.out;

    const fs::path root = temp / "root";
    // With -x the files are only unpacked into a folder: nothing is installed and no root rights
    // are needed.
    ASSERT_EQ(runProcess({"/usr/bin/dpkg-deb", "-x", deb.string(), root.string()}).exitCode, 0);
    const std::string desktop =
        fileContents(root / "usr/share/applications/org.example.lanes.desktop");
    // The line break in front ties the key to the start of its line; otherwise GenericName=lanes
    // would match as well.
    EXPECT_TRUE(contains(desktop, "\nName=lanes\n"));
    // The entry names the installed place, not the unpacked one, which is why the test starts the
    // launcher by its own path.
    EXPECT_TRUE(contains(desktop, "\nExec=/usr/games/org.example.lanes\n"));
    EXPECT_TRUE(contains(desktop, "\nIcon=org.example.lanes\n"));
    // A PNG 256 pixels square (the width and height of its header chunk).
    const std::string icon =
        fileContents(root / "usr/share/icons/hicolor/256x256/apps/org.example.lanes.png");
    // The width and height end at byte 24: 8 bytes of signature, 4 of chunk length, 4 of chunk
    // type, then two numbers of 4 bytes. A shorter file would make the substr calls below throw or
    // compare too little.
    ASSERT_GE(icon.size(), 24u);
    EXPECT_EQ(icon.substr(1, 3), "PNG");
    // Both numbers are big-endian, so the bytes 0 0 1 0 mean 256. The length 8 must be given
    // because the literal starts with a null byte and would otherwise yield an empty string.
    EXPECT_EQ(icon.substr(16, 8), std::string("\0\0\1\0\0\0\1\0", 8));

    // The launcher runs from below root, so it has to find its runtime and the game from its own
    // place and not from fixed paths under /usr.
    auto run = runProcess(
        {(root / "usr/games/org.example.lanes").string(), "--headless", "--port", "0", "--timeout",
         "60", "--data-dir", (temp / "data").string(), "--until", "^Ready: "},
        std::chrono::seconds(90));
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(contains(run.out, "Page loaded: http://localhost:")) << run.out;
    EXPECT_TRUE(contains(run.out, "/usr/share/org.example.lanes/www/index.html")) << run.out;
    // No --name was given to create, so the title is the folder's name.
    EXPECT_TRUE(contains(run.out, "\nReady: lanes on iOS ")) << run.out;
    // The runtime it ran with is the one in the package, stripped.
    EXPECT_LT(fs::file_size(root / "usr/lib/org.example.lanes/marlet"),
              fs::file_size(MARLET_PROGRAM));
}

// Most fixtures are created apps with a single thing taken away or spoilt, so that each refusal
// can be traced to that one cause.
TEST(PackageCommand, BadInputIsOneLineAndLeavesNoPackage) {
    TempDir temp;
    fs::create_directory(temp / "out");
    temp.write("not-an-app/index.html", "");
    ASSERT_EQ(marlet({"create", (temp / "no-id").string()}).exitCode, 0);
    temp.write("no-id/Info.plist", "<plist><dict></dict></plist>");
    ASSERT_EQ(marlet({"create", (temp / "bad-version").string()}).exitCode, 0);
    // The identifier here is valid, so the space in the version is what the command has to object
    // to.
    temp.write("bad-version/Info.plist",
               "<plist><dict><key>CFBundleIdentifier</key><string>org.example.v</string>"
               "<key>CFBundleShortVersionString</key><string>1.0 beta</string></dict></plist>");
    ASSERT_EQ(marlet({"create", (temp / "no-image").string()}).exitCode, 0);
    fs::remove(temp / "no-image/Default-667h@2x.png");
    fs::remove(temp / "no-image/Default-Portrait@2x.png");
    ASSERT_EQ(marlet({"create", (temp / "good").string()}).exitCode, 0);
    ASSERT_EQ(marlet({"create", (temp / "no-description").string()}).exitCode, 0);
    temp.write("no-description/config.xml", "<widget id='org.example.d'><name>d</name></widget>");
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string says;
    };
    const std::string out = (temp / "out").string();
    // A plain file cannot have a folder below it, so making a-file/dist fails for root as well,
    // which a read-only folder would not ensure.
    temp.write("a-file", "");
    // The folders a and b do not exist, yet those cases expect status 2: mistakes in the command
    // line are reported before the folder is looked at.
    const std::vector<Case> cases = {
        {{"package"}, 2, "APP_DIR is missing; see 'marlet package --help'"},
        {{"package", "a", "b"}, 2, "unexpected argument 'b'"},
        {{"package", "a", "--output"}, 2, "--output needs a value"},
        {{"package", (temp / "missing").string(), "--output", out}, 1, "is not a folder"},
        {{"package", (temp / "not-an-app").string(), "--output", out},
         1,
         "has no config.xml: not an application folder ('marlet create' makes one)"},
        {{"package", (temp / "no-id").string(), "--output", out},
         1,
         "has no reverse-DNS CFBundleIdentifier"},
        {{"package", (temp / "bad-version").string(), "--output", out},
         1,
         "the version '1.0 beta' (CFBundleShortVersionString in Info.plist) is not a Debian "
         "version"},
        {{"package", (temp / "no-image").string(), "--output", out}, 1, "has no launch image"},
        {{"package", (temp / "no-description").string(), "--output", out},
         1,
         "config.xml has no <description>: say in a sentence or two what the game is"},
        {{"package", (temp / "good").string(), "--output", (temp / "a-file/dist").string()},
         1,
         "cannot make the output folder " + (temp / "a-file/dist").string() + ": "},
    };
    // Shared by the table and the case without a maintainer, which needs an environment of its own
    // and so cannot be a row in it.
    const auto check = [](const ProcessResult& result, const Case& test) {
        EXPECT_EQ(result.exitCode, test.exitCode) << test.args.back();
        EXPECT_TRUE(contains(result.err, test.says)) << result.err;
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    };
    for (const Case& test : cases) {
        check(marlet(test.args), test);
    }
    // No author in config.xml and no packager in the environment: no address is made up.
    const Case noMaintainer = {{"package", (temp / "good").string(), "--output", out},
                               1,
                               "names no maintainer for the package: write your name and e-mail "
                               "address in it as <author email=\"you@example.org\">Your "
                               "Name</author>, or set DEBFULLNAME and DEBEMAIL"};
    // The variables are set to empty values, EMAIL among them, so that settings of the machine
    // running the test cannot supply an address.
    check(marlet(noMaintainer.args, {"DEBFULLNAME=", "DEBEMAIL=", "EMAIL="}), noMaintainer);
    // Checked once after all cases, so a partial package left by any refusal that was given this
    // folder shows here.
    EXPECT_TRUE(fs::is_empty(temp / "out"));
}

}  // namespace
}  // namespace marlet::testing
