// SPDX-License-Identifier: MIT
// The outputs checked against the game's own files (see outputs.h).
#include "app/outputs.h"

#include <filesystem>
#include <system_error>

#include "host/headless/script.h"

namespace fs = std::filesystem;

namespace {

// Paths are UTF-8 throughout the port (Windows' narrow paths are not).
fs::path PathOf(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// Where writing `path` lands: its symbolic links followed (a dangling one
// too, since the writer would make its target).
fs::path Landing(fs::path path) {
    std::error_code ec;
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(path, ec)); ++hops) {
        const fs::path target = fs::read_symlink(path, ec);
        if (ec) break;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

std::string OwnFileOfOutput(const char* what, const std::string& path, const OwnFiles& own) {
    if (path.empty()) return {};
    const std::string file = OwnFileAt(path, own);
    if (file.empty()) return {};
    return std::string(what) + " " + path + ": that is the game's own file " + file +
           "; name another file";
}

}  // namespace

OwnFiles GameOwnFiles(const MachineOptions& options) {
    OwnFiles own;
    own.folders.push_back(options.dataDir.empty() ? "." : options.dataDir);
    if (std::string shipped = ZELKAROO_DATA_DIR; !shipped.empty()) own.folders.push_back(shipped);
    own.names = CurrentProgramFacts().dataFiles;
    return own;
}

std::string OwnFileAt(const std::string& path, const OwnFiles& own) {
    std::error_code ec;
    const fs::path landing = Landing(PathOf(path));
    const std::string name = Utf8(landing.filename());
    fs::path parent = landing.parent_path();
    if (parent.empty()) parent = ".";
    const bool exists = fs::exists(landing, ec);
    for (const std::string& folderName : own.folders) {
        const fs::path folder = PathOf(folderName);
        // The same folder by any of its names ("sub/..", a link, a relative one).
        if (fs::equivalent(parent, folder, ec)) {
            for (const std::string& own_name : own.names)
                if (SameName(name, own_name)) return Utf8(folder / PathOf(own_name));
        }
        // The same file under another name (a hard link).
        if (!exists) continue;
        for (const std::string& own_name : own.names) {
            const fs::path file = folder / PathOf(own_name);
            if (fs::equivalent(landing, file, ec)) return Utf8(file);
        }
    }
    return {};
}

std::string CheckOutputs(const Settings& settings, const OwnFiles& own) {
    const MachineOptions& m = settings.machine;
    const HostOptions& o = settings.host;
    const std::pair<const char*, const std::string*> outputs[] = {
        {"--trace", &m.tracePath},
        {"--record", &settings.demo.recordPath},
        {"--final-state", &m.finalStatePath},
        {"--results", &m.resultsPath},
        {"--pace-report", &m.paceReportPath},
        {"--cd-log", &m.cdLogPath},
        {"--audio-out", &o.audioOutPath},
    };
    for (const auto& [what, path] : outputs)
        if (std::string problem = OwnFileOfOutput(what, *path, own); !problem.empty())
            return problem;
    // The frames' names are the capture's own, but one already there may be
    // a link to a game's file.
    if (!o.captureDir.empty()) {
        std::error_code ec;
        fs::directory_iterator entry(PathOf(o.captureDir), ec);
        for (; !ec && entry != fs::directory_iterator(); entry.increment(ec)) {
            const fs::path frame = entry->path();
            if (!Utf8(frame.filename()).starts_with("frame-")) continue;
            // Only a link, or a file of more than one name, can be another file.
            if (!entry->is_symlink(ec) && entry->hard_link_count(ec) < 2) continue;
            if (std::string problem = OwnFileOfOutput("--capture", Utf8(frame), own);
                !problem.empty())
                return problem;
        }
    }
    // A script that cannot be read is reported where the run loads it.
    Script script;
    std::string ignored;
    if (o.scriptPath.empty() || !LoadScript(o.scriptPath, script, ignored)) return {};
    for (const ScriptAction& action : script.actions) {
        if (action.kind != ScriptActionKind::Snap && action.kind != ScriptActionKind::Dump)
            continue;
        const char* what = action.kind == ScriptActionKind::Snap ? "snap" : "dump";
        const std::string where = o.scriptPath + ":" + std::to_string(action.line) + ": " + what;
        if (std::string problem = OwnFileOfOutput(where.c_str(), action.path, own);
            !problem.empty())
            return problem;
    }
    return {};
}
