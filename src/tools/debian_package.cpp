/*
 * Turns an application folder into a .deb that carries its own copy of the runtime.
 * buildDebianPackage first has readApp check the folder and gather the facts, so a bad one is
 * refused before anything is written. It then makes a scratch folder inside the output folder,
 * where stage lays out the tree to install; the control file comes last, because it records the
 * dependencies and the size of the rest. dpkg-deb packs the tree, a rename gives the package its
 * final name, and the scratch folder is removed whether or not a step reported failure.
 */
#include "tools/debian_package.h"

#include <fmt/format.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <regex>
#include <utility>
#include <vector>

#include "foundation/property_list.h"
#include "foundation/value.h"
#include "tools/app_folder.h"
#include "tools/app_identifier.h"
#include "tools/app_metadata.h"
#include "tools/command_runner.h"
#include "tools/doctor_check.h"
#include "tools/embedded_file.h"

namespace marlet {
namespace {

namespace fs = std::filesystem;

// Pixels on a side. The number also names the hicolor folder the icon goes into, so the two cannot
// drift apart.
constexpr int kIconSize = 256;
constexpr std::string_view kFallbackVersion = "1.0.0";

// What the package is made of, read from the application folder.
struct AppFacts {
    // The texts below are stored with control characters already turned into spaces, and
    // identifier, package and version have passed a check of their form, so each can stand on one
    // line of a control file.
    std::string identifier;
    // The identifier in lower case. It names the launcher, the icon, the manual page and the
    // folders under /usr/share and /usr/lib, as well as the package.
    std::string package;
    std::string version;
    std::string name;
    std::string description;
    std::string maintainer;
    std::string author;
    std::string license;
    fs::path launchImage;
};

using Values = std::vector<std::pair<std::string_view, std::string>>;

// Fills in the embedded template called `name`. A name that matches none gives an empty text, not
// an error, so the names used in stage must match the embedded ones.
std::string fromTemplate(std::string_view name, const Values& values) {
    std::string text;
    for (const EmbeddedFile& file : debianTemplateFiles()) {
        if (file.name == name) {
            text = file.bytes;
        }
    }
    for (const auto& [placeholder, value] : values) {
        // The search goes on behind the inserted value, so a value that contains its own
        // placeholder cannot keep the loop running forever.
        for (std::size_t at = text.find(placeholder); at != std::string::npos;
             at = text.find(placeholder, at + value.size())) {
            text.replace(at, placeholder.size(), value);
        }
    }
    return text;
}

// Null when the list's top is not a dictionary or has no such key, so callers can chain fallbacks
// with a single test.
const std::string* infoString(const Value& info, std::string_view key) {
    const Dictionary* dictionary = info.dictionary();
    const Value* value = dictionary != nullptr ? dictionary->find(key) : nullptr;
    return value != nullptr ? value->string() : nullptr;
}

// Text for one line of the control file or a .desktop file: control characters become spaces.
std::string oneLine(std::string_view text) {
    // The cast to unsigned matters: where char is signed, the bytes of letters outside ASCII are
    // negative, and would pass for less than 0x20 and be blanked.
    std::string line(text);
    std::ranges::replace_if(
        line, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }, ' ');
    return line;
}

// Text for a manual page: backslashes as roff writes them, and never a request at the start.
std::string manText(std::string_view text) {
    // `\&` is roff's zero-width character. With it in front, a text that begins with a full stop
    // or an apostrophe is printed and not read as a request. One is enough, because the texts
    // passed here hold no line breaks.
    std::string escaped = "\\&";
    for (char c : text) {
        escaped += c == '\\' ? std::string("\\e") : std::string(1, c);
    }
    return escaped;
}

// The launch image the icon is made from: the phone's, else the tablet's, else any.
std::optional<fs::path> findLaunchImage(const fs::path& folder) {
    for (const char* name : {"Default-667h@2x.png", "Default-Portrait@2x.png"}) {
        if (fs::is_regular_file(folder / name)) {
            return folder / name;
        }
    }
    std::vector<fs::path> others;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("Default") && name.ends_with(".png") && entry.is_regular_file()) {
            others.push_back(entry.path());
        }
    }
    std::ranges::sort(others);
    return others.empty() ? std::nullopt : std::optional(others.front());
}

