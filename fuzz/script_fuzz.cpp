// SPDX-License-Identifier: MIT
// Arbitrary bytes as a headless input script. Nothing may crash; a script
// that is refused says so in one printable line that names its line; one
// that is taken holds only actions a run can carry out.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/headless/script.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    Script script;
    std::string error;
    if (!ParseScript(text, "f", script, error)) {
        Check(error.rfind("f:", 0) == 0);
        for (char c : error) Check(c >= 0x20 && c < 0x7F);
        return 0;
    }
    for (const ScriptAction& action : script.actions) {
        Check(action.line >= 1);
        bool keys =
            action.kind == ScriptActionKind::Press || action.kind == ScriptActionKind::Release;
        Check(keys ? !action.keys.empty() : !action.path.empty());
    }
    return 0;
}
