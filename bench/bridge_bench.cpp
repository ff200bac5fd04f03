// Native cost of the bridge's round trip per command: decode a batch from the page, dispatch
// each command to a plugin action that answers at once, build the callback statement and hand
// it to the engine. Run with run_bridge_bench.sh (Release build).
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <map>
#include <memory>
#include <string>
#include <thread>

#include "bridge/bridge_host.h"
#include "bridge/command_delegate_impl.h"
#include "bridge/command_queue.h"
#include "bridge/invoked_url_command.h"
#include "bridge/plugin.h"
#include "bridge/plugin_result.h"
#include "foundation/text_rules.h"
#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_web_view_engine.h"

namespace marlet {
namespace {

class EchoPlugin : public MLTPlugin {
  public:
    using MLTPlugin::MLTPlugin;
    std::size_t answered = 0;

    void echo(const MLTInvokedUrlCommand& command) {
        ++answered;
        commandDelegate()->sendPluginResult(
            MLTPluginResult(CommandStatus::Ok, command.argumentAtIndex(0)), command.callbackId());
    }

  protected:
    const MLTActionTable& actionTable() const override {
        static const auto table = MLTActionTable::of<EchoPlugin>({{"echo", &EchoPlugin::echo}});
        return table;
    }
};

// The view controller's part, reduced to a plugin table.
class BenchHost : public MLTBridgeHost, public std::enable_shared_from_this<BenchHost> {
  public:
    explicit BenchHost(SimPlatform& sim) : sim_(sim) {}

    void start() {
        engine = SimWebViewEngine::initWithFrame(sim_.platform(), Rect{});
        queue = std::make_shared<MLTCommandQueue>(weak_from_this());
        delegate = std::make_shared<MLTCommandDelegateImpl>(weak_from_this());
        echo = std::make_shared<EchoPlugin>(sim_.platform(), engine);
        echo->setCommandDelegate(delegate);
    }

    const Platform& platform() const override { return sim_.platform(); }
    std::shared_ptr<MLTWebViewEngineProtocol> webViewEngine() const override { return engine; }
    std::shared_ptr<MLTCommandDelegate> commandDelegate() const override { return delegate; }
    std::shared_ptr<MLTCommandQueue> commandQueue() const override { return queue; }
    std::shared_ptr<MLTPlugin> getCommandInstance(std::string_view name) override {
        return lowercaseString(name) == "echo" ? echo : nullptr;
    }
    const std::string& wwwFolderName() const override { return www_; }
    const Preferences& settings() const override { return settings_; }
    std::string userAgent() override { return {}; }

    std::shared_ptr<SimWebViewEngine> engine;
    std::shared_ptr<MLTCommandQueue> queue;
    std::shared_ptr<MLTCommandDelegateImpl> delegate;
    std::shared_ptr<EchoPlugin> echo;

  private:
    SimPlatform& sim_;
    std::string www_ = "www";
    Preferences settings_;
};

// What the page sends: commands as the bridge script writes them.
std::string batchOf(std::int64_t commands) {
    std::string batch = "[";
    for (std::int64_t i = 0; i < commands; ++i) {
        batch += fmt::format(R"({}["Echo{}","Echo","echo",["level {} loaded",{{"score":{}}}]])",
                             i ? "," : "", 1000 + i, i, i * 10);
    }
    return batch + "]";
}

void BM_CommandRoundTrip(benchmark::State& state) {
    SimPlatform sim;
    auto host = std::make_shared<BenchHost>(sim);
    host->start();
    const std::string batch = batchOf(state.range(0));
    const auto commands = static_cast<std::size_t>(state.range(0));

    for (auto _ : state) {
        const std::size_t target = host->echo->answered + commands;
        host->queue->enqueueCommandBatch(batch);
        host->queue->executePending();
        // Long batches are decoded in the background; their run comes from the main loop.
        while (host->echo->answered < target) {
            if (sim.mainLoop().runPending() == 0) {
                std::this_thread::yield();
            }
        }
        state.PauseTiming();
        host->engine->clearRecords();
        sim.mainLoop().runPending();
        state.ResumeTiming();
    }
    state.counters["ns_per_command"] = benchmark::Counter(
        static_cast<double>(commands) * 1e-9,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// Real time: long batches are decoded on another thread.
BENCHMARK(BM_CommandRoundTrip)->Arg(1)->Arg(10)->Arg(1000)->UseRealTime();

}  // namespace
}  // namespace marlet

BENCHMARK_MAIN();