// "Name <address>" from config.xml's author, else from DEBFULLNAME and DEBEMAIL (or EMAIL).
Result<std::string> maintainerOf(const AppMetadata& metadata, const fs::path& config) {
    // A check of form only: something on both sides of the first @, and none of the characters
    // that would upset "Name <address>" or a list of such entries. "me@home" passes, "me@" and
    // "@home" do not.
    const auto valid = [](std::string_view address) {
        const std::size_t at = address.find('@');
        return at != std::string_view::npos && at > 0 && at + 1 < address.size() &&
               address.find_first_of(" <>,\"") == std::string_view::npos;
    };
    // An address in config.xml decides alone: a malformed one is an error, not a reason to try the
    // environment. An author's name without an address is not enough and falls through to the
    // variables below.
    if (!metadata.authorEmail.empty()) {
        if (!valid(metadata.authorEmail)) {
            return Error{fmt::format("{}: the author's email '{}' is not an e-mail address",
                                     config.string(), oneLine(metadata.authorEmail))};
        }
        const std::string name = metadata.author.empty() ? metadata.authorEmail : metadata.author;
        return oneLine(fmt::format("{} <{}>", name, metadata.authorEmail));
    }
    const char* fullName = std::getenv("DEBFULLNAME");
    const char* email = std::getenv("DEBEMAIL");
    // An empty DEBEMAIL counts as unset and gives way to EMAIL, but a malformed one does not. The
    // result may still be null, which the next test covers.
    email = email != nullptr && *email != '\0' ? email : std::getenv("EMAIL");
    if (fullName != nullptr && *fullName != '\0' && email != nullptr && valid(email)) {
        return oneLine(fmt::format("{} <{}>", fullName, email));
    }
    return Error{fmt::format(
        "{} names no maintainer for the package: write your name and e-mail address in it as "
        "<author email=\"you@example.org\">Your Name</author>, or set DEBFULLNAME and DEBEMAIL",
        config.string())};
}

// Stops at the first thing that is missing or malformed, with a message that says what to write
// and where. A missing licence or version is no failure: it is reported through `progress` and
// something is put in its place.
Result<AppFacts> readApp(const fs::path& folder, const auto& progress) {
    if (auto problem = notAnApplicationFolder(folder)) {
        return Error{std::move(*problem)};
    }
    auto info = readPropertyListFile(folder / "Info.plist");
    if (!info) {
        return Error{
            fmt::format("{}/Info.plist cannot be read: {}", folder.string(), info.error().message)};
    }
    const std::string* identifier = infoString(*info, "CFBundleIdentifier");
    if (identifier == nullptr || !isReverseDnsIdentifier(*identifier)) {
        return Error{
            fmt::format("{}/Info.plist has no reverse-DNS CFBundleIdentifier (such as "
                        "org.example.game) to name the package after",
                        folder.string())};
    }
    auto metadata = readAppMetadata(folder / "config.xml");
    if (!metadata) {
        return metadata.error();
    }
    AppFacts facts;
    if (metadata->description.empty()) {
        return Error{fmt::format(
            "{}/config.xml has no <description>: say in a sentence or two what the game is (it "
            "becomes the package's description)",
            folder.string())};
    }
    facts.description = oneLine(metadata->description);
    auto maintainer = maintainerOf(*metadata, folder / "config.xml");
    if (!maintainer) {
        return maintainer.error();
    }
    facts.maintainer = *maintainer;
    facts.author = oneLine(metadata->author.empty() ? facts.maintainer : metadata->author);
    facts.license = oneLine(metadata->license);
    if (facts.license.empty()) {
        progress("config.xml has no <license>: the copyright file says the licence is unknown");
    }
    auto package = debianPackageName(*identifier);
    if (!package) {
        return Error{fmt::format("the identifier {} makes no Debian package name", *identifier)};
    }
    facts.package = *package;
    facts.identifier = *identifier;
    const std::string* version = infoString(*info, "CFBundleShortVersionString");
    // Info.plist's version wins, and config.xml's is used only when Info.plist has none. An empty
    // string in Info.plist still counts as given: it hides the other and then fails the pattern
    // below. An empty one in config.xml counts as missing.
    version = version != nullptr || metadata->version.empty() ? version : &metadata->version;
    if (version == nullptr) {
        progress(fmt::format(
            "neither Info.plist (CFBundleShortVersionString) nor config.xml gives a version: {}",
            kFallbackVersion));
    }
    facts.version = version != nullptr ? *version : std::string(kFallbackVersion);
    // Debian versions of a package made here: no epoch and no Debian revision.
    if (!std::regex_match(facts.version, std::regex("[0-9][A-Za-z0-9.+~]*"))) {
        // "v1.2" ends here for want of a leading digit, and "1.2-3" because a hyphen would start a
        // Debian revision; "1.2.0~beta1" passes.
        return Error{
            fmt::format("the version '{}' (CFBundleShortVersionString in Info.plist) is "
                        "not a Debian version: use digits and dots, such as 1.2.0",
                        oneLine(facts.version))};
    }
    const std::string* name = infoString(*info, "CFBundleDisplayName");
    name = name != nullptr ? name : infoString(*info, "CFBundleName");
    // CFBundleName is looked up only when CFBundleDisplayName is absent; if the one chosen is
    // empty, the package name is shown instead.
    facts.name = oneLine(name != nullptr && !name->empty() ? *name : facts.package);
    auto image = findLaunchImage(folder);
    if (!image) {
        return Error{
            fmt::format("{} has no launch image (Default-667h@2x.png) to make the icon "
                        "from: add one",
                        folder.string())};
    }
    facts.launchImage = *image;
    return facts;
}

