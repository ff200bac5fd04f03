// Writes files through the file service's local file system and copies stores through the web
// storage backup, as a page and the application do, for scripts/reliability/crash_safety.sh,
// which kills it at random points and then asks it to check what is on disk.
//
//   marlet_crash_writer run DIR SEED   writes until killed, saying in DIR/journal what it
//                                      starts ("B ...") and what it has finished ("E")
//   marlet_crash_writer check DIR      does what the next start of the application does (the
//                                      file service's sweep, the backup's recovery), then
//                                      compares every file with its content before and after
//                                      the write that was cut short: exit 0 when each is one of
//                                      the two and no temporary file is left (a write at a
//                                      later position is made in place: cut there, then
//                                      written, so it may also end part-way through its data)
//
// DIR/files is the file system's root; DIR/snapshot holds the state the last check verified.
#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/atomic_file.h"
#include "plugins/file/filesystem_url.h"
#include "plugins/file/local_filesystem.h"
#include "plugins/storage/local_storage.h"

namespace fs = std::filesystem;
using namespace marlet;

namespace {

using Content = std::optional<std::string>;  // none: no such file
using State = std::map<std::string, Content>;

constexpr int kServiceFiles = 5;
// Written through a link beside it: "link" -> "linked".
constexpr const char* kLink = "link";
constexpr const char* kLinked = "linked";
constexpr const char* kStoreFile = "store.db";
constexpr const char* kStoreFolder = "store";
constexpr const char* kStoreFolderFiles[] = {"a", "b", "c"};

std::string bytesOf(std::uint64_t generation, std::size_t size, char salt) {
    std::string bytes(size, '\0');
    for (std::size_t k = 0; k < size; ++k) {
        bytes[k] = static_cast<char>((generation * 167 + k * 31 + static_cast<std::size_t>(salt)) ^
                                     (k >> 9));
    }
    return bytes;
}

Content readContent(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// One step, as the journal names it: kind, file, generation, two numbers.
struct Step {
    char kind = 0;
    std::string file;
    std::uint64_t generation = 0;
    std::uint64_t a = 0;
    std::uint64_t b = 0;
};

// What the step makes of the state.
void applyStep(const Step& step, State& state) {
    Content& content = state[step.file];
    switch (step.kind) {
        case 'W':
            content = bytesOf(step.generation, step.a, step.file[0]);
            break;
        case 'P': {
            const std::string data = bytesOf(step.generation, step.b, step.file[0]);
            if (!content) {
                content = data;
                break;
            }
            std::string placed = content->substr(0, std::min<std::size_t>(content->size(), step.a));
            placed.resize(step.a, '\0');
            content = placed + data;
            break;
        }
        case 'T':
            if (content) {
                content->resize(step.a, '\0');
            }
            break;
        case 'B':
            content = bytesOf(step.generation, step.a, 'S');
            break;
        case 'D':
            for (const char* name : kStoreFolderFiles) {
                state[fmt::format("{}/{}", kStoreFolder, name)] =
                    bytesOf(step.generation, step.a, name[0]);
            }
            break;
    }
}

std::string urlOf(const std::string& file) {
    return "mltfile://localhost/persistent/" + file;
}

int run(const fs::path& dir, unsigned seed) {
    const fs::path files = dir / "files";
    MLTLocalFilesystem service("persistent", files.string());
    std::mt19937_64 random(seed);
    const auto below = [&](std::uint64_t n) { return n == 0 ? 0 : random() % n; };
    FILE* journal = std::fopen((dir / "journal").c_str(), "a");
    if (journal == nullptr) {
        return 2;
    }
    std::uint64_t generation = seed * 100000ULL;
    const auto log = [&](const Step& s) {
        std::fprintf(journal, "B %c %s %llu %llu %llu\n", s.kind, s.file.c_str(),
                     static_cast<unsigned long long>(s.generation),
                     static_cast<unsigned long long>(s.a), static_cast<unsigned long long>(s.b));
        std::fflush(journal);
    };
    for (;;) {
        Step step;
        step.generation = ++generation;
        const auto choice = below(10);
        const std::uint64_t size = 1 + below(below(4) == 0 ? 2 << 20 : 64 << 10);
        if (choice < 7) {
            step.file = below(6) == 0 ? kLink : fmt::format("f{}", below(kServiceFiles));
            const std::string target = step.file == kLink ? kLinked : step.file;
            const Content now = readContent(files / target);
            const std::uint64_t length = now ? now->size() : 0;
            const MLTFilesystemURL url(urlOf(step.file));
            if (choice < 3) {
                step.kind = 'W';
                step.a = size;
            } else if (choice < 6) {
                step.kind = 'P';
                // Anywhere up to a little past the end; the end itself is an append.
                step.a = below(3) == 0 ? length : below(length + 100);
                step.b = size;
            } else {
                step.kind = 'T';
                step.a = below(length + 1);
            }
            Step journaled = step;
            journaled.file = target;
            log(journaled);
            const std::string data =
                bytesOf(step.generation, step.kind == 'W' ? step.a : step.b, target[0]);
            const std::span bytes(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
            // The page's write: at a position, 0 for the whole file.
            if (step.kind == 'W') {
                service.writeToFileAtURLAtPosition(url, bytes, 0);
            } else if (step.kind == 'P') {
                service.writeToFileAtURLAtPosition(url, bytes, step.a);
            } else {
                service.truncateFileAtURL(url, step.a);
            }
        } else {
            // A store changed by the web view, then backed up.
            const bool folder = choice == 9;
            step.kind = folder ? 'D' : 'B';
            step.file = folder ? kStoreFolder : kStoreFile;
            step.a = size;
            const fs::path source = dir / "sources" / fmt::format("{}", step.generation);
            fs::remove_all(dir / "sources");
            if (folder) {
                for (const char* name : kStoreFolderFiles) {
                    writeFileAtomically(source / name, bytesOf(step.generation, size, name[0]));
                }
            } else {
                writeFileAtomically(source, bytesOf(step.generation, size, 'S'));
            }
            log(step);
            std::string error;
            if (!MLTLocalStorage::copyFrom(source, files / step.file, &error)) {
                std::fprintf(stderr, "backup failed: %s\n", error.c_str());
                return 2;
            }
        }
        std::fputs("E\n", journal);
        std::fflush(journal);
    }
}

State readState(const fs::path& root) {
    State state;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file() && !it->is_symlink()) {
            state[fs::relative(it->path(), root).string()] = readContent(it->path());
        }
    }
    return state;
}

std::size_t temporariesIn(const fs::path& root) {
    std::size_t count = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (isTemporaryName(name) || name.ends_with(".bak")) {
            ++count;
        }
    }
    return count;
}

