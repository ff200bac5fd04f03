#include "webview/wk_process_pool_factory.h"

namespace marlet {

MLTWKProcessPoolFactory::MLTWKProcessPoolFactory()
    : sharedPool_(std::make_shared<WebProcessPool>()) {}

MLTWKProcessPoolFactory& MLTWKProcessPoolFactory::sharedFactory() {
    // Never destroyed: web views may still hold the pool while the program ends.
    static MLTWKProcessPoolFactory* const factory = new MLTWKProcessPoolFactory();
    return *factory;
}

}  // namespace marlet