// Failures are gathered and tested once at the end. A parent folder that could not be made shows
// up as a file that does not open, and a stream that has failed stays failed through the later
// steps.
std::optional<Error> writeText(const fs::path& path, std::string_view text, fs::perms mode) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing writes out what is still buffered, so a full disk is noticed by the test below;
    // without it the error would come only in the destructor, unseen.
    out.close();
    fs::permissions(path, mode, error);
    if (error || !out) {
        return Error{fmt::format("could not write {}", path.string())};
    }
    return std::nullopt;
}

// 0644, and 0755 for programs and folders. They are set explicitly on what is staged, so that the
// umask of whoever builds the package does not decide who can read the installed game.
constexpr fs::perms kFileMode =
    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
constexpr fs::perms kProgramMode =
    kFileMode | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;

// Copies the application's files and folders, not hidden ones (.git, editor files) nor
// packages built into it; links to files are copied as files, links to folders left out.
std::optional<Error> copyApp(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::create_directories(to, error);
    fs::permissions(to, kProgramMode, error);
    auto it = fs::recursive_directory_iterator(from, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with(".") || name.ends_with(".deb")) {
            // Skipping the entry alone would still walk into a hidden folder and meet its contents
            // one by one, under names that need not start with a dot.
            it.disable_recursion_pending();
            continue;
        }
        const fs::path target = to / fs::relative(it->path(), from);
        // is_directory looks through links, so the second test is what leaves out links to
        // folders. They are not regular files either, so neither branch takes them, and the walk
        // does not enter them.
        if (it->is_directory() && !it->is_symlink()) {
            fs::create_directory(target, error);
            fs::permissions(target, kProgramMode, error);
        } else if (it->is_regular_file()) {
            fs::copy_file(it->path(), target, error);
            fs::permissions(target, kFileMode, error);
        }
        // Left at once, because the loop's increment would store its own outcome in `error` and
        // lose this one.
        if (error) {
            break;
        }
    }
    if (error) {
        return Error{fmt::format("could not copy {}: {}", from.string(), error.message())};
    }
    return std::nullopt;
}

// Kibibytes, counted as dpkg does: each file and folder takes at least one.
std::uintmax_t installedSize(const fs::path& root) {
    std::uintmax_t size = 0;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(root, error)) {
        // Each file is rounded up on its own: 1024 bytes count 1 and 1025 count 2, so many small
        // files weigh more than their bytes added together.
        size += entry.is_regular_file() ? (entry.file_size() + 1023) / 1024 : 1;
    }
    return size;
}

