// SPDX-License-Identifier: MIT
// What --submit takes, and where the run's demo waits to be sent: no
// network here (that is app/submit.cpp's).
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "app/submit.h"

std::string CheckSubmitUrl(const std::string& url) {
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0)
        return "'" + url + "' is not an http:// or https:// address";
    if (url.find_first_of(" \t\r\n") != std::string::npos)
        return "'" + url + "' has a space or a control character in it";
    return {};
}

std::string MakeSubmitDemoPath() {
    std::error_code error;
    std::string path =
        (std::filesystem::temp_directory_path(error) / "zelkaroo-run-XXXXXX").string();
    if (error) return {};
    int fd = mkstemp(path.data());
    if (fd < 0) return {};
    close(fd);
    return path;
}
