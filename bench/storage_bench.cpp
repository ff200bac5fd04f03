// What the web storage backup costs the main thread: the start-up relocation (before the web
// view is made), a restore of a 5 MB local storage (when a page starts loading), and leaving the
// foreground, which must hand the backup to the background within a frame (16 ms). Run with
// run_storage_bench.sh (Release build).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bridge/class_registry.h"
#include "bridge/command_delegate.h"
#include "foundation/atomic_file.h"
#include "foundation/log.h"
#include "foundation/property_list.h"
#include "platform/application_notifications.h"
#include "platform/sim/sim_platform.h"
#include "plugins/storage/local_storage.h"

namespace marlet {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kLocalStorageBytes = 5 * 1024 * 1024;

// A local-storage database of about 5 MB: 1,280 keys of 4 KiB values, as the web view keeps it.
void makeLocalStorage(const fs::path& file) {
    fs::create_directories(file.parent_path());
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; CREATE TABLE ItemTable (key TEXT UNIQUE ON CONFLICT "
                 "REPLACE, value BLOB NOT NULL ON CONFLICT FAIL); BEGIN;",
                 nullptr, nullptr, nullptr);
    for (std::size_t i = 0; i < kLocalStorageBytes / 4096; ++i) {
        const std::string insert =
            "INSERT INTO ItemTable VALUES ('save" + std::to_string(i) + "', randomblob(4096))";
        sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Runs background work on the sim's queue; answers go nowhere.
class QueueCommandDelegate final : public MLTCommandDelegate {
  public:
    explicit QueueCommandDelegate(BackgroundQueue& queue) : queue_(queue) {}
    std::optional<std::string> pathForResource(std::string_view) override { return {}; }
    std::shared_ptr<MLTPlugin> getCommandInstance(std::string_view) override { return nullptr; }
    void sendPluginResult(const MLTPluginResult&, const std::optional<std::string>&) override {}
    void evalJs(const std::string&) override {}
    void evalJsScheduledOnRunLoop(const std::string&, bool) override {}
    void runInBackground(Work block) override { queue_.run(std::move(block)); }
    std::string userAgent() override { return {}; }
    const Preferences& settings() const override { return settings_; }
    UrlTransformer urlTransformer() const override { return {}; }
    void setUrlTransformer(UrlTransformer) override {}

  private:
    BackgroundQueue& queue_;
    Preferences settings_{{"backupwebstorage", "local"}};
};

// Quiet: the benchmark measures the work, not the console.
class SilentLog {
  public:
    SilentLog() : previous_(Log::setSink([](LogKind, std::string_view) {})) {}
    ~SilentLog() { Log::setSink(std::move(previous_)); }

  private:
    Log::Sink previous_;
};

// Relocation at start-up with nothing to move and a preferences file whose paths are right:
// what every launch pays.
void BM_StartUpRelocation(benchmark::State& state, const char* choice) {
    SilentLog quiet;
    SimPlatform sim;
    const fs::path prefs = sim.folders().library / "Preferences/org.marlet.sim.plist";
    writeFileAtomically(prefs, writeBinaryPropertyList(
                                   Value(Dictionary{{"WebDatabaseDirectory",
                                                     (sim.folders().library / "Caches").string()}}))
                                   .value());
    for (auto _ : state) {
        MLTLocalStorage::fixupDatabaseLocationsWithBackupType(sim.platform(), choice);
    }
}
BENCHMARK_CAPTURE(BM_StartUpRelocation, cloud, "cloud")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartUpRelocation, local, "local")->Unit(benchmark::kMillisecond);

// A page starts loading and the 5 MB copy is newer than the web view's store (which is gone).
void BM_Restore5MBLocalStorage(benchmark::State& state) {
    SilentLog quiet;
    SimPlatform sim;
    auto plugin = MLTClassRegistry::makePlugin("MLTLocalStorage", sim.platform(), {});
    plugin->pluginInitialize();
    auto& storage = static_cast<MLTLocalStorage&>(*plugin);
    const MLTBackupInfo& localStorage = storage.backupInfo().front();
    makeLocalStorage(localStorage.backup);
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(localStorage.original);
        state.ResumeTiming();
        storage.onReset();
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size(localStorage.original));
}
BENCHMARK(BM_Restore5MBLocalStorage)->Unit(benchmark::kMillisecond);

// Leaving the foreground with a 5 MB store to back up: the main thread's part (what the
// resign-active notification costs it) and, separately, the background copy itself.
void BM_LeaveForegroundMainThread(benchmark::State& state) {
    SilentLog quiet;
    SimPlatform sim;
    sim.backgroundQueue().setHeld(true);
    auto delegate = std::make_shared<QueueCommandDelegate>(sim.backgroundQueue());
    auto plugin = MLTClassRegistry::makePlugin("MLTLocalStorage", sim.platform(), {});
    plugin->setCommandDelegate(delegate);
    plugin->pluginInitialize();
    auto& storage = static_cast<MLTLocalStorage&>(*plugin);
    makeLocalStorage(storage.backupInfo().front().original);
    for (auto _ : state) {
        storage.onResignActive();
        state.PauseTiming();
        // The copy itself, on another thread, before the next departure.
        sim.backgroundQueue().runHeld();
        fs::remove_all(storage.backupInfo().front().backup);
        state.ResumeTiming();
    }
}
// A fixed count: each departure's copy (untimed) takes far longer than the timed part.
BENCHMARK(BM_LeaveForegroundMainThread)->Unit(benchmark::kMicrosecond)->Iterations(40);

void BM_Backup5MBLocalStorageInTheBackground(benchmark::State& state) {
    SilentLog quiet;
    SimPlatform sim;
    auto plugin = MLTClassRegistry::makePlugin("MLTLocalStorage", sim.platform(), {});
    plugin->pluginInitialize();
    auto& storage = static_cast<MLTLocalStorage&>(*plugin);
    const MLTBackupInfo& localStorage = storage.backupInfo().front();
    makeLocalStorage(localStorage.original);
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(localStorage.backup);
        state.ResumeTiming();
        storage.backup();
    }
}
BENCHMARK(BM_Backup5MBLocalStorageInTheBackground)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace marlet

BENCHMARK_MAIN();