// Words folded into lines of at most `width` characters (a longer word stands alone).
std::vector<std::string> folded(std::string_view text, std::size_t width) {
    // Starts with one empty line, so the result is never empty, even for an empty text, and
    // front() and back() can be used without a test.
    std::vector<std::string> lines(1);
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find(' ', start);
        end = end == std::string_view::npos ? text.size() : end;
        const std::string_view word = text.substr(start, end - start);
        // The 1 is the space before the word. With a width of 10, "maze" and "games" make 4 + 1 +
        // 5 = 10 and share a line; one letter more starts a new one. Sizes are in bytes, so
        // letters outside ASCII count more than once.
        if (!lines.back().empty() && lines.back().size() + 1 + word.size() > width) {
            lines.emplace_back();
        }
        lines.back() += lines.back().empty() ? std::string(word) : " " + std::string(word);
        // After the last word this is one past the end of the text, which ends the loop.
        start = end + 1;
    }
    return lines;
}

// Limits the synopsis as well as the folded lines below it, not counting the space each of those
// starts with.
constexpr std::size_t kSynopsisWidth = 72;

// The description's first sentence, and what follows it.
std::pair<std::string_view, std::string_view> firstSentence(std::string_view description) {
    // Both parts are views into `description`, which must outlive them. The full stop stays with
    // the first part and the space is dropped: "A maze. Find out." gives "A maze." and "Find
    // out."; a single sentence comes back whole, with an empty second part.
    const std::size_t end = description.find(". ");
    if (end == std::string_view::npos) {
        return {description, {}};
    }
    return {description.substr(0, end + 1), description.substr(end + 2)};
}

// The first sentence as Debian's synopses are written: no article before it, no full stop after
// it, cut at a word when longer than a line.
std::string synopsisOf(std::string_view description) {
    // "A maze game. Find the way out." becomes "A maze game.", then "A maze game" without its full
    // stop, then "Maze game" without its article. Only one article is taken off.
    std::string synopsis(firstSentence(description).first);
    while (!synopsis.empty() && (synopsis.back() == '.' || synopsis.back() == ' ')) {
        synopsis.pop_back();
    }
    for (std::string_view article : {"A ", "An ", "The "}) {
        if (synopsis.starts_with(article) && synopsis.size() > article.size()) {
            synopsis.erase(0, article.size());
            synopsis[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(synopsis[0])));
            break;
        }
    }
    // The first folded line, so words stay whole; it is longer than the limit only when the first
    // word alone is.
    return synopsis.size() > kSynopsisWidth ? folded(synopsis, kSynopsisWidth).front() : synopsis;
}

// The control file's Description: the synopsis, then the rest of the description and a word on
// the runtime, folded.
std::string controlDescription(const AppFacts& facts) {
    std::string text = synopsisOf(facts.description);
    const auto appendFolded = [&text](std::string_view paragraph) {
        for (const std::string& line : folded(paragraph, kSynopsisWidth)) {
            // In a control file a line that starts with a space continues the field above it;
            // without the space it would be read as a field of its own.
            text += "\n " + line;
        }
    };
    if (const std::string_view rest = firstSentence(facts.description).second; !rest.empty()) {
        appendFolded(rest);
        // A lone full stop stands for a blank line between paragraphs. A truly blank line would
        // end the package's entry in the control file.
        text += "\n .";
    }
    appendFolded(
        fmt::format("{} is a web game; it plays in the Marlet runtime that this package "
                    "carries, in a window of its own or full screen.",
                    facts.name));
    return text;
}

// RFC 2822, as changelogs write dates; SOURCE_DATE_EPOCH makes builds reproducible.
std::string changelogDate() {
    const char* fixed = std::getenv("SOURCE_DATE_EPOCH");
    // The variable holds seconds since the start of 1970. Text that does not begin with a number
    // is read by atoll as 0, which is that very moment.
    std::time_t now =
        fixed != nullptr ? static_cast<std::time_t>(std::atoll(fixed)) : std::time(nullptr);
    std::tm parts{};
    ::gmtime_r(&now, &parts);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S +0000", &parts);
    return text;
}

// The package of a library the runtime opens itself on first use (the sound server's), which
// dpkg-shlibdeps does not see.
constexpr std::string_view kOpenedLibraryPackage = "libpulse0";

