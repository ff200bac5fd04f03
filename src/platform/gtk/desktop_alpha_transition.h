#pragma once

#include "foundation/main_loop.h"
#include "platform/view_factory.h"

namespace marlet {

class View;

// Runs the animations at once, then shows each change they made to the alpha of the views
// under the root gradually over the duration (a change to the root's own alpha shows at
// once), then calls the completion. Views that go meanwhile are let go.
void transitionAlpha(View& root, double seconds, ViewFactory::Animations animations,
                     ViewFactory::Completion completion);

// Runs the task once no transition is under way (the splash screen fading out, say), or when
// the limit has passed. Main thread.
void whenAlphaTransitionsEnd(MainLoop& mainLoop, MainLoop::Duration limit, MainLoop::Task task);

}  // namespace marlet
