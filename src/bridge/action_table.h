#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace marlet {

class MLTInvokedUrlCommand;
class MLTPlugin;

// A plugin class's page-callable actions: action name (as the page sends it, without the
// colon) to the member function that takes the command.
class MLTActionTable {
  public:
    using Action = std::function<void(MLTPlugin&, const MLTInvokedUrlCommand&)>;
    template <typename P>
    using Method = void (P::*)(const MLTInvokedUrlCommand&);
    template <typename P>
    using Entries = std::initializer_list<std::pair<std::string_view, Method<P>>>;

    MLTActionTable() = default;

    // MLTActionTable::of<MLTLogger>({{"logLevel", &MLTLogger::logLevel}})
    template <typename P>
    static MLTActionTable of(Entries<P> entries) {
        return of<P>(MLTActionTable(), entries);
    }
    // A subclass's table: the inherited actions plus its own (its own win on equal names).
    template <typename P>
    static MLTActionTable of(const MLTActionTable& inherited, Entries<P> entries) {
        MLTActionTable table = inherited;
        for (const auto& entry : entries) {
            table.actions_.insert_or_assign(
                std::string(entry.first),
                [method = entry.second](MLTPlugin& plugin, const MLTInvokedUrlCommand& c) {
                    (static_cast<P&>(plugin).*method)(c);
                });
        }
        return table;
    }

    // Nullptr when there is no action of that name.
    const Action* find(std::string_view name) const {
        auto found = actions_.find(name);
        return found == actions_.end() ? nullptr : &found->second;
    }

  private:
    std::map<std::string, Action, std::less<>> actions_;
};

}  // namespace marlet
