// SPDX-License-Identifier: MIT
// The browser build's config reader: the page keeps no config file (its
// settings are the page's own), so there is nothing to read and inih is not
// linked. The desktop builds app/config.cpp instead.
#include "app/config.h"

ConfigText ParseConfigText(std::string_view /*text*/, const std::string& /*fileName*/) {
    return {};
}

bool ReadConfigFile(const std::string& /*path*/, ConfigText& out, bool& missing, std::string& why) {
    out = ConfigText{};
    missing = true;
    why = "the page keeps no config file";
    return false;
}

std::string DefaultConfigPath() {
    return {};
}