// The libraries the runtime needs, as Debian dependencies, from dpkg-shlibdeps (which reads a
// debian/control of its own in the folder it runs in), and the one it opens itself.
Result<std::string> runtimeDependencies(const fs::path& runtime, const fs::path& scratch) {
    if (auto failure = writeText(scratch / "debian/control",
                                 "Source: marlet-game\n\nPackage: marlet-game\nArchitecture: any\n",
                                 kFileMode)) {
        return *failure;
    }
    // -O prints the result instead of writing it to a file. Standard error is left out, so that
    // warnings cannot mix with the text searched below.
    const CommandOutput shlibs =
        runCommand({"dpkg-shlibdeps", "-O", runtime.string()}, scratch, false);
    const std::string prefix = "shlibs:Depends=";
    const std::size_t at = shlibs.output.find(prefix);
    if (shlibs.exitCode != 0 || at == std::string::npos) {
        return Error{shlibs.exitCode == 127 || shlibs.exitCode == -1
                         ? "dpkg-shlibdeps is missing: install dpkg-dev"
                         : fmt::format("dpkg-shlibdeps could not read the libraries of {}",
                                       runtime.string())};
    }
    // Takes the rest of that line, or of the output when no line break follows.
    // "shlibs:Depends=libc6, zlib1g" gives "libc6, zlib1g, libpulse0".
    const std::size_t start = at + prefix.size();
    return fmt::format(
        "{}, {}", oneLine(shlibs.output.substr(start, shlibs.output.find('\n', start) - start)),
        kOpenedLibraryPackage);
}

