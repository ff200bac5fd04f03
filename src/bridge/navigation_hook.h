#pragma once

#include "platform/url_request.h"

namespace marlet {

// What started a navigation, with the platform's numbering.
enum class NavigationType : int {
    LinkClicked = 0,
    FormSubmitted = 1,
    BackForward = 2,
    Reload = 3,
    FormResubmitted = 4,
    Other = 5,
};

// A plugin that also derives from this is asked before every navigation of the page.
class MLTNavigationHook {
  public:
    virtual ~MLTNavigationHook() = default;

    // False cancels the navigation.
    virtual bool shouldOverrideLoadWithRequest(const UrlRequest& request,
                                               NavigationType navigationType) = 0;
};

}  // namespace marlet
