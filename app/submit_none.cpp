// SPDX-License-Identifier: MIT
// A build without libcurl (Windows, the page, the cross builds) sends no runs.
#include "app/submit.h"

std::string CheckSubmitUrl(const std::string&) {
    return "this build cannot send runs to a hall of fame (it was built without libcurl)";
}

std::string MakeSubmitDemoPath() {
    return {};
}

int SubmitRun(const std::string&, const std::string&, int gameCode) {
    return gameCode;
}