// Fills `root` with the tree as it will be installed. The order counts: the runtime must be in
// place before its libraries are looked up, and everything under usr before the size is taken. A
// failure leaves the tree half made, for the caller to remove.
std::optional<Error> stage(const DebianPackageRequest& request, const AppFacts& facts,
                           const std::string& architecture, const fs::path& scratch,
                           const fs::path& root) {
    const auto& progress = request.progress;
    const fs::path share = root / "usr/share";
    progress(fmt::format("Copying {} to /usr/share/{}", request.appFolder.string(), facts.package));
    if (auto failure = copyApp(request.appFolder, share / facts.package)) {
        return failure;
    }
    // In a .desktop file a backslash begins an escape such as \s or \n, so one that belongs to the
    // name has to be doubled.
    const std::string escapedName = [&] {
        std::string text;
        for (char c : facts.name) {
            text += c == '\\' ? std::string("\\\\") : std::string(1, c);
        }
        return text;
    }();
    const Values values = {
        {"@PACKAGE@", facts.package},
        {"@VERSION@", facts.version},
        {"@NAME@", facts.name},
        {"@MAINTAINER@", facts.maintainer},
        {"@DATE@", changelogDate()},
        {"@AUTHOR@", fmt::format("{} {}", changelogDate().substr(12, 4), facts.author)},
        {"@LICENSE@", facts.license.empty() ? "unknown" : facts.license},
        {"@SYNOPSIS@", synopsisOf(facts.description)},
        {"@MAN_SYNOPSIS@", manText(synopsisOf(facts.description))},
        {"@MAN_DESCRIPTION@", manText(facts.description)},
        {"@MAN_NAME@", manText(facts.name)},
        {"@MAN_IDENTIFIER@", manText(facts.identifier)}};
    progress(fmt::format("Writing the launcher /usr/games/{} and {}.desktop", facts.package,
                         facts.package));
    Values desktopValues = values;
    // Index 2 is the @NAME@ pair, so a pair added to the list above must go behind it. The other
    // templates keep the name without doubled backslashes.
    desktopValues[2].second = escapedName;
    const fs::path doc = share / "doc" / facts.package;
    const fs::path manual = share / "man/man6" / (facts.package + ".6");
    for (const auto& [path, text, mode] :
         {std::tuple{root / "usr/games" / facts.package, fromTemplate("launcher", values),
                     kProgramMode},
          std::tuple{share / "applications" / (facts.package + ".desktop"),
                     fromTemplate("game.desktop", desktopValues), kFileMode},
          std::tuple{doc / "copyright", fromTemplate("copyright", values), kFileMode},
          std::tuple{doc / "changelog", fromTemplate("changelog", values), kFileMode},
          std::tuple{manual, fromTemplate("game.6", values), kFileMode}}) {
        if (auto failure = writeText(path, text, mode)) {
            return failure;
        }
    }
    // gzip replaces each file with one ending in .gz, so the plain paths no longer exist
    // afterwards. -n leaves the file's name and time out, so that the same input gives the same
    // bytes.
    for (const fs::path& compressed : {doc / "changelog", manual}) {
        if (runCommand({"gzip", "-9n", compressed.string()}).exitCode != 0) {
            return Error{fmt::format("gzip could not compress {}", compressed.filename().string())};
        }
    }

    progress(fmt::format("Making the {0}x{0} icon from {1}", kIconSize,
                         facts.launchImage.filename().string()));
    const fs::path icons = share / fmt::format("icons/hicolor/{0}x{0}/apps", kIconSize);
    std::error_code error;
    fs::create_directories(icons, error);
    const fs::path icon = icons / (facts.package + ".png");
    if (error || !request.makeIcon(facts.launchImage, icon, kIconSize)) {
        return Error{fmt::format("could not make an icon of {}", facts.launchImage.string())};
    }
    fs::permissions(icon, kFileMode, error);
    // Folders made along the way get the usual mode.
    for (const auto& entry : fs::recursive_directory_iterator(root / "usr", error)) {
        if (entry.is_directory()) {
            fs::permissions(entry.path(), kProgramMode, error);
        }
    }
    // The walk above starts below usr and does not visit usr itself.
    fs::permissions(root / "usr", kProgramMode, error);

    // The game plays with the very runtime it was packaged with, whatever else is installed.
    const fs::path runtime = root / "usr/lib" / facts.package / "marlet";
    progress(fmt::format("Adding the runtime {} as /usr/lib/{}/marlet",
                         request.runtimeProgram.string(), facts.package));
    fs::create_directories(runtime.parent_path(), error);
    fs::permissions(runtime.parent_path(), kProgramMode, error);
    // Strips and copies in one step: -o sends the result to the package and leaves the given
    // runtime as it is.
    const CommandOutput strip = runCommand(
        {"strip", "--strip-unneeded", "--remove-section=.comment", "--remove-section=.note", "-o",
         runtime.string(), request.runtimeProgram.string()});
    if (strip.exitCode != 0) {
        return Error{strip.exitCode == 127 || strip.exitCode == -1
                         ? "strip is missing: install binutils"
                         : fmt::format("could not copy the runtime {}: {}",
                                       request.runtimeProgram.string(), oneLine(strip.output))};
    }
    fs::permissions(runtime, kProgramMode, error);
    // Without its modules the runtime would load a fallback-engine game's pages unable to read
    // their own files.
    if (!request.runtimeModules) {
        return Error{"the runtime's web-process modules are missing (build the whole project)"};
    }
    const fs::path modules = runtime.parent_path() / "web-extensions";
    fs::create_directories(modules, error);
    fs::permissions(modules, kProgramMode, error);
    for (const auto& entry : fs::directory_iterator(*request.runtimeModules, error)) {
        // Other files in the modules' folder stay behind, and folders inside it are not searched.
        if (!entry.is_regular_file() || entry.path().extension() != ".so") {
            continue;
        }
        const fs::path copy = modules / entry.path().filename();
        const CommandOutput stripped =
            runCommand({"strip", "--strip-unneeded", "--remove-section=.comment",
                        "--remove-section=.note", "-o", copy.string(), entry.path().string()});
        if (stripped.exitCode != 0) {
            return Error{fmt::format("could not copy the runtime's module {}: {}",
                                     entry.path().string(), oneLine(stripped.output))};
        }
        // Modules are loaded, not run, so they need no execute permission.
        fs::permissions(copy, kFileMode, error);
    }

    progress("Finding the runtime's libraries (dpkg-shlibdeps)");
    auto depends = runtimeDependencies(runtime, scratch);
    if (!depends) {
        return depends.error();
    }
    Values controlValues = values;
    controlValues.emplace_back("@DEPENDS@", *depends);
    controlValues.emplace_back("@ARCHITECTURE@", architecture);
    controlValues.emplace_back("@DESCRIPTION@", controlDescription(facts));
    // Measured before the control file is written, so only usr and what lies under it count.
    controlValues.emplace_back("@INSTALLED_SIZE@", std::to_string(installedSize(root)));
    return writeText(root / "DEBIAN/control", fromTemplate("control", controlValues), kFileMode);
}

}  // namespace