int check(const fs::path& dir) {
    const fs::path files = dir / "files";
    const std::size_t leftovers = temporariesIn(files);
    // What the next start does.
    removeStaleTemporaries(files, processStartTime());
    MLTLocalStorage::finishInterruptedCopy(files / kStoreFile);
    MLTLocalStorage::finishInterruptedCopy(files / kStoreFolder);

    State before = readState(dir / "snapshot");
    std::optional<Step> open;
    std::size_t steps = 0;
    std::ifstream journal(dir / "journal");
    for (std::string line; std::getline(journal, line);) {
        if (journal.eof()) {
            break;  // a line cut short: the step was never started
        }
        if (line == "E") {
            if (open) {
                applyStep(*open, before);
                ++steps;
            }
            open.reset();
            continue;
        }
        Step step;
        std::istringstream fields(line.substr(2));
        unsigned long long generation = 0, a = 0, b = 0;
        fields >> step.kind >> step.file >> generation >> a >> b;
        step.generation = generation;
        step.a = a;
        step.b = b;
        open = step;
    }
    State after = before;
    if (open) {
        applyStep(*open, after);
    }
    const State disk = readState(files);
    int torn = 0;
    std::map<std::string, bool> names;
    for (const State* state : std::initializer_list<const State*>{&before, &after, &disk}) {
        for (const auto& [name, content] : *state) {
            names[name] = true;
        }
    }
    for (const auto& [name, unused] : names) {
        const auto find = [&](const State& s) {
            auto it = s.find(name);
            return it == s.end() ? Content() : it->second;
        };
        const Content now = find(disk);
        const Content whole = find(after);
        // Cut at the position, with some of the data written after it.
        const bool partPlaced = open && open->kind == 'P' && open->a > 0 && find(before) && now &&
                                whole && now->size() >= open->a && whole->starts_with(*now);
        if (now != find(before) && now != whole && !partPlaced) {
            ++torn;
            std::printf("CHECK torn %s: %zu bytes on disk, %zu before, %zu after (step %c)\n",
                        name.c_str(), now ? now->size() : 0,
                        find(before) ? find(before)->size() : 0,
                        find(after) ? find(after)->size() : 0, open ? open->kind : '-');
        }
    }
    const std::size_t left = temporariesIn(files);
    std::printf("CHECK %s steps=%zu cut=%c leftovers=%zu remaining=%zu\n",
                torn == 0 && left == 0 ? "ok" : "FAILED", steps, open ? open->kind : '-', leftovers,
                left);
    // What is on disk is the next run's start (a failed check has been reported).
    fs::remove_all(dir / "snapshot");
    fs::create_directories(dir / "snapshot");
    for (const auto& [name, content] : disk) {
        if (content) {
            writeFileAtomically(dir / "snapshot" / name, *content);
        }
    }
    std::ofstream(dir / "journal", std::ios::trunc);
    return torn != 0 || left != 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "run") {
        fs::create_directories(fs::path(args[1]) / "files");
        const fs::path link = fs::path(args[1]) / "files" / kLink;
        std::error_code ec;
        if (!fs::is_symlink(link, ec)) {
            fs::create_symlink(kLinked, link, ec);
        }
        return run(args[1], static_cast<unsigned>(std::stoul(args[2])));
    }
    if (args.size() == 2 && args[0] == "check") {
        return check(args[1]);
    }
    std::fprintf(stderr, "usage: marlet_crash_writer run DIR SEED | check DIR\n");
    return 2;
}
