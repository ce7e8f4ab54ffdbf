// SPDX-License-Identifier: MIT
// The browser build's config file: the page keeps none (its settings are the
// page's own), so there is nothing to read or write and inih is not linked.
// The desktop builds config_file.cpp instead.
#include "host/common/config_file.h"

ConfigText ParseConfigText(std::string_view /*text*/, const std::string& /*fileName*/) {
    return {};
}

ConfigFile ReadConfigFile(const std::string& /*path*/, ConfigText& out, std::string& why) {
    out = ConfigText{};
    why = "the page keeps no config file";
    return ConfigFile::Missing;
}

std::string SetConfigKeys(std::string_view text, std::string_view /*section*/,
                          const ConfigKeys& /*keys*/) {
    return std::string(text);
}

bool WriteConfigKeys(const std::string& /*path*/, std::string_view /*section*/,
                     const ConfigKeys& /*keys*/, std::string& why) {
    why = "the page keeps no config file";
    return false;
}