Result<fs::path> buildDebianPackage(const DebianPackageRequest& request) {
    const auto& progress = request.progress;
    progress(fmt::format("Reading {}", request.appFolder.string()));
    auto facts = readApp(request.appFolder, progress);
    if (!facts) {
        return facts.error();
    }
    std::error_code error;
    // As a build tool's output folder (`--output dist`), made when missing.
    if (!fs::is_directory(request.outputFolder, error)) {
        fs::create_directories(request.outputFolder, error);
        if (error || !fs::is_directory(request.outputFolder)) {
            return Error{fmt::format("cannot make the output folder {}: {}",
                                     request.outputFolder.string(),
                                     error ? error.message() : "a file is in the way")};
        }
        progress(fmt::format("Made the output folder {}", request.outputFolder.string()));
    }
    // The runtime's architecture: the machine's, as dpkg names it.
    const CommandOutput dpkgArchitecture = runCommand({"dpkg", "--print-architecture"}, {}, false);
    // The first line without its line break; empty output gives an empty name, which is refused
    // below.
    const std::string architecture =
        dpkgArchitecture.output.substr(0, dpkgArchitecture.output.find('\n'));
    if (dpkgArchitecture.exitCode != 0 || architecture.empty()) {
        return Error{"dpkg cannot tell this machine's architecture"};
    }
    // mkdtemp replaces the six X in place, which is why it gets the string's own buffer and why
    // `pattern` is the folder's real name afterwards. Lying inside the output folder keeps the
    // finished package on the file system of its target, where a rename suffices.
    std::string pattern = (request.outputFolder / ".marlet-package-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        return Error{fmt::format("cannot write in {}: {}", request.outputFolder.string(),
                                 std::strerror(errno))};
    }
    const fs::path scratch(pattern);
    const fs::path root = scratch / "root";
    // Built under this name and renamed at the end, so a half-written package never appears under
    // the final name, and an earlier one of the same name is replaced only by a finished one.
    const fs::path built = scratch / "package.deb";
    // Such as org.example.game_1.2.0_amd64.deb.
    const fs::path target = request.outputFolder / fmt::format("{}_{}_{}.deb", facts->package,
                                                               facts->version, architecture);
    fs::create_directory(root, error);
    fs::permissions(root, kProgramMode, error);
    // From here to the removal of the scratch folder, failures are kept in `failure` and not
    // returned, since an early return would leave the folder behind.
    std::optional<Error> failure = stage(request, *facts, architecture, scratch, root);
    if (!failure) {
        progress(fmt::format("Building {} with dpkg-deb", target.filename().string()));
        // --root-owner-group records root as the owner of the packaged files, so the build needs
        // no root rights and the builder's own user does not show in the package.
        const CommandOutput dpkg = runCommand(
            {"dpkg-deb", "--root-owner-group", "--build", root.string(), built.string()});
        if (dpkg.exitCode != 0) {
            failure =
                Error{dpkg.exitCode == 127 || dpkg.exitCode == -1
                          ? "dpkg-deb is missing: install dpkg"
                          : fmt::format("dpkg-deb refused the package: {}", oneLine(dpkg.output))};
        } else if (::rename(built.c_str(), target.c_str()) != 0) {
            failure =
                Error{fmt::format("could not write {}: {}", target.string(), std::strerror(errno))};
        }
    }
    fs::remove_all(scratch, error);
    if (failure) {
        return *failure;
    }
    // Optional, and only advice: the package is already in place, so what lintian prints is passed
    // on line by line and its exit code is not looked at.
    if (programOnPath("lintian")) {
        progress("Checking with lintian");
        const CommandOutput lintian = runCommand({"lintian", target.string()});
        std::size_t start = 0;
        for (std::size_t end; (end = lintian.output.find('\n', start)) != std::string::npos;
             start = end + 1) {
            progress("lintian: " + lintian.output.substr(start, end - start));
        }
        // `start` moves only past a complete line, so 0 means that lintian printed none.
        if (start == 0) {
            progress("lintian: no findings");
        }
    }
    return target;
}

}  // namespace marlet
